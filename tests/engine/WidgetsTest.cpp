/*
 * Drives the UI widgets as a player would: mouse, wheel, key and text events go into a World's
 * Input, the world steps a frame, and the tests read widget state, screen rectangles or rendered
 * pixels. The Widgets fixture holds the world and canvas; fixtures built on it add toggles, a
 * slider, text fields, a scroll view or an offscreen renderer. Callbacks append to fixture
 * members, so the number and often the order of notifications can be checked too. Two plain tests
 * cover the window's text input and the comparison of draw lists.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/Canvas.h"
#include "engine/DrawList.h"
#include "engine/GameObject.h"
#include "engine/Input.h"
#include "engine/InputField.h"
#include "engine/Keyboard.h"
#include "engine/LayoutElement.h"
#include "engine/RectMask.h"
#include "engine/ScrollRect.h"
#include "engine/Slider.h"
#include "engine/Toggle.h"
#include "engine/ToggleGroup.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "engine/headless/OffscreenRenderer.h"
#include "engine/sdl/SdlWindow.h"

namespace engine {
namespace {

// A portrait phone whose canvas reference equals the screen, so canvas units are pixels.
class Widgets : public ::testing::Test {
protected:
    Widgets() {
        // The screen size and the canvas reference must stay equal, or the boxes below and the
        // pointer positions would no longer share one scale.
        world.screen() = {1080, 1920, 420, -2};
        world.SetFixedRate(60);
        canvas = world.root().AddChild("Canvas")->AddComponent<Canvas>();
        canvas->referenceResolution = {1080, 1920};
    }

    // A child placed by its screen-pixel box (y down), whatever its parent's place.
    GameObject* Box(GameObject& parent, const std::string& name, float x, float y, float w, float h) {
        Rect p = ScreenRectOf(parent);
        GameObject* go = parent.AddChild(name);
        // The offset counts up from the parent's bottom-left corner while y runs down the screen,
        // hence the flip. A box at y = 200, 150 tall, in the 1920-high root sits 1920 - 350 = 1570
        // above the bottom. The parent's own place must be settled before this is called.
        go->rectTransform().SetAnchored({0, 0}, {0, 0}, {x - p.x, (p.y + p.h) - (y + h)}, {w, h});
        return go;
    }
    GameObject* Stretched(GameObject& parent, const std::string& name, float left = 0, float right = 0) {
        GameObject* go = parent.AddChild(name);
        go->rectTransform().SetStretch({0, 0}, {1, 1}, left, 0, right, 0);
        return go;
    }
    GameObject& root() { return canvas->gameObject(); }

    void Frame() {
        // Callers queue their events first. NewFrame comes after Step so that this step sees them
        // and the next one does not see them again.
        world.Step(0);
        world.input().NewFrame();
    }
    void Press(Vec2 p) {
        world.input().MouseMove(p);
        world.input().MouseButton(0, true);
        Frame();
    }
    void MoveTo(Vec2 p) {
        world.input().MouseMove(p);
        Frame();
    }
    void Release(Vec2 p) {
        world.input().MouseMove(p);
        world.input().MouseButton(0, false);
        Frame();
    }
    // Press and release fall in separate frames, so a click costs two steps.
    void Click(Vec2 p) {
        Press(p);
        Release(p);
    }
    void Type(const std::string& utf8) {
        world.input().TextInput(utf8);
        Frame();
    }
    void Key(Input::Key k) {
        world.input().KeyDown(k);
        Frame();
    }

    World world;
    // Declared after world, so it is built after it and destroyed before it.
    World::Scope scope{world};
    Canvas* canvas = nullptr;
};

// ---- Toggles

class Toggles : public Widgets {
protected:
    // A row of toggles 200 px tall from y = 200 down, each with a check mark.
    Toggle* Add(ToggleGroup* group = nullptr) {
        // The count of toggles so far gives the place: the first lies at y = 200, the second at y
        // = 400.
        float y = 200 + 200 * static_cast<float>(toggles.size());
        GameObject* go = Box(root(), "Toggle" + std::to_string(toggles.size()), 100, y, 600, 150);
        go->AddComponent<Image>();
        auto* t = go->AddComponent<Toggle>();
        auto* mark = Stretched(*go, "Checkmark")->AddComponent<Image>();
        // The mark covers the whole toggle, so it is kept out of hit tests and presses land on the
        // toggle itself.
        mark->raycastTarget = false;
        t->graphic = mark;
        if (group) t->SetGroup(group);
        // Read before the push_back, so it is this toggle's own index. The callback then logs "0+"
        // when toggle 0 goes on and "0-" when it goes off.
        std::size_t index = toggles.size();
        t->onValueChanged.push_back([this, index](bool on) { heard.push_back(std::to_string(index) + (on ? "+" : "-")); });
        toggles.push_back(t);
        return t;
    }
    // The middle of toggle i: x = 100 + 600 / 2 and y = 200 + 150 / 2, then 200 further down for
    // each one after the first.
    Vec2 At(std::size_t i) const { return {400, 275 + 200 * static_cast<float>(i)}; }

    std::vector<Toggle*> toggles;
    std::vector<std::string> heard;
};

TEST_F(Toggles, AClickFlipsAFreeToggleAndItsCheckMarkShowsOnlyWhileOn) {
    Toggle* t = Add();
    Frame();
    EXPECT_FALSE(t->graphic->enabled()) << "a check mark attached while off is hidden";
    Click(At(0));
    EXPECT_TRUE(t->isOn());
    EXPECT_TRUE(t->graphic->enabled());
    Click(At(0));
    EXPECT_FALSE(t->isOn());
    EXPECT_FALSE(t->graphic->enabled());
    EXPECT_EQ(heard, (std::vector<std::string>{"0+", "0-"}));

    t->SetIsOn(true, false);
    EXPECT_TRUE(t->graphic->enabled());
    t->SetIsOn(true);
    EXPECT_EQ(heard.size(), 2u) << "no change, or no notify: nothing heard";

    t->interactable = false;
    // The toggle is on from the silent call above, so a click that got through would switch it
    // off.
    Click(At(0));
    EXPECT_TRUE(t->isOn()) << "a locked toggle ignores clicks";
}

TEST_F(Toggles, AGroupKeepsOneChoiceOn) {
    ToggleGroup* group = root().AddComponent<ToggleGroup>();
    Add(group), Add(group), Add(group);
    Click(At(0));
    Click(At(2));
    EXPECT_FALSE(toggles[0]->isOn());
    EXPECT_TRUE(toggles[2]->isOn());
    EXPECT_EQ(group->ActiveToggle(), toggles[2]);
    EXPECT_EQ(heard, (std::vector<std::string>{"0+", "0-", "2+"})) << "the one going off is heard before the one coming on";

    heard.clear();
    Click(At(2));
    EXPECT_TRUE(toggles[2]->isOn()) << "clicking the choice keeps it";
    toggles[2]->SetIsOn(false);
    EXPECT_TRUE(toggles[2]->isOn()) << "nor can code leave the group empty";
    // SetIsOn(false) would notify if it went through, so the empty log shows that a refused change
    // makes no callback either.
    EXPECT_TRUE(heard.empty());

    toggles[1]->SetIsOn(true);
    EXPECT_FALSE(toggles[2]->isOn()) << "switched on by code, the others still go off";
    Toggle* late = Add();
    // Switched on while still free and without notify, so the conflict with toggle 1 first arises
    // when it joins the group.
    late->SetIsOn(true, false);
    late->SetGroup(group);
    EXPECT_FALSE(toggles[1]->isOn()) << "a toggle that joins while on becomes the choice";
    EXPECT_EQ(group->ActiveToggle(), late);
}

TEST_F(Toggles, AGroupThatAllowsNoneLetsTheChoiceGoOff) {
    ToggleGroup* group = root().AddComponent<ToggleGroup>();
    group->allowSwitchOff = true;
    Add(group), Add(group);
    Click(At(1));
    Click(At(1));
    EXPECT_FALSE(group->AnyTogglesOn());
    EXPECT_EQ(heard, (std::vector<std::string>{"1+", "1-"}));
}

TEST_F(Toggles, TogglesAndGroupsMayBeDestroyedInEitherOrder) {
    GameObject* holder = root().AddChild("Group");
    ToggleGroup* group = holder->AddComponent<ToggleGroup>();
    Add(group), Add(group);
    // The group's list shrinks without waiting for a frame. The pointer in toggles[0] must not be
    // used from here on.
    Destroy(&toggles[0]->gameObject());
    EXPECT_EQ(group->toggles().size(), 1u);
    Destroy(holder);
    Frame();
    EXPECT_EQ(toggles[1]->group(), nullptr);
    // On, then off again. Inside a group that allows no empty choice the second click would have
    // left it on.
    Click(At(1));
    Click(At(1));
    EXPECT_FALSE(toggles[1]->isOn()) << "without its group it is a free toggle again";
}

// ---- Sliders

// A board-size slider: 2 to 15 in whole numbers, its handle sliding over
// x = 140..940 (the slider's box inset by 40 on each side).
class Sliders : public Widgets {
protected:
    Sliders() {
        GameObject* go = Box(root(), "BoardSizeSlider", 100, 900, 880, 120);
        go->AddComponent<Image>();
        slider = go->AddComponent<Slider>();
        slider->minValue = 2;
        slider->maxValue = 15;
        slider->wholeNumbers = true;
        // Both areas are inset by 40, which leaves 800 px for the 13 steps from 2 to 15, about
        // 61.5 px a step.
        slider->fillRect = Stretched(*Stretched(*go, "Fill Area", 40, 40), "Fill");
        slider->handleRect = Stretched(*Stretched(*go, "Handle Slide Area", 40, 40), "Handle");
        // Set without notify and before the listeners are attached, so values starts out empty.
        slider->SetValue(2, false);
        slider->onValueChanged.push_back([this](float v) { values.push_back(v); });
        slider->onEndDrag.push_back([this] { ++endDrags; });
    }
    // Every press is made at y = 960, the middle of the slider's box (900 + 120 / 2).
    static Vec2 X(float x) { return {x, 960}; }

    Slider* slider = nullptr;
    std::vector<float> values;
    int endDrags = 0;
};

TEST_F(Sliders, APressMovesTheValueToThePointerInWholeNumbers) {
    struct Case {
        float x, value;
    };
    // x = 540 is halfway, 2 + 13 / 2 = 8.5. The presses at 101 and 979 hit the box but miss the
    // slide area, so they clamp to the ends. The last two points stand for exactly 5 and for 5.4,
    // and both must give 5.
    for (Case c : {Case{140, 2}, Case{940, 15}, Case{540, 9} /* 8.5 rounds up */, Case{101, 2}, Case{979, 15},
                   Case{140 + 800 * 3.0f / 13, 5}, Case{140 + 800 * 3.4f / 13, 5}}) {
        // Starts from a value other than the expected one, so a press that did nothing cannot
        // pass.
        slider->SetValue(c.value == 2 ? 15 : 2, false);
        Click(X(c.x));
        EXPECT_EQ(slider->value(), c.value) << "pressed at x=" << c.x;
        // The handle is a knob centred on the value; the fill reaches it.
        Rect handle = ScreenRectOf(*slider->handleRect);
        // Computed from the rounded value and not from the pointer: a press at 540 gives 9, which
        // puts the handle at 140 + 800 * 7 / 13, about 570.8.
        float expected = 140 + 800 * (c.value - 2) / 13;
        EXPECT_NEAR(handle.Center().x, expected, 0.5f) << c.x;
        // The handle was created stretched over the whole slide area, so equal sides show that the
        // slider has resized it.
        EXPECT_NEAR(handle.w, handle.h, 0.5f) << c.x;
        Rect fill = ScreenRectOf(*slider->fillRect);
        EXPECT_NEAR(fill.x + fill.w, expected, 0.5f) << c.x;
    }
}

