// The desktop window: a resizable, hi-dpi aware SDL window with a vsync renderer (software
// when nothing else works). Turns SDL events into a World's input, screen size and quit
// request, in drawable pixels whatever the desktop's scaling, and draws the scene.
#pragma once

#include <SDL.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/DrawList.h"
#include "engine/Math.h"
#include "engine/RepaintGate.h"

namespace engine {

class SdlPainter;
class World;

class SdlWindow {
public:
    // Null, with the reason on stderr, when SDL cannot give us a window.
    static std::unique_ptr<SdlWindow> Open(int width, int height, const std::string& title = "Quenlit");
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Starts the World's input frame and feeds it this frame's events. False once the
    // app should stop (window closed, or the World asked to quit).
    bool PumpEvents(World& world);
    // Draws and presents the frame; false when it was skipped as unchanged.
    bool Render(World& world, bool force = false);
    // Draws the scene, saves it as a PNG and shows it. False (with the reason on stderr)
    // when the pixels could not be read or written.
    bool SaveScreenshot(World& world, const std::string& path);

    SDL_Window* window() const { return mWindow.get(); }
    // Drawable size in pixels.
    std::pair<int, int> pixelSize() const;

private:
    struct WindowDeleter {
        void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
    };
    struct RendererDeleter {
        void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    };

    SdlWindow() = default;
    Vec2 ToPixels(float x, float y) const;  // window coordinates to drawable pixels
    int FingerId(SDL_TouchID touch, SDL_FingerID finger, bool create);
    void SyncScreen(World& world);

    bool mVideoInit = false;
    // Declared in teardown order's reverse: the painter's textures go before the
    // renderer, the renderer before the window.
    std::unique_ptr<SDL_Window, WindowDeleter> mWindow;
    std::unique_ptr<SDL_Renderer, RendererDeleter> mRenderer;
    std::unique_ptr<SdlPainter> mPainter;
    bool mScreenSynced = false;
    RepaintGate mGate;        // skips the scene walk of a frame where nothing was changed
    DrawList mFrame, mShown;  // this frame's drawing and what the window shows
    bool mRedraw = true;
    bool mTextInput = false;  // SDL is sending text events
    std::map<std::pair<SDL_TouchID, SDL_FingerID>, int> mFingers;
    std::vector<int> mLiftedIds;
};

}  // namespace engine
