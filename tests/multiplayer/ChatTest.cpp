/*
 * Puts two devices into one started match and checks how a chat line travels: from the on-screen
 * keyboard to the input line, out as a wire message, and on the other side into the conversation
 * text and the button's tint. Nothing links the two devices by itself, so a test either hands the
 * sent texts over with DeliverTo or feeds wire text in with Receive. Results are read from the
 * scene's own objects and from each device's event log. A mark taken in the log before an action
 * limits the counts to what that action caused.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Widgets.h"
#include "multiplayer/Chat.h"
#include "multiplayer/MatchDevice.h"
#include "scene/Operations.h"

namespace quenlit::test {
namespace {

using M = MultiplayerMessage;
using Role = Multiplayer::CommunicationRole;

constexpr const char* HOST = "AA:00:00:00:00:01";
constexpr const char* CLIENT = "BB:00:00:00:00:02";

// A started match with the chat shown and closed.
class MatchChatTest : public ::testing::Test {
protected:
    MatchChatTest() {
        Enter(host, Role::Server, HOST, "Ann", CLIENT, "Bob");
        Enter(client, Role::Client, CLIENT, "Bob", HOST, "Ann");
    }
    // Join has to come first, since it sets the role and creates the device's own participant, and
    // Connect then adds the peer to that match. StartMatch comes last and is what makes the Chat
    // object active.
    static void Enter(MatchDevice& d, Role role, const char* id, const char* name, const char* peer, const char* peerName) {
        d.Join(role, id, name);
        d.Connect(peer, peerName);
        d.Run([&] { d.mp().StartMatch(); });
    }
    static Chat& chat(MatchDevice& d) { return *d.world.Instance<Chat>(); }
    // An empty path means the chat's root object. It has its own branch so that the name looked up
    // does not end in a slash.
    static engine::GameObject* At(MatchDevice& d, const std::string& path) {
        return d.world.Find(path.empty() ? std::string("Scene/Canvas/Chat") : "Scene/Canvas/Chat/" + path);
    }
    static std::string Conversation(MatchDevice& d) { return At(d, "Panel/ScrollView/Viewport/Content")->GetComponent<engine::Text>()->text; }
    static float ContentHeight(MatchDevice& d) {
        const engine::RectTransform& rt = At(d, "Panel/ScrollView/Viewport/Content")->rectTransform();
        return rt.offsetMax->y - rt.offsetMin->y;
    }
    static std::string InputLine(MatchDevice& d) { return At(d, "Panel/Text")->GetComponent<engine::Text>()->text; }
    static engine::Color ButtonColor(MatchDevice& d) { return At(d, "ChatButton")->GetComponent<engine::Image>()->color; }
    // Takes the midpoint of the two corner offsets: offsets of (10, 20) and (30, 60) give (20,
    // 40). This can be compared directly with the positions Chat defines for its open and closed
    // button.
    static engine::Vec2 ButtonPosition(MatchDevice& d) {
        const engine::RectTransform& rt = At(d, "ChatButton")->rectTransform();
        return (rt.offsetMin + rt.offsetMax) * 0.5f;
    }
    // Runs harness operations on a device, as a script would.
    static void Call(MatchDevice& d, const std::string& op, const std::vector<std::string>& args = {}) {
        // An operation answers with an empty string when it succeeds, and otherwise the returned
        // text shows up in the failure. The assertion leaves only this lambda, so the calling test
        // carries on after a failed operation.
        d.Run([&] { ASSERT_EQ(Operations::Get().Call(op, args), "") << op; });
    }
    // A press and release in the middle of a control, through the real input path.
    static void Click(MatchDevice& d, const std::string& path) {
        engine::Vec2 p = At(d, path)->GetComponent<engine::Graphic>()->ScreenRect().Center();
        // Press and release fall into separate frames, so one step sees the button down before a
        // later one sees it up. Both set within one frame would leave no step with the button
        // held.
        d.Run([&] {
            d.world.input().MouseMove(p);
            d.world.input().MouseButton(0, true);
        });
        d.Frames(1);
        d.Run([&] { d.world.input().MouseButton(0, false); });
        d.Frames(1);
    }
    static std::size_t ChatAnalytics(MatchDevice& d, std::size_t since) {
        std::size_t n = 0;
        for (const auto& e : d.Events("analytics", since)) n += MatchDevice::Field(e, "name") == "Chat";
        return n;
    }

    MatchDevice host{"host"}, client{"client"};
};

TEST_F(MatchChatTest, ATypedLineGoesOutAsMyNameAndTextAndStartsTheConversationOnANewLine) {
    Click(host, "ChatButton");
    EXPECT_TRUE(chat(host).opened());
    EXPECT_EQ(ButtonPosition(host), Chat::OPEN_BUTTON_POSITION);
    Click(host, "Panel/Text");
    EXPECT_EQ(host.world.keyboard().text(), "");  // not the placeholder
    // Taken after the chat is open and the keyboard is up, so the counts below cover this one line
    // and not the clicks before it.
    std::size_t mark = host.Mark();
    host.Run([&] { host.world.input().TextInput("h"); });
    host.Frames(1);
    EXPECT_EQ(InputLine(host), "h");  // the line follows the keyboard while typing
    // Say joins its arguments with a space and adds them to what is already typed: "h" followed by
    // "i there" goes out as "hi there".
    Call(host, "Chat.Say", {"i", "there"});
    host.Frames(1);
    auto sent = host.Sent(M::TYPE_CHAT_MESSAGE, mark);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].Get("chm"), "[Ann]: hi there");
    // The line break stands before each line, not after it, so even the first line of an empty
    // conversation starts with one. The height still counts a single line.
    EXPECT_EQ(Conversation(host), "\n[Ann]: hi there");
    EXPECT_EQ(ContentHeight(host), Chat::LINE_HEIGHT);
    EXPECT_EQ(InputLine(host), Chat::PLACEHOLDER);
    EXPECT_EQ(ChatAnalytics(host, mark), 1u);
}

// Goes through three ways to end up without a message: sending while the placeholder is in the
// input line, finishing with no text, and closing the keyboard over typed text. The mark spans all
// three, so a message from any of them would fail the checks at the end.
TEST_F(MatchChatTest, APlaceholderOrEmptyOrCancelledLineSendsNothing) {
    Call(host, "Chat.SwitchVisibility");
    std::size_t mark = host.Mark();
    Call(host, "Chat.SendMessage");  // the input line shows the placeholder
    Call(host, "Chat.ShowTouchKeyboard");
    Call(host, "Chat.Say");  // done with nothing typed
    host.Frames(1);
    Call(host, "Chat.ShowTouchKeyboard");
    host.Run([&] { host.world.input().TextInput("never sent"); });
    host.Frames(1);
    // Close gives up the text, where Say finishes it. The frames that follow give the chat time to
    // react before the log is read.
    host.Run([&] { host.world.keyboard().Close(); });
    host.Frames(2);
    EXPECT_TRUE(host.Sent(M::TYPE_CHAT_MESSAGE, mark).empty());
    EXPECT_EQ(ChatAnalytics(host, mark), 0u);
    EXPECT_EQ(Conversation(host), "");
}

// The client gets its lines as wire text, so the host plays no part here. Opening the chat resets
// the tint to black, while the conversation keeps the line that caused it.
TEST_F(MatchChatTest, ALineReceivedWhileClosedTintsTheButtonUntilTheChatOpens) {
    EXPECT_EQ(ButtonColor(client), engine::Color::Black());
    EXPECT_EQ(ButtonPosition(client), Chat::CLOSED_BUTTON_POSITION);
    client.Receive(MatchDevice::Wire(M::TYPE_CHAT_MESSAGE, "<chm>[Ann]: hello</chm>"));
    EXPECT_EQ(ButtonColor(client), Chat::NEW_MESSAGE_COLOR);
    EXPECT_EQ(Conversation(client), "\n[Ann]: hello");
    Call(client, "Chat.SwitchVisibility");
    EXPECT_EQ(ButtonColor(client), engine::Color::Black());
    EXPECT_TRUE(chat(client).opened());
    // Open, a new line leaves the button as it is.
    client.Receive(MatchDevice::Wire(M::TYPE_CHAT_MESSAGE, "<chm>[Ann]: again</chm>"));
    EXPECT_EQ(ButtonColor(client), engine::Color::Black());
    EXPECT_EQ(Conversation(client), "\n[Ann]: hello\n[Ann]: again");
    EXPECT_EQ(ContentHeight(client), 2 * Chat::LINE_HEIGHT);
    Call(client, "Chat.SwitchVisibility");
    EXPECT_FALSE(chat(client).opened());
    EXPECT_EQ(ButtonPosition(client), Chat::CLOSED_BUTTON_POSITION);
}

TEST_F(MatchChatTest, MarkupInALineReachesThePeerAsPlainCharacters) {
    // The tags and the ampersand would clash with the tagged wire format if they went out raw.
    // Comparing the peer's text with the typed string shows that they survive both encoding and
    // parsing.
    const std::string typed = "<b>big</b> & <size=300>tiny";
    Call(host, "Chat.SwitchVisibility");
    Call(host, "Chat.ShowTouchKeyboard");
    std::size_t mark = host.Mark();
    Call(host, "Chat.Say", {typed});
    host.Frames(1);
    host.DeliverTo(client, mark);
    EXPECT_EQ(Conversation(client), "\n[Ann]: " + typed);
    EXPECT_FALSE(At(client, "Panel/ScrollView/Viewport/Content")->GetComponent<engine::Text>()->richText);
}

TEST_F(MatchChatTest, APeersLineIsShownOnOneLineAndCutWhenHuge) {
    client.Receive(MatchDevice::Wire(M::TYPE_CHAT_MESSAGE, "<chm>[Ann]: one\ntwo</chm>"));
    client.Receive(MatchDevice::Wire(M::TYPE_CHAT_MESSAGE, "<chm>" + std::string(20000, 'y') + "</chm>"));
    // The line break inside the first message becomes a space, and the 20000 characters of the
    // second are cut to the limit with an ellipsis added. Two messages therefore take up two line
    // heights, whatever they contained.
    std::string expected = "\n[Ann]: one two\n" + std::string(Chat::MAX_SHOWN_LINE_LENGTH, 'y') + "\u2026";
    EXPECT_EQ(Conversation(client), expected);
    EXPECT_EQ(ContentHeight(client), 2 * Chat::LINE_HEIGHT);
}

// Leaves with the panel open, the keyboard up and one line in the conversation, so that there is
// something to reset for each of the checks below.
TEST_F(MatchChatTest, LeavingTheMatchEmptiesAndHidesTheChat) {
    Call(host, "Chat.SwitchVisibility");
    Call(host, "Chat.ShowTouchKeyboard");
    host.Receive(MatchDevice::Wire(M::TYPE_CHAT_MESSAGE, "<chm>[Bob]: bye</chm>"));
    Call(host, "Multiplayer.LeaveMatch");
    EXPECT_EQ(Conversation(host), "");
    EXPECT_EQ(ContentHeight(host), 0);
    EXPECT_EQ(InputLine(host), Chat::PLACEHOLDER);
    EXPECT_FALSE(At(host, "")->activeSelf());
    EXPECT_FALSE(chat(host).opened());
    EXPECT_FALSE(host.world.keyboard().active());  // no keyboard left over the closed chat
}

TEST_F(MatchChatTest, WithoutAnOnScreenKeyboardTheInputLineOpensNothing) {
    // Switched off before the keyboard is asked for, as the request has to find it unsupported.
    host.world.keyboard().isSupported = false;
    Call(host, "Chat.SwitchVisibility");
    Call(host, "Chat.ShowTouchKeyboard");
    EXPECT_FALSE(host.world.keyboard().active());
}

}  // namespace
}  // namespace quenlit::test
