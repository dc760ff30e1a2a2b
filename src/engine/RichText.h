// Splits a text into runs of one style. Recognised tags: <b>...</b> and
// <size=N>...</size>; anything else is kept as characters. Newlines end lines.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct TextRun {
    std::string text;
    bool bold = false;
    float size = 0;      // font size in the text's own units
    bool newline = false;  // this run starts a new line
};

std::vector<TextRun> ParseRichText(std::string_view text, float baseSize, bool baseBold, bool richText);

// Someone else's text (a peer's or the service's name) set inside our own tags: a word
// joiner (invisible, U+2060) after every '<' keeps it from opening or closing tags.
std::string UntaggedText(std::string_view text);

}  // namespace engine