TEST_F(Sliders, ADragIsHeardOnEachChangeAndItsEndOnce) {
    // This press lands on 2, the value already held, so it adds nothing to values. At 205 the
    // exact value is 3.06, which rounds to the same 3.
    Press(X(140));
    MoveTo(X(200));  // 2.98: 3
    MoveTo(X(205));  // still 3
    MoveTo(X(940));
    EXPECT_EQ(endDrags, 0) << "not while held";
    Release(X(940));
    EXPECT_EQ(values, (std::vector<float>{3, 15}));
    EXPECT_EQ(endDrags, 1);
    // A further frame without input must not report the same release again.
    Frame();
    EXPECT_EQ(endDrags, 1);
}

TEST_F(Sliders, EndOfDragIsNotHeardWhileTheTriggerIsOffOrTheSliderLocked) {
    slider->eventTriggerEnabled = false;
    // x = 300 gives 4.6, rounded to 5, and x = 500 gives 7.85, rounded to 8: the two changes
    // counted below.
    Press(X(300));
    MoveTo(X(500));
    Release(X(500));
    EXPECT_EQ(endDrags, 0);
    EXPECT_EQ(values.size(), 2u) << "the value still follows";

    slider->eventTriggerEnabled = true;
    slider->interactable = false;
    // x = 900 stands for 14 and the slider holds 8, so an unlocked one would add a third value.
    Press(X(900));
    Release(X(900));
    EXPECT_EQ(endDrags, 0);
    EXPECT_EQ(values.size(), 2u) << "a locked slider does not move";

    slider->interactable = true;
    Press(X(300));
    slider->interactable = false;  // locked mid-drag, as a sent size request does
    MoveTo(X(900));
    Release(X(900));
    EXPECT_EQ(endDrags, 0);
    EXPECT_NE(slider->value(), 15);
}

