/*
 * Drives the harness's `set` command against a small hand-built screen and checks both the values
 * it leaves and the callbacks it fires. The fixture builds the controls under Canvas/SetupUI/Panel
 * and hooks their events so that each appends a line to `heard`, in firing order. One test sends
 * good lines and compares that list whole; the other sends lines that must be refused, and needs
 * the list to stay empty. The fixture's own setup therefore has to leave `heard` empty.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/Harness.h"
#include "engine/Canvas.h"
#include "engine/GameObject.h"
#include "engine/InputField.h"
#include "engine/Slider.h"
#include "engine/Toggle.h"
#include "engine/ToggleGroup.h"
#include "engine/Widgets.h"
#include "engine/World.h"

namespace quenlit::test {
namespace {

// A screen with one control of each kind that `set` knows, and one it does not.
class HarnessSet : public ::testing::Test {
protected:
    HarnessSet() : harness(world) {
        engine::World::Scope scope(world);
        engine::GameObject* panel = world.root().AddChild("Canvas");
        panel->AddComponent<engine::Canvas>();
        panel = panel->AddChild("SetupUI")->AddChild("Panel");
        auto control = [&](const char* name) {
            engine::GameObject* go = panel->AddChild(name);
            go->rectTransform();
            return go;
        };
        slider = control("BoardSizeSlider")->AddComponent<engine::Slider>();
        slider->minValue = 2;
        slider->maxValue = 15;
        slider->wholeNumbers = true;
        // The value is written as an int, so a move to 7 is heard as "size 7".
        slider->onValueChanged.push_back([this](float v) { heard.push_back("size " + std::to_string(int(v))); });
        slider->onEndDrag.push_back([this] { heard.push_back("size committed"); });

        auto* group = panel->AddComponent<engine::ToggleGroup>();
        for (const char* name : {"PlayerToggle", "ComputerToggle"}) {
            auto* t = control(name)->AddComponent<engine::Toggle>();
            t->SetGroup(group);
            // `name` is captured by value: the pointer is to a string literal, so it stays valid
            // after the loop ends.
            t->onValueChanged.push_back([this, name](bool on) { heard.push_back(std::string(name) + (on ? " on" : " off")); });
            toggles.push_back(t);
        }
        // Puts the group in a settled state with one choice on. The false keeps the change silent,
        // so no "PlayerToggle on" lands in `heard` before a test starts.
        toggles[0]->SetIsOn(true, false);

        field = control("FeedbackInputField")->AddComponent<engine::InputField>();
        field->onEndEdit.push_back([this](const std::string& t) { heard.push_back("edited [" + t + "]"); });
        control("PlayButton")->AddComponent<engine::Button>();
    }
    // Runs one script line and gives back its exit code; `done` is needed by the call but plays no
    // part here.
    int Run(const std::string& line) {
        bool done = false;
        return harness.Execute(line, done);
    }

    // Declared before `harness`, which is built from it, since members are initialized in this
    // order.
    engine::World world{"set-device"};
    Harness harness;
    engine::Slider* slider = nullptr;
    std::vector<engine::Toggle*> toggles;
    engine::InputField* field = nullptr;
    std::vector<std::string> heard;
};

TEST_F(HarnessSet, SetsEachControlAsAPersonFinishingWithItWould) {
    // The slider holds whole numbers from 2 to 15, so 7.4 ends as 7.
    ASSERT_EQ(Run("set BoardSizeSlider 7.4"), Harness::EXIT_OK) << harness.lastError();
    EXPECT_EQ(slider->value(), 7);
    ASSERT_EQ(Run("set ComputerToggle on"), Harness::EXIT_OK) << harness.lastError();
    EXPECT_FALSE(toggles[0]->isOn()) << "its group still keeps one choice";
    // A partial path finds the field too. Spaces around the value and the # comment are dropped,
    // while the double space inside the text stays.
    ASSERT_EQ(Run("set SetupUI/Panel/FeedbackInputField   The dots  are too small   # a comment"), Harness::EXIT_OK)
        << harness.lastError();
    EXPECT_EQ(field->text(), "The dots  are too small");
    // A pair of quotes is how a line gives an empty value; with nothing after the path, `set` is
    // refused.
    ASSERT_EQ(Run("set FeedbackInputField \"\""), Harness::EXIT_OK) << harness.lastError();
    EXPECT_EQ(field->text(), "");
    // The order matters: the slider's change comes before its commit, and the toggle that loses
    // the choice is heard before the one that gains it.
    EXPECT_EQ(heard, (std::vector<std::string>{"size 7", "size committed", "PlayerToggle off", "ComputerToggle on",
                                               "edited [The dots  are too small]", "edited []"}));
    EXPECT_EQ(world.frameCount(), 4) << "each set is followed by one frame";
}

TEST_F(HarnessSet, RefusesWhatAPersonCouldNotDo) {
    struct Case {
        const char* line;
        const char* message;
    };
    // Each message is only a part of the expected error. PlayerToggle can't be turned off because
    // the constructor made it the group's choice.
    for (Case c : {Case{"set PlayButton on", "'PlayButton' is not a slider, toggle or input field"},
                   Case{"set BoardSizeSlider big", "a slider takes one number, got 'big'"},
                   Case{"set BoardSizeSlider nan", "a slider takes one number"},
                   Case{"set PlayerToggle maybe", "a toggle takes on or off, got 'maybe'"},
                   Case{"set PlayerToggle off", "its group's choice"},
                   Case{"set NoSuchThing 3", "no active object at path 'NoSuchThing'"},
                   Case{"set BoardSizeSlider", "set needs a path and a value"}}) {
        EXPECT_EQ(Run(c.line), Harness::EXIT_SCRIPT_ERROR) << c.line;
        EXPECT_NE(harness.lastError().find(c.message), std::string::npos) << c.line << ": " << harness.lastError();
    }
    // Done after the loop, so the slider refusals above are about their values. 9 is in range,
    // which leaves the disabled control as the reason here.
    slider->interactable = false;
    EXPECT_EQ(Run("set BoardSizeSlider 9"), Harness::EXIT_SCRIPT_ERROR);
    EXPECT_NE(harness.lastError().find("not interactable"), std::string::npos) << harness.lastError();
    // Covers the whole test: no refused line, in the loop or after it, fired a callback.
    EXPECT_TRUE(heard.empty());
    EXPECT_NE(slider->value(), 9);
}

}  // namespace
}  // namespace quenlit::test
