/*
 * Drives the window and audio wrappers through SDL itself, on dummy drivers by default. The window
 * tests push hand-built events onto SDL's queue, call PumpEvents, and read the outcome from World
 * as screen size, input state or a quit request. Press, release and touch phases describe the
 * latest pump, so the grouping of pushes between pumps is part of each test. The audio test
 * follows when the device opens and what Play does when it cannot.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/Audio.h"
#include "engine/World.h"
#include "engine/sdl/SdlAudio.h"
#include "engine/sdl/SdlWindow.h"

namespace engine {
namespace {

// SDL reads the driver variables when a subsystem starts; tests run without a display
// or a sound card unless the caller chose otherwise.
void UseDummyDrivers() {
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
}

class SdlWindowEvents : public ::testing::Test {
protected:
    void SetUp() override {
        UseDummyDrivers();
        // A null window means SDL could not open one. The skip keeps the test body from running,
        // so the bodies use the window without checking it.
        window = SdlWindow::Open(200, 100);
        if (!window) GTEST_SKIP() << "no video driver here";
        // The first pump takes the window's size.
        window->PumpEvents(world);
    }
    // SDL copies the event into its queue, so a local is enough. The result is 1 when it was
    // queued; 0 means it was filtered out and a negative value is an error.
    void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError(); }
    // The which field tells a real mouse from SDL's echo of a touch, which carries
    // SDL_TOUCH_MOUSEID.
    SDL_Event Mouse(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
        SDL_Event e{};
        e.type = type;
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        e.button.which = which;
        return e;
    }
    // Finger positions are fractions of the window from 0 to 1, not pixels as for the mouse. All
    // fingers share one touchId, so fingerId alone tells them apart.
    SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y) {
        SDL_Event e{};
        e.type = type;
        e.tfinger.touchId = 7;
        e.tfinger.fingerId = finger;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }
    SDL_Event Key(SDL_Keycode key, bool repeat = false) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        e.key.repeat = repeat;
        return e;
    }

    // Declared before the window, so it is destroyed after it.
    World world;
    std::unique_ptr<SdlWindow> window;
};

TEST_F(SdlWindowEvents, ScreenFollowsTheWindowAndDpiStays) {
    float dpi = world.screen().dpi;
    auto [w, h] = window->pixelSize();
    EXPECT_EQ(world.screen().width, w);
    EXPECT_EQ(world.screen().height, h);
    SDL_SetWindowSize(window->window(), 120, 240);
    window->PumpEvents(world);
    // The size is read back rather than assumed to be 120 by 240, since window units and pixels
    // can differ.
    auto [w2, h2] = window->pixelSize();
    EXPECT_EQ(world.screen().width, w2);
    EXPECT_EQ(world.screen().height, h2);
    EXPECT_EQ(world.screen().dpi, dpi);
}

TEST_F(SdlWindowEvents, MouseButtonsMapToLeftRightMiddle) {
    struct Case {
        Uint8 sdl;
        int ours;
    };
    // SDL numbers the middle button before the right one, while the engine has right as 1 and
    // middle as 2, so subtracting one from SDL's number would swap them.
    for (Case c : {Case{SDL_BUTTON_LEFT, 0}, Case{SDL_BUTTON_RIGHT, 1}, Case{SDL_BUTTON_MIDDLE, 2}}) {
        Push(Mouse(SDL_MOUSEBUTTONDOWN, c.sdl, 30, 40));
        ASSERT_TRUE(window->PumpEvents(world));
        EXPECT_TRUE(world.input().GetMouseButtonDown(c.ours)) << int(c.sdl);
        EXPECT_EQ(world.input().mousePosition(), (Vec2{30, 40}));
        Push(Mouse(SDL_MOUSEBUTTONUP, c.sdl, 31, 41));
        window->PumpEvents(world);
        EXPECT_TRUE(world.input().GetMouseButtonUp(c.ours)) << int(c.sdl);
        // In the pump that delivers the release, the up flag is set and the held state is already
        // gone.
        EXPECT_FALSE(world.input().GetMouseButton(c.ours));
    }
}

TEST_F(SdlWindowEvents, TouchesBecomeFingersAndTheirMouseEchoIsIgnored) {
    auto [w, h] = window->pixelSize();
    Push(Finger(SDL_FINGERDOWN, 123456789, 0.5f, 0.25f));
    // SDL echoes a touch as a mouse press; the game must not see one tap twice.
    Push(Mouse(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 25, SDL_TOUCH_MOUSEID));
    window->PumpEvents(world);
    ASSERT_EQ(world.input().touchCount(), 1);
    const Touch& t = world.input().GetTouch(0);
    EXPECT_EQ(t.fingerId, 0) << "small ids, as on a phone";
    EXPECT_EQ(t.phase, Touch::Phase::Began);
    // Fractions are scaled by the pixel size: at 200 by 100, (0.5, 0.25) lands on (100, 25), the
    // same point as the echoed press.
    EXPECT_FLOAT_EQ(t.position.x, 0.5f * float(w));
    EXPECT_FLOAT_EQ(t.position.y, 0.25f * float(h));
    EXPECT_FALSE(world.input().GetMouseButton(0));

    // A second finger gets the next id; the first one's end and a move arrive together.
    Push(Finger(SDL_FINGERDOWN, 42, 0.1f, 0.1f));
    Push(Finger(SDL_FINGERMOTION, 42, 0.2f, 0.1f));
    Push(Finger(SDL_FINGERUP, 123456789, 0.5f, 0.5f));
    window->PumpEvents(world);
    // A finger that ended is still listed in the pump that ended it, so the game can see the Ended
    // phase.
    ASSERT_EQ(world.input().touchCount(), 2);
    EXPECT_EQ(world.input().GetTouch(0).phase, Touch::Phase::Ended);
    EXPECT_EQ(world.input().GetTouch(1).fingerId, 1);
    // A move in the same pump as the press does not replace Began, so the start of a touch is not
    // lost.
    EXPECT_EQ(world.input().GetTouch(1).phase, Touch::Phase::Began);

    // The freed id is reused by the next new finger.
    Push(Finger(SDL_FINGERDOWN, 99, 0.3f, 0.3f));
    window->PumpEvents(world);
    // The ended finger has now dropped out; 42 stays listed without a new event, and 99 follows
    // it. Index and id differ here: the touch at index 1 has id 0.
    ASSERT_EQ(world.input().touchCount(), 2);
    EXPECT_EQ(world.input().GetTouch(1).fingerId, 0);
    EXPECT_EQ(world.input().GetTouch(1).phase, Touch::Phase::Began);
}

TEST_F(SdlWindowEvents, BackKeysWheelAndQuit) {
    for (SDL_Keycode key : {SDLK_ESCAPE, SDLK_AC_BACK}) {
        Push(Key(key));
        window->PumpEvents(world);
        EXPECT_TRUE(world.input().GetKeyDown(Input::Key::Back)) << key;
    }
    // The previous pump reported Back as pressed, so this check also shows that the flag lasts for
    // one pump.
    Push(Key(SDLK_ESCAPE, true));
    Push(Key(SDLK_a));
    window->PumpEvents(world);
    EXPECT_FALSE(world.input().GetKeyDown(Input::Key::Back)) << "held-key repeats and other keys are not back";

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    // Only the precise field is set, so the fraction must come from there and not from the
    // whole-step y.
    wheel.wheel.preciseY = 1.5f;
    Push(wheel);
    window->PumpEvents(world);
    EXPECT_FLOAT_EQ(world.input().mouseScrollDelta(), 1.5f);

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Push(quit);
    // Quit is reported twice: PumpEvents returns false, and the world keeps the request.
    EXPECT_FALSE(window->PumpEvents(world));
    EXPECT_TRUE(world.quitRequested());
}

TEST(SdlAudio, PlaysWhenADeviceOpensAndStaysQuietWhenNone) {
    UseDummyDrivers();
    auto clip = std::make_shared<AudioClip>();
    clip->name = "beep";
    clip->samples.assign(4410, 1000);
    {
        SdlAudio audio;
        EXPECT_FALSE(audio.open());  // the first sound opens the device
        audio.Play(*clip, 0.5f);
        EXPECT_TRUE(audio.open()) << SDL_GetError();
        audio.Play(*clip, 2.0f);  // out-of-range volume is clamped
        // Same address, new samples: the cached conversion is dropped and redone.
        clip->samples.assign(100, -1000);
        audio.Play(*clip, 1.0f);
        audio.Play(AudioClip{}, 1.0f);  // empty clip
    }
    const char* before = std::getenv("SDL_AUDIODRIVER");
    // Copied into a string because the next setenv may invalidate the pointer from getenv; null
    // cannot initialize a string.
    std::string saved = before ? before : "";
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    {
        // A fresh object is used because the earlier one already had its device open.
        SdlAudio audio;
        audio.Play(*clip, 1.0f);
        audio.Play(*clip, 1.0f);  // tried once, then quiet
        EXPECT_FALSE(audio.open());
    }
    ::setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
}

}  // namespace
}  // namespace engine