TEST_F(Sliders, SetValueClampsRoundsAndNotifiesOnlyOnChange) {
    struct Case {
        bool whole;
        float in, out;
    };
    slider->minValue = 0;
    slider->maxValue = 10;
    // 3.4 and 3.5 lie on either side of the rounding point, while -5, 12 and 10.5 fall outside the
    // range and clamp. With whole numbers off, 3.4 stays as it is.
    for (Case c : {Case{true, 3.4f, 3}, Case{true, 3.5f, 4}, Case{true, -5, 0}, Case{true, 12, 10}, Case{false, 3.4f, 3.4f},
                   Case{false, 10.5f, 10}}) {
        slider->wholeNumbers = c.whole;
        slider->SetValue(c.in);
        EXPECT_FLOAT_EQ(slider->value(), c.out) << c.in;
    }
    // The last case left the value at 10, which is what makes SetValue(10) below no change.
    values.clear();
    slider->SetValue(std::numeric_limits<float>::quiet_NaN());
    slider->SetValue(10);
    slider->SetValue(7, false);
    EXPECT_EQ(slider->value(), 7);
    EXPECT_TRUE(values.empty()) << "NaN is ignored, 10 is no change, 7 came without notify";
}

// ---- Input fields

class Fields : public Widgets {
protected:
    std::vector<std::string> heard;
    InputField* Add(const std::string& name, float y) {
        GameObject* go = Box(root(), name, 100, y, 880, 140);
        go->AddComponent<Image>();
        auto* f = go->AddComponent<InputField>();
        f->placeholder = Stretched(*go, "Placeholder")->AddComponent<Text>();
        f->placeholder->text = "Enter text...";
        f->textComponent = Stretched(*go, "Text")->AddComponent<Text>();
        // Both fields log to one vector, so order can be checked across them: "Email=a" is a
        // change and "Email end a" the end of an edit.
        f->onValueChanged.push_back([this, name](const std::string& t) { heard.push_back(name + "=" + t); });
        f->onEndEdit.push_back([this, name](const std::string& t) { heard.push_back(name + " end " + t); });
        return f;
    }
    // These initializers run after the Widgets constructor, so the canvas that Add builds on
    // already exists.
    InputField* email = Add("Email", 300);
    InputField* message = Add("Message", 600);
    // The first two points are the centres of the boxes, 300 + 140 / 2 and 600 + 140 / 2; the
    // third lies below both fields.
    const Vec2 atEmail{540, 370}, atMessage{540, 670}, elsewhere{540, 1500};
};

