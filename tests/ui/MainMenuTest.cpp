/*
 * Drives the main menu and the no-connection dialog through a whole headless device and checks
 * what a person or the system would notice. Menu tests send text lines to ShellDevice::Run, then
 * read the results from three places: the platform object, the scene objects and the event log.
 * The log keeps growing within a test, so expectations compare whole lists or look at the last
 * entry. The dialog test uses a web fixture instead, because its button makes a real HTTP request
 * whose answer takes some frames to arrive.
 */
#include <gtest/gtest.h>

#include "core/EventHandler.h"
#include "core/GameController.h"
#include "engine/Widgets.h"
#include "support/ShellDevice.h"
#include "support/WebFixture.h"
#include "ui/MainMenuUI.h"
#include "ui/NoInternetConnectionUI.h"
#include "util/Config.h"

namespace quenlit::test {
namespace {

// A device on which no app can take a share: the clipboard refuses the text.
class NoShareTarget : public engine::Platform {
public:
    // Only this one call differs from the base platform, so a failing share can be traced to the
    // refused text alone.
    bool SetClipboardText(const std::string&) override { return false; }
};

class MainMenuTest : public ::testing::Test {
protected:
    // The member d is already constructed when this body runs, so the tests rely on the two
    // addresses being looked up later, when a button is used.
    MainMenuTest() {
        Config::Set(Config::STORE_MAKER_URL, "https://store.example/maker");
        Config::Set(Config::STORE_APP_URL, "https://store.example/quenlit");
    }
    // Config is shared by the whole process; without the reset these addresses would carry over
    // into whichever test runs next.
    ~MainMenuTest() override { Config::ResetToDefaults(); }
    // Analytics events as "name/param".
    std::vector<std::string> Usage() const {
        // Log order is kept, so comparing the result with a list checks the order and the number
        // of events as well as their content.
        std::vector<std::string> out;
        for (const engine::LogEvent& e : d.Events("analytics")) out.push_back(ShellDevice::Text(e, "name") + "/" + ShellDevice::Text(e, "param"));
        return out;
    }
    ShellDevice d;
};

TEST_F(MainMenuTest, TheStoreButtonsOpenTheirPagesAndNoteTheClick) {
    d.Run({"frames 1", "tap MoreGamesButton", "tap RateButton"});
    EXPECT_EQ(d.world->platform().openedUrls, (std::vector<std::string>{"https://store.example/maker", "https://store.example/quenlit"}));
    auto opened = d.Events("open-url");
    // Fatal, because the next line indexes the second entry.
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(ShellDevice::Text(opened[1], "url"), "https://store.example/quenlit");
    EXPECT_EQ(Usage(), (std::vector<std::string>{"MoreGames/Clicked", "RateApp/Clicked"}));
}

TEST_F(MainMenuTest, ShareSendsTheProductNameAndTheStorePageThroughTheIntent) {
    d.Run({"frames 1", "tap ShareButton"});
    // The clipboard stands for the receiving app here: it gets the subject, a newline and the
    // text, while the log below keeps the two apart.
    EXPECT_EQ(d.world->platform().GetClipboardText(), "Quenlit\nhttps://store.example/quenlit");
    auto shares = d.Events("share");
    ASSERT_EQ(shares.size(), 1u);
    EXPECT_EQ(ShellDevice::Text(shares[0], "subject"), "Quenlit");
    EXPECT_EQ(ShellDevice::Text(shares[0], "text"), "https://store.example/quenlit");
    EXPECT_EQ(Usage(), std::vector<std::string>{"AndroidShare/Clicked"});
}

TEST_F(MainMenuTest, AShareNothingCanTakeIsReportedAndNotCountedAndTheNextOneWorks) {
    // Swapped in before the first line runs, so the refusal is in place when the share is made.
    d.world->SetPlatform(std::make_unique<NoShareTarget>());
    d.Run({"frames 1", "call MainMenuUI.AndroidShare"});
    EXPECT_TRUE(d.Events("share").empty());
    // The click is counted only after a share has gone out, so a refused one leaves no analytics
    // event.
    EXPECT_TRUE(Usage().empty());
    auto errors = d.Events("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(ShellDevice::Text(errors[0], "code"), "share-intent-failed");
    auto exceptions = d.Events("java-exception");
    ASSERT_EQ(exceptions.size(), 1u);
    EXPECT_NE(ShellDevice::Text(exceptions[0], "text").find("ActivityNotFoundException"), std::string::npos);

    // The failure is not left pending on the bridge for the next share.
    d.world->SetPlatform(std::make_unique<engine::Platform>());
    // Same device and same log as before: exactly one share and one click in total show that the
    // first attempt added neither.
    d.Run({"call MainMenuUI.AndroidShare"});
    EXPECT_EQ(d.Events("share").size(), 1u);
    EXPECT_EQ(Usage(), std::vector<std::string>{"AndroidShare/Clicked"});
}

TEST_F(MainMenuTest, TheSoundButtonSwitchesTheSoundAndItsIcon) {
    d.Run({"frames 1"});
    GameController* gc = GameController::Instance();
    MainMenuUI* menu = MainMenuUI::Instance();
    // Looks the icon up afresh at each call, since the button may be given another sprite between
    // calls. Index 0 of mSoundSprite is the picture for sound on, index 1 for sound off.
    auto icon = [&] { return d.At("MainMenuUI/BottomPanel/IconRow/SoundButtonCell/SoundButton")->GetChild(0)->GetComponent<engine::Image>()->sprite; };
    ASSERT_TRUE(gc->sound());
    EXPECT_EQ(icon(), menu->mSoundSprite[0]);
    d.Run({"tap SoundButton"});
    EXPECT_FALSE(gc->sound());
    // The switch also reaches the preferences, where off is stored as the integer 0.
    EXPECT_EQ(d.world->prefs().GetInt("pref_sound"), 0);
    EXPECT_EQ(icon(), menu->mSoundSprite[1]);
    d.Run({"tap SoundButton"});
    EXPECT_TRUE(gc->sound());
    EXPECT_EQ(icon(), menu->mSoundSprite[0]);
}

TEST_F(MainMenuTest, AchievementsWithoutSignInOfferTheSignInButton) {
    d.Run({"frames 1"});
    EXPECT_FALSE(d.At("MainMenuUI/TopPanel/SignInButton")->activeSelf());
    d.Run({"call MainMenuUI.Achievements"});
    EXPECT_TRUE(d.At("MainMenuUI/TopPanel/SignInButton")->activeSelf());
    auto toasts = d.Events("toast");
    // Fatal, since back() on an empty list is undefined.
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(ShellDevice::Text(toasts.back(), "text"), "Not signed in");

    // Signing in shows the busy mark until the service answers; success hides the button.
    d.Run({"tap SignInButton"});
    EXPECT_TRUE(d.At("MainMenuUI/TopPanel/SignInButton/SigningImage")->activeSelf());
    EXPECT_FALSE(d.At("MainMenuUI/TopPanel/SignInButton")->GetComponent<engine::Button>()->interactable);
    // The service's answer is played by hand. The wait lets the scene run for 2.5 seconds before
    // the button is expected to be gone and the toast read.
    d.Run({"call MainMenuUI.HandlePlayServicesConnectionChange on", "wait 2.5"});
    EXPECT_FALSE(d.At("MainMenuUI/TopPanel/SignInButton")->activeSelf());
    EXPECT_EQ(ShellDevice::Text(d.Events("toast").back(), "text"), "Signed in");
}

using NoInternetTest = WebFixture;

TEST_F(NoInternetTest, TheRetryButtonIsUsableAgainOnceTheTestAnswersAndASuccessCloses) {
    StartUp();
    NoInternetConnectionUI* dialog = NoInternetConnectionUI::Instance();
    dialog->Show();
    engine::GameObject* retry = dialog->panel->FindDeep("RetryButton");
    auto* button = retry->GetComponent<engine::Button>();
    struct Case {
        bool reachable;
        bool openAfter;
    };
    // The order matters: the failed attempt leaves the dialog open, so the second click needs no
    // new Show(), and the successful one closes it.
    for (Case c : {Case{false, true}, Case{true, false}}) {
        SCOPED_TRACE(c.reachable ? "reachable" : "unreachable");
        Config::Set(Config::CONNECTIVITY_URL, (c.reachable ? server.url() : ClosedAddress()) + "/generate_204");
        // Earlier answers stay in the log, so the wait below looks for a count above this one;
        // waiting for a non-empty log would end at once in the second round.
        std::size_t before = Events("http-done").size();
        button->Click();
        // Checked before any frame runs: the button must be locked by the click itself, or a quick
        // second tap could start another test.
        EXPECT_FALSE(button->interactable);
        EXPECT_TRUE(retry->Find("Image")->activeSelf());
        ASSERT_TRUE(FramesUntil([&] { return Events("http-done").size() > before; }));
        EXPECT_TRUE(button->interactable);
        EXPECT_FALSE(retry->Find("Image")->activeSelf());
        EXPECT_EQ(dialog->panel->activeSelf(), c.openAfter);
    }
}

}  // namespace
}  // namespace quenlit::test
