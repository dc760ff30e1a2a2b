/*
 * Fills in the feedback form, sends it and follows the outcome in the posts the server received,
 * the toasts logged and the state of the form's own widgets. The constructor starts the app and
 * opens the form, so a test begins with it on the screen. Refused input is met before anything is
 * posted. Otherwise the send button is locked until the post has finished: a success empties and
 * closes the form, while a failure keeps the text for another try.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/InputField.h"
#include "engine/Widgets.h"
#include "scene/Operations.h"
#include "support/WebFixture.h"
#include "ui/FeedbackUI.h"

namespace quenlit::test {
namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

class FeedbackTest : public WebFixture {
protected:
    FeedbackTest() {
        StartUp();
        form = FeedbackUI::Instance();
        form->Show();
        Frames(1);
    }
    // The paths in the helpers below start at the panel's first child, so renaming an object of
    // the form in the scene means changing them here too.
    engine::GameObject& body() const { return *form->panel->GetChild(0); }
    engine::InputField* field(const char* name) const { return body().Find(name)->GetComponent<engine::InputField>(); }
    engine::Button* send() const { return body().Find("Buttons/PositiveButton")->GetComponent<engine::Button>(); }
    // The colour belongs to the Text object inside the input field, which is what turns red when
    // the address is refused.
    engine::Color emailColor() const { return body().Find("EmailInputField/Text")->GetComponent<engine::Text>()->color; }
    void Fill(const std::string& email, const std::string& message) {
        field("EmailInputField")->SetText(email);
        field("FeedbackInputField")->SetText(message);
    }
    bool red() const { return emailColor() == engine::Color{1, 0, 0, 1}; }

    FeedbackUI* form = nullptr;
};

TEST_F(FeedbackTest, AMessageWithoutAnAddressIsPostedInFieldOrderThenTheFormThanksEmptiesAndCloses) {
    Fill("", "Lovely game, more colours please");
    send()->Click();
    // Checked before a frame runs: the click itself locks the button.
    EXPECT_FALSE(send()->interactable);
    ASSERT_TRUE(UntilDone("/app/feedback"));
    // The wait ends when the request is logged as done; one more frame lets the form act on the
    // result.
    Frames(1);
    auto posts = server.RequestsTo("/app/feedback");
    ASSERT_EQ(posts.size(), 1u);
    engine::Platform& p = world.platform();
    EXPECT_EQ(posts[0].fields, (Fields{{"a", p.productName()},
                                       {"av", p.version()},
                                       {"e", ""},
                                       {"m", "Lovely game, more colours please"},
                                       {"dm", p.deviceModel()},
                                       {"dt", p.deviceType()},
                                       {"os", p.operatingSystem()}}));
    // The harness log shows the form as it went out.
    std::string sent = std::get<std::string>(*Events("http").back().Find("fields"));
    // Values are percent-encoded, a space as %20 and a comma as %2C. The comparison stops at the
    // device's own values.
    EXPECT_TRUE(sent.starts_with("a=" + p.productName() + "&av=" + p.version() + "&e=&m=Lovely%20game%2C%20more%20colours%20please&dm=")) << sent;
    EXPECT_EQ(Toasts(), std::vector<std::string>{"Thank you for your feedback"});
    EXPECT_EQ(std::get<double>(*Events("toast")[0].Find("duration")), 3.5);
    EXPECT_FALSE(form->isOpen());
    EXPECT_EQ(field("FeedbackInputField")->text(), "");
}

TEST_F(FeedbackTest, TheAddressIsCheckedBeforeTheMessageAndNothingIsPostedUntilBothAreRight) {
    struct Case {
        const char* email;
        const char* message;
        const char* toast;
        double duration;
        bool red;
    };
    // The first case is wrong in both fields and expects the toast about the address, which fixes
    // the order of the checks. The address may be left out, so the third case fails on the message
    // alone.
    for (Case c : {Case{"not an address", "", "E-mail address is not valid", 3.5, true},
                   Case{"a..b@example.com", "Hello", "E-mail address is not valid", 3.5, true},
                   Case{"", "", "Feedback is empty", 2.0, false},
                   Case{"john.doe@example.com", "", "Feedback is empty", 2.0, false}}) {
        SCOPED_TRACE(c.email);
        // Takes away the red left by the second case, as the third expects none. Clearing the
        // events makes toast 0 the one of this case.
        form->ClearFeedback();
        events.clear();
        Fill(c.email, c.message);
        send()->Click();
        ASSERT_EQ(Toasts(), std::vector<std::string>{c.toast});
        EXPECT_EQ(std::get<double>(*Events("toast")[0].Find("duration")), c.duration);
        EXPECT_EQ(red(), c.red);
        EXPECT_TRUE(send()->interactable);
        // Lets the toast go before the next case needs its own; the first two cases share one
        // text.
        Frames(240);
    }
    EXPECT_TRUE(server.RequestsTo("/app/feedback").empty());
}

TEST_F(FeedbackTest, PressingSendTwiceQuicklyPostsOnce) {
    Fill("a@b.co", "Twice");
    // Calls the operation itself, not the button's Click. The second call returns the same empty
    // result as the first, yet it must not lead to a post.
    EXPECT_EQ(Operations::Get().Call("FeedbackUI.Send", {}), "");
    EXPECT_EQ(Operations::Get().Call("FeedbackUI.Send", {}), "");
    ASSERT_TRUE(UntilDone("/app/feedback"));
    // A second post, had one been started, gets time to arrive before the count.
    Frames(5);
    EXPECT_EQ(server.RequestsTo("/app/feedback").size(), 1u);
}

TEST_F(FeedbackTest, AFailedPostSaysSoAndLeavesTheFormToSendAgain) {
    Config::Set(Config::ENDPOINT, ClosedAddress());
    Fill("a@b.co", "Are you there?");
    send()->Click();
    // A failed request counts as done too, so this does not wait for a success.
    ASSERT_TRUE(UntilDone("/app/feedback"));
    Frames(1);
    EXPECT_EQ(Toasts(), std::vector<std::string>{"Feedback failed to send, check internet connection"});
    EXPECT_TRUE(send()->interactable);
    EXPECT_TRUE(form->isOpen());
    // The message is still in its field, so the player can send again without retyping it.
    EXPECT_EQ(field("FeedbackInputField")->text(), "Are you there?");
}

TEST_F(FeedbackTest, ARefusedAddressStaysRedAfterCorrectionUntilASuccessfulSendEmptiesTheForm) {
    // A dot right before the at sign makes the address invalid.
    Fill("ab.@example.com", "Hi");
    send()->Click();
    ASSERT_TRUE(red());
    field("EmailInputField")->SetText("ab@example.com");
    // Editing the text does not check it again. The red goes when the form is emptied, which here
    // follows the finished post.
    EXPECT_TRUE(red());
    send()->Click();
    EXPECT_TRUE(red());  // still sending
    ASSERT_TRUE(UntilDone("/app/feedback"));
    Frames(1);
    EXPECT_EQ(server.RequestsTo("/app/feedback").at(0).Field("e"), "ab@example.com");
    EXPECT_EQ(emailColor(), engine::Color::Black());
    EXPECT_EQ(field("EmailInputField")->text(), "");
}

}  // namespace
}  // namespace quenlit::test