TEST_F(Fields, TypingGoesToTheClickedFieldCharacterByCharacter) {
    Type("ignored");
    EXPECT_EQ(email->text(), "") << "nothing is focused yet";
    Click(atEmail);
    ASSERT_TRUE(email->isFocused());
    EXPECT_TRUE(world.keyboard().visible());
    EXPECT_EQ(world.keyboard().focusedField(), email);

    // The two calls bring characters of one, two, three and four bytes, so an edit that worked on
    // bytes would break the text.
    Type("n\xC3\xA9");                  // né
    Type("\xE2\x82\xAC\xF0\x9F\x98\x80");  // €😀
    EXPECT_EQ(email->text(), "n\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    Key(Input::Key::Backspace);
    EXPECT_EQ(email->text(), "n\xC3\xA9\xE2\x82\xAC") << "one Backspace takes the whole four-byte character";
    // These events share one frame. From "né€" two Backspaces leave "n", "ab" makes "nab", the
    // next Backspace "na", and "c" ends it as "nac".
    world.input().KeyDown(Input::Key::Backspace);
    world.input().KeyDown(Input::Key::Backspace);
    world.input().TextInput("ab");
    world.input().KeyDown(Input::Key::Backspace);
    world.input().TextInput("c");
    Frame();
    EXPECT_EQ(email->text(), "nac") << "a frame's keys apply in the order they came";
    EXPECT_EQ(email->textComponent->text, "nac");
    EXPECT_EQ(heard.back(), "Email=nac");
    EXPECT_EQ(message->text(), "");
}

TEST_F(Fields, TheLimitCountsCharactersAndPasswordsShowBullets) {
    email->characterLimit = 3;
    email->contentType = InputField::ContentType::Password;
    Click(atEmail);
    // Six characters in eleven bytes; the three that fit take eight, so a limit counted in bytes
    // would cut inside the euro sign.
    Type("a\xE2\x82\xAC\xF0\x9F\x98\x80xyz");
    EXPECT_EQ(email->text(), "a\xE2\x82\xAC\xF0\x9F\x98\x80");
    // One bullet for each character, three and not eight. The masking stays in the shown text,
    // while text() keeps what was typed.
    EXPECT_EQ(email->textComponent->text, "\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2");
    email->SetText("abcdef");
    EXPECT_EQ(email->text(), "abc");
    // 0xFF never occurs in UTF-8, and 0xC3 opens a two-byte character whose second byte is not
    // there, so both are dropped.
    email->SetText("a\xFF\xC3");  // a stray byte and a cut-off character
    EXPECT_EQ(email->text(), "a") << "the text stays well-formed";
}

TEST_F(Fields, ThePlaceholderShowsOnlyWhileTheTextIsEmpty) {
    Frame();
    EXPECT_TRUE(email->placeholder->enabled());
    Click(atEmail);
    EXPECT_TRUE(email->placeholder->enabled()) << "focus alone does not hide it";
    Type("x");
    EXPECT_FALSE(email->placeholder->enabled());
    Key(Input::Key::Backspace);
    EXPECT_TRUE(email->placeholder->enabled());
}

TEST_F(Fields, EnterEndsTheEditAndTheRestOfTheFrameIsNotTyped) {
    Click(atEmail);
    world.input().TextInput("me@example.com");
    world.input().KeyDown(Input::Key::Enter);
    world.input().TextInput("zz");
    Frame();
    EXPECT_EQ(email->text(), "me@example.com");
    EXPECT_FALSE(email->isFocused());
    EXPECT_FALSE(world.keyboard().visible());
    // The whole string makes one change notice, not one for each character, and the end of the
    // edit comes after it.
    EXPECT_EQ(heard, (std::vector<std::string>{"Email=me@example.com", "Email end me@example.com"}));
    Type("more");
    EXPECT_EQ(email->text(), "me@example.com");
}

TEST_F(Fields, APressElsewhereOrOnAnotherFieldEndsTheEdit) {
    Click(atEmail);
    Type("a");
    // The press alone ends the edit; focus is checked before the button comes up.
    Press(elsewhere);
    EXPECT_FALSE(email->isFocused());
    Release(elsewhere);
    EXPECT_EQ(heard, (std::vector<std::string>{"Email=a", "Email end a"}));

    heard.clear();
    Click(atEmail);
    Click(atEmail);
    EXPECT_TRUE(email->isFocused()) << "a second click on the field keeps typing there";
    Click(atMessage);
    EXPECT_FALSE(email->isFocused());
    EXPECT_TRUE(message->isFocused());
    EXPECT_EQ(world.keyboard().focusedField(), message);
    // Entering and leaving the field without typing still reports the end, but no change, and the
    // repeated click on the field logs nothing.
    EXPECT_EQ(heard, (std::vector<std::string>{"Email end a"}));
    Type("b");
    EXPECT_EQ(message->text(), "b");
    EXPECT_EQ(email->text(), "a");
}

TEST_F(Fields, AFieldSwitchedOffWhileFocusedLetsGoQuietly) {
    Click(atMessage);
    // No frame runs before the check, so the keyboard must go down within SetActive itself.
    message->gameObject().SetActive(false);
    EXPECT_FALSE(world.keyboard().visible());
    EXPECT_TRUE(heard.empty()) << "its screen is closing; no end of edit";
    message->gameObject().SetActive(true);
    // Switching the field on again does not bring the focus back, so this text has nowhere to go.
    Type("x");
    EXPECT_EQ(message->text(), "");

    email->interactable = false;
    Click(atEmail);
    EXPECT_FALSE(email->isFocused());
}

TEST_F(Fields, AKeyboardSessionOfItsOwnTakesTheTypingUntilEnter) {
    Keyboard& kb = world.keyboard();
    // No field is involved: the session starts from "hi", typing is added at its end, and the
    // Backspace takes the final "e".
    kb.Open("hi");
    EXPECT_TRUE(kb.visible());
    Type(" th\xC3\xA9re");
    Key(Input::Key::Backspace);
    EXPECT_EQ(kb.text(), "hi th\xC3\xA9r");
    EXPECT_TRUE(kb.active());
    Key(Input::Key::Enter);
    EXPECT_TRUE(kb.done());
    EXPECT_FALSE(kb.wasCanceled());
    EXPECT_FALSE(kb.visible());
    kb.Open("");
    kb.Close();
    // Closing without Enter also ends the session, and wasCanceled is what tells the two endings
    // apart.
    EXPECT_TRUE(kb.done() && kb.wasCanceled());
}

// The dummy driver is just a default, since setenv with 0 keeps one already set in the
// environment.
TEST(KeyboardWindow, TheWindowTakesTextOnlyWhileTheKeyboardIsUp) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 0);
    World world;
    std::unique_ptr<SdlWindow> window = SdlWindow::Open(200, 100);
    if (!window) GTEST_SKIP() << "no video driver here";
    // SDL_PushEvent copies the event and returns 1 when it was queued; 0 means it was filtered
    // out, and a negative number is an error.
    auto push = [](SDL_Event e) { return SDL_PushEvent(&e) == 1; };
    auto text = [](const char* utf8) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // The event starts zeroed and the copy leaves out the last byte, so even a text too long
        // for the buffer stays terminated.
        std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
        return e;
    };
    auto key = [](SDL_Keycode k) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = k;
        return e;
    };
    // The window brings SDL's text input in line with the keyboard while pumping, so each Open or
    // Close below is followed by a pump before SDL is asked.
    window->PumpEvents(world);
    EXPECT_FALSE(SDL_IsTextInputActive()) << "no field has the focus";

    world.keyboard().Open("");
    window->PumpEvents(world);
    EXPECT_TRUE(SDL_IsTextInputActive());
    ASSERT_TRUE(push(text("\xC3\xA9")));
    ASSERT_TRUE(push(key(SDLK_BACKSPACE)));
    ASSERT_TRUE(push(key(SDLK_RETURN)));
    ASSERT_TRUE(push(key(SDLK_ESCAPE)));
    window->PumpEvents(world);
    const Input& in = world.input();
    EXPECT_EQ(in.typedText(), "\xC3\xA9");
    // textEdits keeps text and edit keys in one sequence, so a Backspace holds its place between
    // characters. typedText has the text alone and does not apply the Backspace. Escape leaves no
    // mark in either.
    EXPECT_EQ(in.textEdits(), std::string("\xC3\xA9") + Input::BACKSPACE_MARK + Input::ENTER_MARK);
    EXPECT_TRUE(in.GetKeyDown(Input::Key::Back)) << "Escape is still the back key";

    world.keyboard().Close();
    window->PumpEvents(world);
    EXPECT_FALSE(SDL_IsTextInputActive());
    push(text("x"));  // SDL may drop it itself
    window->PumpEvents(world);
    // Neither Step nor NewFrame is called here, so the empty text also shows that pumping clears
    // what an earlier pump delivered.
    EXPECT_EQ(in.typedText(), "");
}

