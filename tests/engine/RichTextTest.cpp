/*
 * Feeds short strings through ParseRichText and compares the resulting runs with a compact text
 * form of them. The table rows share one parameterized test body, which passes each row's text and
 * rich-text switch to the parser and then lets Describe render what comes back. Two separate tests
 * cover a bold base style and very deep nesting. The rows also pin the fallback rule: a tag the
 * parser does not accept stays in the text as ordinary characters.
 */
#include "engine/RichText.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace engine {
namespace {

// Runs as short readable strings, so a failure shows the whole split at a glance:
// [Hi] is plain at the base size, [Hi]b38 bold at 38, a leading '/' starts a new line.
std::vector<std::string> Describe(const std::vector<TextRun>& runs, float baseSize = 40) {
    std::vector<std::string> out;
    for (const TextRun& r : runs) {
        std::ostringstream s;
        s << (r.newline ? "/" : "") << '[' << r.text << ']' << (r.bold ? "b" : "");
        // The size is left out when it equals baseSize, so a caller must pass the base size it
        // gave the parser. With base 40, a run at 38 ends in 38 and a run at 40 has no suffix.
        if (r.size != baseSize) s << r.size;
        out.push_back(s.str());
    }
    return out;
}

struct Case {
    // Printed on failure, because the generated test names carry just an index.
    const char* what;
    std::string text;
    bool richText;
    std::vector<std::string> expected;
};

class RichTextCases : public ::testing::TestWithParam<Case> {};

TEST_P(RichTextCases, SplitsIntoStyledRuns) {
    const Case& c = GetParam();
    // Base size 40 matches Describe's default and base bold is off, so a "b" or a number in an
    // expected string comes from a tag.
    EXPECT_EQ(Describe(ParseRichText(c.text, 40, false, c.richText)), c.expected) << c.what;
}

// Runs are split by resulting style, not by tag: in the last row <size=40> equals the base, so a,
// b and c join into one run. In the crossed row </b> ends bold although size was opened later,
// leaving y at 20, and </size> then returns z to 40.
INSTANTIATE_TEST_SUITE_P(
    Tags, RichTextCases,
    ::testing::Values(
        Case{"plain text is one run", "Hello", true, {"[Hello]"}},
        Case{"empty text has no runs", "", true, {}},
        Case{"list title as the screens write it", "<b>Paired devices</b> <size=38>(3)</size>", true,
             {"[Paired devices]b", "[ ]", "[(3)]38"}},
        Case{"size inside bold keeps bold", "<b>a<size=20>b</size>c</b>", true, {"[a]b", "[b]b20", "[c]b"}},
        Case{"sizes nest and unwind", "<size=20>a<size=30>b</size>c</size>d", true,
             {"[a]20", "[b]30", "[c]20", "[d]"}},
        Case{"crossed tags close what each names", "<b><size=20>x</b>y</size>z", true,
             {"[x]b20", "[y]20", "[z]"}},
        Case{"fractional size", "<size=38.5>x</size>", true, {"[x]38.5"}},
        Case{"empty bold leaves no run", "Invitation received from <b></b>", true, {"[Invitation received from ]"}},
        Case{"unclosed bold runs to the end", "<b>to the end", true, {"[to the end]b"}},
        Case{"same style on both sides of empty tags merges", "a<b></b>b<size=40>c</size>", true, {"[abc]"}}),
    [](const ::testing::TestParamInfo<Case>& test) { return "Case" + std::to_string(test.index); });

// A rejected opening tag opens nothing, so its closing tag is text as well. Zero and negative
// sizes are rejected, while accepted ones are held to 1 through 500: 0.01 becomes 1.
INSTANTIATE_TEST_SUITE_P(
    Malformed, RichTextCases,
    ::testing::Values(
        Case{"unknown tag", "<i>x</i>", true, {"[<i>x</i>]"}},
        Case{"tags are lower case", "<B>x</B>", true, {"[<B>x</B>]"}},
        Case{"size not a number", "<size=abc>x</size>", true, {"[<size=abc>x</size>]"}},
        Case{"size zero", "<size=0>x", true, {"[<size=0>x]"}},
        Case{"negative size", "<size=-5>x", true, {"[<size=-5>x]"}},
        Case{"empty size", "<size=>x", true, {"[<size=>x]"}},
        Case{"two dots", "<size=1.5.2>x", true, {"[<size=1.5.2>x]"}},
        Case{"unterminated tag", "a<size=12", true, {"[a<size=12]"}},
        Case{"space inside tag", "<size= 12>x", true, {"[<size= 12>x]"}},
        Case{"close with nothing open", "a</b>b</size>", true, {"[a</b>b</size>]"}},
        Case{"lone brackets", "a < b > c <", true, {"[a < b > c <]"}},
        Case{"huge size is clamped", "<size=99999999999999999999>x</size>", true, {"[x]500"}},
        Case{"tiny size is clamped", "<size=0.01>x</size>", true, {"[x]1"}}),
    [](const ::testing::TestParamInfo<Case>& test) { return "Case" + std::to_string(test.index); });

// A break is stored on the run that starts the new line, so an empty line needs an empty run to
// carry it: "a\n\nb" gives three runs for three lines.
INSTANTIATE_TEST_SUITE_P(
    Lines, RichTextCases,
    ::testing::Values(
        Case{"newline starts a run", "a\nb", true, {"[a]", "/[b]"}},
        Case{"blank line is kept", "a\n\nb", true, {"[a]", "/[]", "/[b]"}},
        Case{"leading newline keeps an empty first line", "\nb", true, {"[]", "/[b]"}},
        Case{"trailing newline adds an empty last line", "a\n", true, {"[a]", "/[]"}},
        Case{"style carries over the break", "<b>a\nb</b>", true, {"[a]b", "/[b]b"}},
        Case{"blank line has the size in force", "<size=20>a\n\nb</size>", true,
             {"[a]20", "/[]20", "/[b]20"}},
        Case{"a two-line dialog text", "Board <b>5x5</b>\nWaiting", true,
             {"[Board ]", "[5x5]b", "/[Waiting]"}}),
    [](const ::testing::TestParamInfo<Case>& test) { return "Case" + std::to_string(test.index); });

// A peer's name or chat is shown with rich text off: tags are characters, lines still break.
INSTANTIATE_TEST_SUITE_P(
    RichTextOff, RichTextCases,
    ::testing::Values(Case{"tags are characters", "<b>x</b><size=500>y", false, {"[<b>x</b><size=500>y]"}},
                      Case{"lines still break", "<b>a\nb</b>", false, {"[<b>a]", "/[b</b>]"}}),
    [](const ::testing::TestParamInfo<Case>& test) { return "Case" + std::to_string(test.index); });

// The base style does not count as an open tag, so </b> finds nothing to close. The sized run
// still inherits bold.
TEST(RichText, BaseStyleAppliesAndCannotBeClosed) {
    // A bold Text stays bold: a stray </b> in it is text, not an end to the base style.
    EXPECT_EQ(Describe(ParseRichText("a</b><size=10>b</size>", 24, true, true), 24),
              (std::vector<std::string>{"[a</b>]b", "[b]b10"}));
}

TEST(RichText, DeepNestingStaysLinear) {
    // Hostile input: a hundred thousand open tags must neither recurse nor go quadratic.
    const int depth = 100000;
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<size=10><b>";
    text += "x";
    // Closes mirror the opening order, so y returns to the plain base style only if every level
    // was unwound.
    for (int i = 0; i < depth; ++i) text += "</b></size>";
    text += "y";
    EXPECT_EQ(Describe(ParseRichText(text, 40, false, true)), (std::vector<std::string>{"[x]b10", "[y]"}));
}

}  // namespace
}  // namespace engine
