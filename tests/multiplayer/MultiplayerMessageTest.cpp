/*
 * Checks the wire text of multiplayer messages in both directions: ordered pairs of key and value
 * become a small XML text through Build and come back through Parse. The tests go from exact bytes
 * and the text of numbers and booleans to round trips through both calls, then to foreign text
 * that Parse takes or refuses. Parse returns an empty string on success and an error code
 * otherwise, and fills the message object handed to it.
 */
#include <gtest/gtest.h>

#include <string>

#include "multiplayer/MultiplayerMessage.h"

namespace quenlit {
namespace {

using M = MultiplayerMessage;

TEST(MultiplayerMessageTest, BuildsWireTextByteForByte) {
    struct Case {
        MessagePairs pairs;
        std::string wire;
    };
    // Pairs are written in the order they have in the vector. Header puts the id before the type
    // while Confirmation puts the type first, and both orders are fixed by the expected text
    // below. An empty last argument leaves the _mf element out, and a header that is not reliable
    // carries no id.
    MessagePairs clientSide = M::Header(M::TYPE_SIDE_CLICKED, true, 7, "AA:BB:CC:DD:EE:FF");
    clientSide.emplace_back(M::SIDE_CLICKED_ID, "12");
    MessagePairs peerSide = M::Header(M::TYPE_SIDE_CLICKED, true, 1, "");
    peerSide.emplace_back(M::SIDE_CLICKED_ID, "0");
    MessagePairs emptyChat = M::Header(M::TYPE_CHAT_MESSAGE, true, 3, "");
    emptyChat.emplace_back(M::CHAT_MESSAGE, "");
    // Of these characters only &, < and > are escaped. Quotes, the tab and the line break go out
    // as they are.
    MessagePairs escaped = {{M::CHAT_MESSAGE, "a&b<c>d\"e'f\tg\r\nh"}};
    MessagePairs board = M::Header(M::TYPE_BOARD_SIZE_CHANGE_ACCEPTED, true, 0, "");
    board.emplace_back(M::BOARD_SIZE_PREVENT_FURTHER_CHANGES, M::FormatBool(true));
    const Case cases[] = {
        {clientSide, "<m><_i>7</_i><_t>34</_t><_mf>AA:BB:CC:DD:EE:FF</_mf><sdi>12</sdi></m>"},
        {peerSide, "<m><_i>1</_i><_t>34</_t><sdi>0</sdi></m>"},
        {M::Header(M::TYPE_PING_MESSAGE, false, 0, ""), "<m><_t>3</_t></m>"},
        {emptyChat, "<m><_i>3</_i><_t>16</_t><chm></chm></m>"},
        {M::Confirmation(42, "11:22:33:44:55:66"), "<m><_t>0</_t><_i>42</_i><_mt>11:22:33:44:55:66</_mt></m>"},
        {escaped, "<m><chm>a&amp;b&lt;c&gt;d\"e'f\tg\r\nh</chm></m>"},
        {board, "<m><_i>0</_i><_t>32</_t><bspfch>True</bspfch></m>"},
        {{}, "<m></m>"},
    };
    for (const Case& c : cases) EXPECT_EQ(M::Build(c.pairs), c.wire);
}

TEST(MultiplayerMessageTest, FormatsNumbersAndBooleans) {
    EXPECT_EQ(M::FormatInt(0), "0");
    EXPECT_EQ(M::FormatInt(-17), "-17");
    // FormatInt takes values beyond the range of int, while ParseInt stops at 2147483647, so not
    // every number that can be written can be read back.
    EXPECT_EQ(M::FormatInt(4294967295LL), "4294967295");
    EXPECT_EQ(M::FormatBool(false), "False");
    EXPECT_EQ(M::ParseBool("tRuE"), true);
    EXPECT_EQ(M::ParseBool("FALSE"), false);
    // Nullopt keeps unreadable text apart from a real False. Letter case is ignored, but a digit
    // or an empty text is no boolean.
    EXPECT_EQ(M::ParseBool("1"), std::nullopt);
    EXPECT_EQ(M::ParseBool(""), std::nullopt);
    // The whole text has to be one plain decimal int: blanks, a plus sign, a fraction and trailing
    // letters are refused, and so is a value one step outside the range at either end.
    for (const char* bad : {"", " 1", "1 ", "+1", "0x10", "1.5", "2147483648", "-2147483649", "--1", "12a"})
        EXPECT_EQ(M::ParseInt(bad), std::nullopt) << bad;
    // Written as a subtraction because 2147483648 does not fit an int, so a minus sign before it
    // would give a wider type.
    EXPECT_EQ(M::ParseInt("-2147483648"), -2147483647 - 1);
    EXPECT_EQ(M::ParseInt("2147483647"), 2147483647);
}

TEST(MultiplayerMessageTest, AwkwardValuesRoundTripUnchanged) {
    // XML readers tend to alter values like these: blank text gets dropped, a carriage return
    // becomes a line feed, and &amp; turns into & unless its own & was escaped. Build cannot send
    // the control byte 0x1C raw, because Parse refuses it in that form in the last test.
    const std::string values[] = {
        "", "   ", " lead", "trail ", "&<>", "&amp;", "\"quoted\" 'apos'", "a\r\nb\rc\nd",
        "\t", "\r", "a\x01\x1cz", "Zoë 名前 🎲", "]]>", "<b>Ann</b>: hi",
    };
    for (const std::string& v : values) {
        MessagePairs pairs = M::Header(M::TYPE_CHAT_MESSAGE, true, 9, "");
        pairs.emplace_back(M::CHAT_MESSAGE, v);
        MultiplayerMessage msg;
        ASSERT_EQ(M::Parse(M::Build(pairs), true, msg), "") << v;
        EXPECT_EQ(msg.Get(M::CHAT_MESSAGE), v);
        // The pairs include the header's id and type, so this also proves that nothing was added,
        // lost or reordered.
        EXPECT_EQ(msg.pairs(), pairs);
        EXPECT_EQ(msg.type(), M::TYPE_CHAT_MESSAGE);
        EXPECT_EQ(msg.id(), 9);
    }
}

TEST(MultiplayerMessageTest, ParsesRepeatedKeysInDocumentOrder) {
    MessagePairs pairs = M::Header(M::TYPE_PARTICIPANTS_INFO, true, 0, "");
    for (const char* id : {"A", "B"}) {
        pairs.emplace_back(M::PARTICIPANT_ID, id);
        pairs.emplace_back(M::PARTICIPANT_NAME, std::string("name ") + id);
        pairs.emplace_back(M::PARTICIPANT_LAST_MESSAGE_ID, "5");
    }
    pairs.emplace_back(M::MESSAGE_TO, "C");
    pairs.emplace_back(M::MESSAGE_TO, "C");
    MultiplayerMessage msg;
    ASSERT_EQ(M::Parse(M::Build(pairs), true, msg), "");
    // The order of the document is kept per key, which lets a reader match the second id with the
    // second name.
    EXPECT_EQ(msg.GetAll(M::PARTICIPANT_ID), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(msg.GetAll(M::PARTICIPANT_NAME), (std::vector<std::string>{"name A", "name B"}));
    EXPECT_EQ(msg.Get(M::MESSAGE_TO), "C");
    // An absent key gives nullopt, unlike a key with an empty value, which the round trips above
    // read back as an empty string.
    EXPECT_EQ(msg.Get("missing"), std::nullopt);
}

TEST(MultiplayerMessageTest, AcceptsWellFormedTextNotWrittenByUs) {
    struct Case {
        const char* text;
        bool reliable;
        int type, id;
    };
    // In the third text &#52; stands for the character 4, so the type reads as 34 only if
    // references are resolved before the number is parsed.
    const Case cases[] = {
        {"<m><_t>3</_t></m>", false, 3, 0},             // no id needed when not reliable
        {"  <m><_i>5</_i><_t>34</_t></m>\n", true, 34, 5},  // whitespace around the root
        {"<m><_i>1</_i><_t>3&#52;</_t></m>", true, 34, 1},  // character reference
        {"<m><_t>99</_t><_i>2</_i></m>", true, 99, 2},      // unknown code is for the handlers
        {"<m><_i>1</_i><_t>34</_t><_t>x</_t></m>", true, 34, 1},  // first element wins
    };
    for (const Case& c : cases) {
        MultiplayerMessage msg;
        ASSERT_EQ(M::Parse(c.text, c.reliable, msg), "") << c.text;
        EXPECT_EQ(msg.type(), c.type) << c.text;
        EXPECT_EQ(msg.id(), c.id) << c.text;
    }
}

TEST(MultiplayerMessageTest, RefusesMalformedTextWithItsCode) {
    const std::string load = M::ERROR_LOAD_XML;
    struct Case {
        std::string text;
        std::string code;  // a code ending in '-' is a prefix
    };
    // The text with a zero byte is joined from std::string parts because a plain literal would end
    // at that byte. The text padded with MAX_MESSAGE_BYTES spaces is well formed and fails on size
    // alone. A type of -1 is a readable number but gets its own code, while the unknown 99 was
    // accepted above.
    const Case cases[] = {
        {"", M::ERROR_ROOT_NULL},
        {"   ", M::ERROR_ROOT_NULL},
        {"not xml at all", load},
        {"<m><_t>1</_t>", load},
        {"<m><_t>1</m>", load},
        {"<m><_t>1</_t></m>junk", load},
        {"junk<m><_t>1</_t></m>", load},
        {"<m></m><n/>", load},
        {"<m><_t>1</_t></m><![CDATA[x]]>", load},
        {"<m><_t>&bogus;</_t></m>", load},
        {"<m><_t>1 & 2</_t></m>", load},
        {"<m><_t>&#0;</_t></m>", load},
        {"<m><_t>1</_t><chm>a\x1c</chm></m>", load},
        {std::string("<m><_t>1</_t><chm>a") + '\0' + "</chm></m>", load},
        {"<m><_t>&#xD800;</_t></m>", load},
        {"<m><_t>&#99999999999;</_t></m>", load},
        {"<m><_t><x>1</x></_t></m>", load},
        {"<m><_t>1</_t></m>" + std::string(M::MAX_MESSAGE_BYTES, ' '), load},
        {"<m><_i>1</_i></m>", M::ERROR_TYPE_PARSE},
        {"<m><_i>1</_i><_t></_t></m>", M::ERROR_TYPE_PARSE},
        {"<m><_i>1</_i><_t>abc</_t></m>", M::ERROR_TYPE_PARSE},
        {"<m><_i>1</_i><_t> 34</_t></m>", M::ERROR_TYPE_PARSE},
        {"<m><_i>1</_i><_t>2147483648</_t></m>", M::ERROR_TYPE_PARSE},
        {"<m><_i>1</_i><_t>-1</_t></m>", M::ERROR_TYPE_NOT_DEFINED},
        {"<m><_t>34</_t></m>", M::ERROR_ID_PARSE},
        {"<m><_i>x</_i><_t>34</_t></m>", M::ERROR_ID_PARSE},
        {"<m><_i>99999999999</_i><_t>34</_t></m>", M::ERROR_ID_PARSE},
    };
    for (const Case& c : cases) {
        MultiplayerMessage msg;
        std::string got = M::Parse(c.text, true, msg);
        // Searching backwards from position 0 can match only at the start, so this tests a prefix.
        // The size check then makes sure that a description follows it.
        if (c.code.back() == '-') {
            EXPECT_EQ(got.rfind(c.code, 0), 0u) << c.text.substr(0, 60) << " gave " << got;
            EXPECT_GT(got.size(), c.code.size()) << "no description for " << c.text.substr(0, 60);
        } else {
            EXPECT_EQ(got, c.code) << c.text.substr(0, 60);
        }
    }
}

}  // namespace
}  // namespace quenlit