// ---- Scroll views

// A list of ten 200-unit rows in a 600-pixel window at y = 400..1000: 1400 of scroll.
class Scrolling : public Widgets {
protected:
    Scrolling() {
        GameObject* go = Box(root(), "ScrollView", 100, 400, 880, 600);
        go->AddComponent<Image>()->color = {1, 1, 1, 0.01f};
        scroll = go->AddComponent<ScrollRect>();
        scroll->viewport = Stretched(*go, "Viewport");
        // The mask sits on the viewport, between the view and its content, so it limits both what
        // is drawn of the rows and where they can be pressed.
        scroll->viewport->AddComponent<RectMask>();
        scroll->content = scroll->viewport->AddChild("Content");
        // Pinned to the viewport's top edge over its full width, with no height yet; that comes
        // from the rows.
        scroll->content->rectTransform().SetStretch({0, 1}, {1, 1});
        for (int i = 0; i < 10; ++i) {
            GameObject* row = Stretched(*scroll->content, "Row" + std::to_string(i));
            row->AddComponent<LayoutElement>()->minHeight = 200;
            row->AddComponent<Image>();
            row->AddComponent<Button>()->AddListener([this, i] { clicked.push_back(i); });
            rows.push_back(row);
        }
        // Rows get their places during a frame, so one must run before a test reads RowTop or
        // clicks.
        Frame();
    }
    float RowTop(int i) const { return ScreenRectOf(*rows[static_cast<std::size_t>(i)]).y; }

