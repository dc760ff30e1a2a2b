#include "engine/RichText.h"

#include <algorithm>
#include <cstddef>

namespace engine {

namespace {

// Sizes outside this range are either invisible or would ask the font code for
// absurd glyphs; a hostile <size=99999999> is clamped instead of obeyed.
constexpr float MIN_TAG_SIZE = 1.0f;
constexpr float MAX_TAG_SIZE = 500.0f;

// "<size=" N ">" with N digits and at most one '.', at least one digit, above zero.
// Returns the tag's length, or 0 when the text at `at` is not such a tag.
std::size_t MatchSizeTag(std::string_view s, std::size_t at, float& size) {
    constexpr std::string_view open = "<size=";
    if (s.compare(at, open.size(), open) != 0) return 0;
    std::size_t i = at + open.size();
    double value = 0, scale = 1;
    bool digits = false, dot = false;
    for (; i < s.size() && s[i] != '>'; ++i) {
        char c = s[i];
        if (c == '.' && !dot) {
            dot = true;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            // Accumulate without overflowing; anything past the clamp is the clamp.
            if (dot) {
                scale /= 10;
                value += (c - '0') * scale;
            } else if (value < 1e6) {
                value = value * 10 + (c - '0');
            }
        } else {
            return 0;
        }
    }
    if (i >= s.size() || !digits || value <= 0) return 0;
    size = static_cast<float>(std::clamp(value, double(MIN_TAG_SIZE), double(MAX_TAG_SIZE)));
    return i + 1 - at;
}

}  // namespace

std::vector<TextRun> ParseRichText(std::string_view text, float baseSize, bool baseBold, bool richText) {
    std::vector<TextRun> runs;
    // Bold nests as a count; sizes as a stack so </size> returns to the outer size.
    // A closing tag with nothing open is just characters.
    int boldDepth = 0;
    std::vector<float> sizes;
    auto bold = [&] { return baseBold || boldDepth > 0; };
    auto size = [&] { return sizes.empty() ? baseSize : sizes.back(); };

    // Every line gets at least one run, even an empty one, so blank lines keep their
    // height and the painter never has to guess where lines are.
    std::size_t line = 0;
    bool lineHasRun = false;
    auto append = [&](std::string_view chars) {
        if (chars.empty()) return;
        if (lineHasRun && runs.back().bold == bold() && runs.back().size == size()) {
            runs.back().text.append(chars);
            return;
        }
        runs.push_back({std::string(chars), bold(), size(), !lineHasRun && line > 0});
        lineHasRun = true;
    };
    auto newLine = [&] {
        if (!lineHasRun) runs.push_back({std::string(), bold(), size(), line > 0});
        ++line;
        lineHasRun = false;
    };

    std::size_t literalStart = 0;
    auto flush = [&](std::size_t end) { append(text.substr(literalStart, end - literalStart)); };

    std::size_t i = 0;
    while (i < text.size()) {
        char c = text[i];
        if (c == '\n') {
            flush(i);
            newLine();
            literalStart = ++i;
            continue;
        }
        if (c != '<' || !richText) {
            ++i;
            continue;
        }
        std::string_view rest = text.substr(i);
        std::size_t len = 0;
        float tagSize = 0;
        if (rest.starts_with("<b>")) {
            flush(i);
            ++boldDepth;
            len = 3;
        } else if (rest.starts_with("</b>") && boldDepth > 0) {
            flush(i);
            --boldDepth;
            len = 4;
        } else if (rest.starts_with("</size>") && !sizes.empty()) {
            flush(i);
            sizes.pop_back();
            len = 7;
        } else if ((len = MatchSizeTag(text, i, tagSize)) > 0) {
            flush(i);
            sizes.push_back(tagSize);
        }
        if (len == 0) {
            ++i;
            continue;
        }
        i += len;
        literalStart = i;
    }
    flush(text.size());
    // A text ending in '\n' ends with an empty line.
    if (line > 0 && !lineHasRun) runs.push_back({std::string(), bold(), size(), true});
    return runs;
}

std::string UntaggedText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '<') out += "\xE2\x81\xA0";
    }
    return out;
}

}  // namespace engine
