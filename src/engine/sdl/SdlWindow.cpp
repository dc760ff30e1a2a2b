#include "engine/sdl/SdlWindow.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/PngFile.h"
#include "engine/SceneRenderer.h"
#include "engine/World.h"
#include "engine/sdl/SdlPainter.h"

namespace engine {

std::unique_ptr<SdlWindow> SdlWindow::Open(int width, int height, const std::string& title) {
    std::unique_ptr<SdlWindow> w(new SdlWindow());
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "quenlit: cannot start video: %s\n", SDL_GetError());
        return nullptr;
    }
    w->mVideoInit = true;
    // With no display SDL falls back to drawing into memory, and the game would run
    // unseen. Tests and scripts that want that ask for the driver themselves.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!std::getenv("SDL_VIDEODRIVER") && driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        std::fprintf(stderr,
                     "quenlit: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
                     "  To play on this machine, start it from a desktop session; to run it anyway on a virtual display:\n"
                     "    xvfb-run -a bash scripts/run.sh\n"
                     "  or with no window at all, driven by a script (see docs/harness.md):\n"
                     "    build/quenlit --headless --script FILE --log -\n");
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_VIDEO_HIGHDPI_DISABLED, "0");
    // The phone's back button must reach us as a key, not close the app behind our back.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // Drawing is flat: no depth or stencil buffer, so a software GL can drop what an
    // opaque draw covers instead of painting it first.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    w->mWindow.reset(SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, std::max(1, width),
                                      std::max(1, height), SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI));
    if (!w->mWindow) {
        std::fprintf(stderr, "quenlit: cannot open a window: %s\n", SDL_GetError());
        return nullptr;
    }
    w->mRenderer.reset(SDL_CreateRenderer(w->mWindow.get(), -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC));
    if (!w->mRenderer) w->mRenderer.reset(SDL_CreateRenderer(w->mWindow.get(), -1, SDL_RENDERER_SOFTWARE));
    if (!w->mRenderer) {
        std::fprintf(stderr, "quenlit: cannot draw into the window: %s\n", SDL_GetError());
        return nullptr;
    }
    w->mPainter = std::make_unique<SdlPainter>(w->mRenderer.get());
    // SDL starts with text input on; we take text only while the keyboard is up.
    SDL_StopTextInput();
    return w;
}

SdlWindow::~SdlWindow() {
    mPainter.reset();
    mRenderer.reset();
    mWindow.reset();
    if (mVideoInit) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

std::pair<int, int> SdlWindow::pixelSize() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(mRenderer.get(), &w, &h);
    return {w, h};
}

Vec2 SdlWindow::ToPixels(float x, float y) const {
    // On a scaled desktop events come in window points, drawing happens in pixels.
    int ww = 0, wh = 0;
    SDL_GetWindowSize(mWindow.get(), &ww, &wh);
    auto [pw, ph] = pixelSize();
    float sx = ww > 0 ? float(pw) / float(ww) : 1.0f, sy = wh > 0 ? float(ph) / float(wh) : 1.0f;
    return {x * sx, y * sy};
}

int SdlWindow::FingerId(SDL_TouchID touch, SDL_FingerID finger, bool create) {
    // SDL's ids are large and arbitrary; the game expects small numbers that are reused
    // once a finger lifts, as on a phone.
    auto key = std::make_pair(touch, finger);
    if (auto it = mFingers.find(key); it != mFingers.end()) return it->second;
    if (!create) return -1;
    auto used = [this](int id) {
        for (const auto& entry : mFingers)
            if (entry.second == id) return true;
        return std::find(mLiftedIds.begin(), mLiftedIds.end(), id) != mLiftedIds.end();
    };
    int id = 0;
    while (used(id)) ++id;
    mFingers[key] = id;
    return id;
}

void SdlWindow::SyncScreen(World& world) {
    auto [w, h] = pixelSize();
    if (w <= 0 || h <= 0) return;
    world.screen().width = w;
    world.screen().height = h;
}