    ScrollRect* scroll = nullptr;
    std::vector<GameObject*> rows;
    std::vector<int> clicked;
};

TEST_F(Scrolling, RowsStackFromTheTopAndInactiveOnesTakeNoRoom) {
    EXPECT_EQ(scroll->ContentHeight(), 2000);
    for (int i = 0; i < 10; ++i) EXPECT_FLOAT_EQ(RowTop(i), 400 + 200.0f * static_cast<float>(i)) << i;
    rows[1]->SetActive(false);
    scroll->spacing = 10;
    // Row 2 now follows row 0 after one gap: 400 + 200 + 10 = 610. Nine rows have eight gaps
    // between them and none at the ends, 1880 in all.
    Frame();
    EXPECT_FLOAT_EQ(RowTop(2), 610);
    EXPECT_EQ(scroll->ContentHeight(), 9 * 200 + 8 * 10);
}

TEST_F(Scrolling, ADragScrollsWithinTheContentAndATapStillClicks) {
    // The drag runs 300 px up, and row 2 moves with it to y = 500..700. The release at 600 is thus
    // still on the pressed row, and the drag is what keeps it from being a click.
    Press({540, 900});  // on row 2
    MoveTo({540, 750});
    MoveTo({540, 600});
    Release({540, 600});
    EXPECT_FLOAT_EQ(scroll->scrollOffset(), 300);
    EXPECT_FLOAT_EQ(RowTop(0), 100);
    EXPECT_TRUE(clicked.empty()) << "a row dragged to scroll is not clicked";

    Press({540, 450});
    // From 300 this adds 350; the next move goes far past the end, where the offset stops at 2000
    // - 600 = 1400.
    MoveTo({540, 100});
    MoveTo({540, -5000});
    Release({540, -5000});
    EXPECT_FLOAT_EQ(scroll->scrollOffset(), 1400) << "the last row stops at the bottom edge";
    // The normalized position runs the other way from the offset: 0 is the bottom, and the top is
    // 1.
    EXPECT_FLOAT_EQ(scroll->verticalNormalizedPosition(), 0);

    Press({540, 500});
    MoveTo({540, 9000});
    Release({540, 9000});
    EXPECT_FLOAT_EQ(scroll->scrollOffset(), 0) << "nor does the first leave the top";

    Click({540, 450});
    EXPECT_EQ(clicked, (std::vector<int>{0}));
}

TEST_F(Scrolling, WhatTheViewHidesCannotBePressed) {
    Click({540, 1100});  // where row 3 lies, below the window
    EXPECT_TRUE(clicked.empty());
    // Half of 1400 is 700, which puts row 3 at y = 300..500; of that, the part from 400 down is
    // inside the window.
    scroll->SetVerticalNormalizedPosition(0.5f);
    EXPECT_FLOAT_EQ(scroll->scrollOffset(), 700);
    Click({540, 450});  // row 3 now starts at y = 300
    EXPECT_EQ(clicked, (std::vector<int>{3}));
}

TEST_F(Scrolling, TheWheelScrollsTheViewUnderTheMouseOnly) {
    world.input().MouseMove({540, 700});
    // Positive wheel steps scroll towards the top and negative ones down, so this one has no room
    // to move.
    world.input().MouseWheel(1);
    Frame();
    EXPECT_EQ(scroll->scrollOffset(), 0) << "already at the top";
    world.input().MouseWheel(-2);
    Frame();
    EXPECT_EQ(scroll->scrollOffset(), 2 * scroll->wheelSensitivity);
    world.input().MouseMove({540, 1500});
    // The mouse is now below the view, so the same turn must leave the offset where it was.
    world.input().MouseWheel(-2);
    Frame();
    EXPECT_EQ(scroll->scrollOffset(), 2 * scroll->wheelSensitivity);
    world.input().MouseMove({540, 700});
    world.input().MouseWheel(-100);
    Frame();
    EXPECT_EQ(scroll->scrollOffset(), 1400);
}

TEST_F(Scrolling, ContentThatSizesItselfScrollsByItsOwnHeight) {
    // A conversation text that grows by a line at a time.
    for (GameObject* row : rows) Destroy(row);
    scroll->autoLayout = false;
    RectTransform& r = scroll->content->rectTransform();
    // Both offsets count from the viewport's top edge, so this makes the content 900 high, leaving
    // 900 - 600 = 300 to scroll. No frame runs in between, so the position below must be worked
    // out from the new height at once.
    engine::SetY(r.offsetMin, r.offsetMax->y - 900);
    scroll->SetVerticalNormalizedPosition(0);
    EXPECT_FLOAT_EQ(scroll->scrollOffset(), 300);
    SetY(r.offsetMin, r.offsetMin->y - 48);
    scroll->SetVerticalNormalizedPosition(0);
    EXPECT_FLOAT_EQ(scroll->scrollOffset(), 348);
    // With autoLayout off, a frame must leave the height set by hand alone: 900 + 48 = 948.
    Frame();
    EXPECT_FLOAT_EQ(ScreenRectOf(*scroll->content).h, 948);
}

// ---- Drawing: clipping and pictures

using Pixel = OffscreenRenderer::Pixel;

// Compares each colour channel on its own, leaving a few steps for rounding in the renderer.
bool Near(Pixel a, Pixel b, int tolerance = 6) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}
std::string Str(Pixel p) { return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b); }

// A 300 x 400 screen with no camera: the background is black.
class Drawing : public Widgets {
protected:
    Drawing() {
        // The Widgets constructor has already set the phone's size. Both sizes are replaced
        // together, before a test places any box, so canvas units remain pixels.
        world.screen() = {300, 400, 160, -2};
        canvas->referenceResolution = {300, 400};
    }
    Image* Paint(GameObject& parent, float x, float y, float w, float h, Color c) {
        Image* img = Box(parent, "Paint", x, y, w, h)->AddComponent<Image>();
        img->color = c;
        return img;
    }
    Pixel At(int x, int y) {
        // Renders the scene afresh on each call, so a change made between two calls shows. A
        // failed render is reported, but the test goes on.
        EXPECT_TRUE(out.Render(world));
        return out.PixelAt(x, y);
    }
    OffscreenRenderer out;
    const Pixel black{0, 0, 0}, red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255};
};

TEST_F(Drawing, AMaskClipsItsChildrenAndNestedMasksIntersect) {
    GameObject* outer = Box(root(), "Outer", 50, 50, 200, 100);  // x 50..250, y 50..150
    outer->AddComponent<RectMask>();
    Paint(*outer, 0, 0, 300, 300, {1, 0, 0});
    GameObject* inner = Box(*outer, "Inner", 150, 0, 100, 400);  // x 150..250 within the outer
    inner->AddComponent<RectMask>();
    // The green is larger than the inner mask, so what is left of it is the overlap of both masks,
    // x 150..250 and y 50..150.
    Paint(*inner, 0, 0, 300, 400, {0, 1, 0});
    Paint(root(), 0, 300, 300, 50, {0, 0, 1});  // after the masks: not clipped

    struct Case {
        int x, y;
        Pixel expected;
    };
    // (200, 200) and (200, 30) lie within the inner mask but below and above the outer one, so
    // they come out green if the masks do not intersect.
    for (Case c : {Case{100, 100, red}, Case{20, 20, black}, Case{100, 200, black}, Case{200, 100, green}, Case{200, 200, black},
                   Case{200, 30, black}, Case{280, 100, black}, Case{10, 320, blue}, Case{290, 320, blue}}) {
        Pixel p = At(c.x, c.y);
        EXPECT_TRUE(Near(p, c.expected)) << c.x << "," << c.y << ": " << Str(p) << " instead of " << Str(c.expected);
    }
    // The red starts at (0, 0), so the point that was black above shows it once the outer mask is
    // off.
    outer->GetComponent<RectMask>()->SetEnabled(false);
    EXPECT_TRUE(Near(At(20, 20), red)) << "a mask switched off clips nothing";
}