bool SdlWindow::PumpEvents(World& world) {
    Input& in = world.input();
    in.NewFrame();
    // A lifted finger's id stays taken for the frame it ended in, so a finger landing in
    // the same frame does not overwrite its end.
    mLiftedIds.clear();
    if (!mScreenSynced) {
        SyncScreen(world);
        mScreenSynced = true;
    }
    // The keyboard went up or down last frame (a field took or lost the focus).
    if (bool wanted = world.keyboard().visible(); wanted != mTextInput) {
        mTextInput = wanted;
        if (wanted)
            SDL_StartTextInput();
        else
            SDL_StopTextInput();
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: world.RequestQuit(); break;
            case SDL_WINDOWEVENT:
                // Uncovered or restored: what was on screen may be gone, draw again.
                if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_RESTORED ||
                    e.window.event == SDL_WINDOWEVENT_SHOWN)
                    mRedraw = true;
                if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
                {
                    SyncScreen(world);
                    mRedraw = true;
                }
                break;
            case SDL_RENDER_TARGETS_RESET:
            case SDL_RENDER_DEVICE_RESET:
                mPainter->DropTextures();
                mRedraw = true;
                break;
            case SDL_MOUSEMOTION:
                if (e.motion.which != SDL_TOUCH_MOUSEID) in.MouseMove(ToPixels(float(e.motion.x), float(e.motion.y)));
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (e.button.which == SDL_TOUCH_MOUSEID) break;
                int button = e.button.button == SDL_BUTTON_LEFT    ? 0
                             : e.button.button == SDL_BUTTON_RIGHT ? 1
                             : e.button.button == SDL_BUTTON_MIDDLE ? 2
                                                                    : -1;
                if (button < 0) break;
                in.MouseMove(ToPixels(float(e.button.x), float(e.button.y)));
                in.MouseButton(button, e.type == SDL_MOUSEBUTTONDOWN);
                break;
            }
            case SDL_MOUSEWHEEL:
                if (e.wheel.which != SDL_TOUCH_MOUSEID)
                    in.MouseWheel(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.preciseY : e.wheel.preciseY);
                break;
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                auto [pw, ph] = pixelSize();
                Vec2 pos{e.tfinger.x * float(pw), e.tfinger.y * float(ph)};
                int id = FingerId(e.tfinger.touchId, e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
                if (id < 0) break;  // a finger that went down before we were watching
                if (e.type == SDL_FINGERDOWN) {
                    in.TouchDown(id, pos);
                } else if (e.type == SDL_FINGERMOTION) {
                    in.TouchMove(id, pos);
                } else {
                    in.TouchUp(id, pos);
                    mFingers.erase({e.tfinger.touchId, e.tfinger.fingerId});
                    mLiftedIds.push_back(id);
                }
                break;
            }
            case SDL_KEYDOWN:
                if (!e.key.repeat && (e.key.keysym.sym == SDLK_ESCAPE || e.key.keysym.sym == SDLK_AC_BACK))
                    in.KeyDown(Input::Key::Back);
                // A held Backspace keeps deleting, as a keyboard's does; Enter once a press.
                else if (e.key.keysym.sym == SDLK_BACKSPACE)
                    in.KeyDown(Input::Key::Backspace);
                else if (!e.key.repeat && (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER))
                    in.KeyDown(Input::Key::Enter);
                else if (!e.key.repeat && e.key.keysym.sym == SDLK_HOME)
                    in.KeyDown(Input::Key::ResetView);
                break;
            case SDL_TEXTINPUT:
                if (mTextInput) in.TextInput(e.text.text);
                break;
            default: break;
        }
    }
    return !world.quitRequested();
}

bool SdlWindow::Render(World& world, bool force) {
    // A board waiting for a move changes nothing: such a frame is not even walked. A
    // change may still draw the same (a colour set back): record first and compare.
    if (!force && !mRedraw && !mGate.Changed(world.screen())) return false;
    mGate.Drawing(world.screen());
    mFrame.Reset();
    RenderScene(world, mFrame);
    if (!force && !mRedraw && mFrame == mShown) return false;
    mFrame.Replay(*mPainter);
    mPainter->Flush();
    SDL_RenderPresent(mRenderer.get());
    std::swap(mFrame, mShown);
    mRedraw = false;
    return true;
}

bool SdlWindow::SaveScreenshot(World& world, const std::string& path) {
    RenderScene(world, *mPainter);
    mPainter->Flush();
    auto [w, h] = pixelSize();
    // RGB without alpha: a screenshot is what a person sees, never see-through.
    std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)> surf(
        SDL_CreateRGBSurfaceWithFormat(0, w, h, 24, SDL_PIXELFORMAT_RGB24), &SDL_FreeSurface);
    std::string why = !surf || SDL_RenderReadPixels(mRenderer.get(), nullptr, SDL_PIXELFORMAT_RGB24, surf->pixels, surf->pitch) != 0
                          ? SDL_GetError()
                          : PngFile::WriteRgb(path, w, h, static_cast<const std::uint8_t*>(surf->pixels), surf->pitch);
    bool ok = why.empty();
    if (!ok) std::fprintf(stderr, "quenlit: cannot save %s: %s\n", path.c_str(), why.c_str());
    SDL_RenderPresent(mRenderer.get());
    mRedraw = true;
    return ok;
}

}  // namespace engine