TEST_F(Drawing, APictureShowsItsPixelsStretchedAndTinted) {
    // Stretched to 100 x 100, each pixel covers a 50 px square, with row 0 at the top. The samples
    // are taken 15 px in from the corners, away from the seams at 150.
    auto picture = std::make_shared<PixelImage>(2, 2);
    picture->SetPixel(0, 0, {1, 0, 0});
    picture->SetPixel(1, 0, {0, 1, 0});
    picture->SetPixel(0, 1, {0, 0, 1});
    picture->SetPixel(1, 1, Color::Clear());
    // Added before the picture, so it is drawn behind it; 0.2 * 255 gives the grey of 51.
    Paint(root(), 0, 0, 300, 400, {1, 1, 1, 1})->color = {0.2f, 0.2f, 0.2f};
    Image* img = Paint(root(), 100, 100, 100, 100, Color::White());
    img->sprite = picture;
    const Pixel grey{51, 51, 51};
    EXPECT_TRUE(Near(At(115, 115), red)) << Str(At(115, 115));
    EXPECT_TRUE(Near(At(185, 115), green)) << Str(At(185, 115));
    EXPECT_TRUE(Near(At(115, 185), blue)) << Str(At(115, 185));
    EXPECT_TRUE(Near(At(185, 185), grey)) << "a clear pixel shows what is behind: " << Str(At(185, 185));
    EXPECT_TRUE(Near(At(90, 150), grey)) << "nothing outside the rect";

    // The tint multiplies each channel: the red pixel's 1 * 0.5 comes out near 128, while its zero
    // green and blue stay zero.
    img->color = {0.5f, 1, 1};
    EXPECT_TRUE(Near(At(115, 115), Pixel{128, 0, 0})) << Str(At(115, 115));

    // The same picture redrawn in place must not come back from the texture cache.
    img->color = Color::White();
    // The image object stays the same and just its content changes, so a texture looked up by the
    // object alone would still show red.
    picture->SetPixel(0, 0, {1, 1, 0});
    EXPECT_TRUE(Near(At(115, 115), Pixel{255, 255, 0})) << Str(At(115, 115));
}

TEST(DrawListFrames, ClipsAndPicturesCountWhenFramesAreCompared) {
    PixelImage a(1, 1), b(1, 1);
    auto frame = [](auto&& draw) {
        DrawList d;
        draw(d);
        return d;
    };
    auto pic = [](const PixelImage& p, Rect r, Color tint) { return [&p, r, tint](DrawList& d) { d.DrawPixels(r, p, tint); }; };
    EXPECT_TRUE(frame(pic(a, {0, 0, 5, 5}, Color::White())) == frame(pic(a, {0, 0, 5, 5}, Color::White())));
    // Both images are fresh and of the same size, so it is which picture was drawn that tells
    // these lists apart.
    EXPECT_FALSE(frame(pic(a, {0, 0, 5, 5}, Color::White())) == frame(pic(b, {0, 0, 5, 5}, Color::White())));
    EXPECT_FALSE(frame(pic(a, {0, 0, 5, 5}, Color::White())) == frame(pic(a, {0, 0, 5, 6}, Color::White())));
    EXPECT_FALSE(frame(pic(a, {0, 0, 5, 5}, Color::White())) == frame(pic(a, {0, 0, 5, 5}, Color::Black())));
    // Both lists refer to the same image, so they can differ after SetPixel only if a list records
    // the picture's state when it is drawn.
    DrawList before = frame(pic(a, {0, 0, 5, 5}, Color::White()));
    a.SetPixel(0, 0, {1, 0, 0});
    EXPECT_FALSE(before == frame(pic(a, {0, 0, 5, 5}, Color::White()))) << "pixels changed in place";

    // The filled rectangle is the same each time, so the clip alone decides whether two lists are
    // equal.
    auto clip = [](Rect r) { return [r](DrawList& d) { d.SetClip(r); d.FillRect({0, 0, 9, 9}, Color::White()); d.ClearClip(); }; };
    EXPECT_TRUE(frame(clip({1, 1, 4, 4})) == frame(clip({1, 1, 4, 4})));
    EXPECT_FALSE(frame(clip({1, 1, 4, 4})) == frame(clip({1, 2, 4, 4})));
}

}  // namespace
}  // namespace engine
