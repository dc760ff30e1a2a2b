/*
 * Writes a game as lines of text and reads it back, taking only text whose sides form a legal
 * game. Serialize appends the head, the move count, the moves and last the check line, because the
 * checksum covers the bytes already in the output. Parse works from the outside in: it splits the
 * lines, verifies the checksum, then reads the fields in the order AppendHead writes them, so the
 * two must change together. The moves are then played on a Board to test each one, and Replayed
 * plays them again without those tests.
 */
#include "core/GameRecord.h"

#include <charconv>
#include <cstdint>
#include <string_view>

#include "engine/ParseInt.h"
#include "engine/PercentEscape.h"

// The text, one field a line, in this order:
//
//   quenlit-game 1
//   size 3
//   type one-device            (or networked)
//   local 0
//   computer hard              (classic, hard, expert, or off)
//   opening 0 2 1              (the computer started, its corner, the first side still to come)
//   player 0 0 0.7921569 1 1 You
//   player 1 1 0.2431373 0.2431373 1 AI
//   hints 1
//   moves 24
//   12 0                       (side id, player; one line per side)
//   ...
//   check 5d2c01ab             (FNV-1a of every byte above this line)
//
// A name is written as bytes with %XX for '%', spaces, control bytes and DEL, so it stays
// one word and comes back unchanged.

namespace quenlit {

namespace {

constexpr std::string_view kHeader = "quenlit-game 1";
// The header without its version, so a record of another version can be told from a text that is
// no record at all.
constexpr std::string_view kHeaderName = "quenlit-game ";
// Far more than any name the game shows; longer is not a record of ours.
constexpr std::size_t kMaxNameBytes = 256;

// With no precision given, to_chars writes the shortest digits that read back as the same float,
// whatever the locale: 1.0f becomes "1".
std::string Number(float f) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, f);
    return std::string(buf, res.ptr);
}

// The whole word must be used up, so "0.5x" fails. The range test also turns away "inf" and "nan",
// since NaN fails both comparisons. A false return may still have written to out.
bool ParseFloat(std::string_view text, float& out) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && ptr == end && out >= 0 && out <= 1;
}

// Bytes from 0x80 up stay as they are, which leaves UTF-8 readable. An empty name gives an empty
// last word, and Words still counts it when the line is read.
std::string EscapeName(std::string_view name) {
    return engine::PercentEscaped(name, [](unsigned char c, std::size_t) { return c <= 0x20 || c == 0x7F || c == '%'; });
}

// Undoes EscapeName and refuses raw bytes that it would have escaped. A '%' needs two characters
// after it: "%41" gives 'A', while "%4" is refused. The length limit applies to the decoded name,
// not to its longer escaped form.
std::optional<std::string> UnescapeName(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c <= 0x20 || c == 0x7F) return std::nullopt;
        if (c != '%') {
            out += static_cast<char>(c);
            continue;
        }
        // Two hex digits, nothing else (no sign).
        std::optional<unsigned> v = i + 2 < text.size() ? engine::ParseInt<unsigned>(text.substr(i + 1, 2), 16) : std::nullopt;
        if (!v) return std::nullopt;
        out += static_cast<char>(*v);
        i += 2;
    }
    if (out.size() > kMaxNameBytes) return std::nullopt;
    return out;
}

// The words of a line, split at single spaces.
std::vector<std::string_view> Words(std::string_view line) {
    // Two spaces in a row give an empty word, so "a  b" has three and fails a count of two. The
    // words are views into the line and hold no text of their own.
    std::vector<std::string_view> out;
    while (true) {
        std::size_t sp = line.find(' ');
        out.push_back(line.substr(0, sp));
        if (sp == std::string_view::npos) return out;
        line.remove_prefix(sp + 1);
    }
}

}  // namespace

// Passing an earlier result as state continues the sum, so a text can be summed in pieces with the
// same outcome as in one go.
std::uint32_t GameRecord::Checksum(std::string_view text, std::uint32_t state) {
    for (unsigned char c : text) state = (state ^ c) * CHECKSUM_PRIME;
    return state;
}

void GameRecord::AppendHead(std::string& out) const {
    // One line of words, each appended in place.
    auto line = [&out](std::initializer_list<std::string_view> words) {
        bool first = true;
        for (std::string_view w : words) {
            if (!first) out += ' ';
            out += w;
            first = false;
        }
        out += '\n';
    };
    // The strings made here live until the end of the statement that calls line, which is long
    // enough for the views in its list.
    auto num = [](auto v) { return std::to_string(v); };
    line({kHeader});
    line({"size", num(size)});
    line({"type", networked ? "networked" : "one-device"});
    line({"local", num(local)});
    // The level is written only when the computer plays, so with "off" it is not carried over to
    // the record read back.
    line({"computer", ai ? OpponentLevelName(level) : "off"});
    line({"opening", aiStarts ? "1" : "0", num(aiStartSide), firstMove ? "1" : "0"});
    for (std::size_t p = 0; p < 2; ++p) {
        const engine::Color& c = colors[p];
        line({"player", num(p), Number(c.r), Number(c.g), Number(c.b), Number(c.a), EscapeName(names[p])});
    }
    line({"hints", num(hints)});
}

void GameRecord::AppendMoveCount(std::string& out, std::size_t count) {
    char buf[32] = "moves ";
    // The digits start after the six bytes of "moves ", and the end passed to to_chars keeps one
    // byte free for the newline.
    char* end = std::to_chars(buf + 6, buf + sizeof buf - 1, count).ptr;
    *end++ = '\n';
    out.append(buf, end);
}

void GameRecord::AppendMove(std::string& out, const Move& m) {
    // Most of the text: written without any temporary.
    char buf[32];
    // An int takes at most 11 characters with its sign, so two numbers, a space and a newline fit
    // the buffer.
    char* end = std::to_chars(buf, buf + 12, m.side).ptr;
    *end++ = ' ';
    end = std::to_chars(end, end + 12, m.player).ptr;
    *end++ = '\n';
    out.append(buf, end);
}

void GameRecord::AppendCheck(std::string& out, std::uint32_t checksum) {
    static constexpr char kHex[] = "0123456789abcdef";
    char buf[16] = "check ";
    // Highest four bits first, with leading zeros kept, because Parse wants exactly eight digits.
    // For 5d2c01ab the first shift is 28 and gives '5', the next is 24 and gives 'd'.
    for (int i = 0; i < 8; ++i) buf[6 + i] = kHex[(checksum >> (28 - 4 * i)) & 0xFu];
    buf[14] = '\n';
    out.append(buf, 15);
}

std::string GameRecord::Serialize() const {
    std::string out;
    // An escaped byte grows to three characters, hence three times the names. A move line such as
    // "12 0" takes five bytes with its newline, so eight leaves room.
    out.reserve(256 + 3 * (names[0].size() + names[1].size()) + 8 * moves.size());
    AppendHead(out);
    AppendMoveCount(out, moves.size());
    for (const Move& m : moves) AppendMove(out, m);
    AppendCheck(out, Checksum(out));
    return out;
}

std::optional<GameRecord> GameRecord::Parse(const std::string& text, std::string& error) {
    auto fail = [&error](std::size_t line, const std::string& why) -> std::optional<GameRecord> {
        error = line ? "line " + std::to_string(line) + ": " + why : why;
        return std::nullopt;
    };
    if (text.empty()) return fail(0, "the file is empty");
    std::vector<std::string_view> lines;
    std::string_view rest(text);
    // Every line must end in a newline, the last one included, so a text cut off inside a line is
    // caught here. The lines are views into text.
    while (!rest.empty()) {
        std::size_t nl = rest.find('\n');
        if (nl == std::string_view::npos) return fail(0, "truncated: the last line is incomplete");
        lines.push_back(rest.substr(0, nl));
        rest.remove_prefix(nl + 1);
    }
    if (lines[0] != kHeader) {
        if (lines[0].substr(0, kHeaderName.size()) == kHeaderName) return fail(1, "format version " + std::string(lines[0].substr(kHeaderName.size(), 10)) + " is not one this game reads");
        return fail(1, "not a game record: the first line is not \"" + std::string(kHeader) + "\"");
    }
    // Checked first, so a damaged file is named as such rather than by whatever it broke.
    const std::string_view last = lines.back();
    if (last.substr(0, 6) != "check ") return fail(0, "truncated: the check line is missing");
    // The body is all that precedes the check line; the 1 is that line's own newline.
    const std::size_t bodyBytes = text.size() - last.size() - 1;
    // Fourteen is "check " plus eight digits; a shorter number is refused even if it would parse.
    std::optional<std::uint32_t> check = last.size() == 14 ? engine::ParseInt<std::uint32_t>(last.substr(6), 16) : std::nullopt;
    if (!check) return fail(lines.size(), "the check line holds no checksum");
    if (*check != Checksum(std::string_view(text).substr(0, bodyBytes))) return fail(0, "damaged: the checksum does not match the contents");

    GameRecord r;
    std::size_t n = 1;
    // The next line, which must start with `key` and have `count` words after it.
    auto field = [&](std::string_view key, std::size_t count, std::vector<std::string_view>& words) -> bool {
        // The last line is the check line, already dealt with, so it is never taken for a field.
        // On failure n stays where it is.
        if (n + 1 >= lines.size()) return false;
        words = Words(lines[n]);
        if (words.size() != count + 1 || words[0] != key) return false;
        ++n;
        return true;
    };
    std::vector<std::string_view> w;
    auto expected = [&](std::string_view what) { return fail(n + 1, "expected " + std::string(what)); };
    // The order of the tests matters here and below: w[1] exists only once field has confirmed the
    // word count, and the value is dereferenced only after its range has been tested.
    if (!field("size", 1, w) || !engine::ParseInt<int>(w[1], 2, Board::kMaxSize)) return expected("\"size N\", N from 2 to 15");
    r.size = *engine::ParseInt<int>(w[1]);
    if (!field("type", 1, w) || (w[1] != "one-device" && w[1] != "networked")) return expected("\"type one-device\" or \"type networked\"");
    r.networked = w[1] == "networked";
    if (!field("local", 1, w) || !engine::ParseInt<int>(w[1], 0, 1)) return expected("\"local 0\" or \"local 1\"");
    r.local = *engine::ParseInt<int>(w[1]);
    if (!field("computer", 1, w)) return expected("\"computer LEVEL\" or \"computer off\"");
    if (w[1] != "off") {
        std::optional<OpponentLevel> level = ParseOpponentLevel(w[1]);
        if (!level) return expected("a computer level: classic, hard, expert or off");
        r.ai = true;
        r.level = *level;
    }
    if (!field("opening", 3, w) || !engine::ParseInt<int>(w[1], 0, 1) || !engine::ParseInt<int>(w[2], 0, 3) || !engine::ParseInt<int>(w[3], 0, 1))
        return expected("\"opening S C F\": 0 or 1, a corner 0 to 3, 0 or 1");
    r.aiStarts = w[1] == "1";
    r.aiStartSide = *engine::ParseInt<int>(w[2]);
    r.firstMove = w[3] == "1";
    for (std::size_t p = 0; p < 2; ++p) {
        // The number must match the loop, so player 0 has to come before player 1.
        if (!field("player", 6, w) || w[1] != std::to_string(p)) return expected("\"player " + std::to_string(p) + " R G B A NAME\"");
        engine::Color& c = r.colors[p];
        if (!ParseFloat(w[2], c.r) || !ParseFloat(w[3], c.g) || !ParseFloat(w[4], c.b) || !ParseFloat(w[5], c.a))
            return expected("colour channels from 0 to 1");
        std::optional<std::string> name = UnescapeName(w[6]);
        if (!name) return expected("a name of printable text");
        r.names[p] = std::move(*name);
    }
    if (!field("hints", 1, w) || !engine::ParseInt<int>(w[1], 0, Board::kMaxSides)) return expected("\"hints N\"");
    r.hints = *engine::ParseInt<int>(w[1]);
    // This bound is for the largest board. On a smaller one, the tests for drawn sides and a
    // finished board stop a count that is too high.
    if (!field("moves", 1, w) || !engine::ParseInt<int>(w[1], 0, Board::kMaxSides)) return expected("\"moves N\"");
    const int count = *engine::ParseInt<int>(w[1]);
    // Every side is played on a board as it goes, so only a game the rules allow is read.
    Board board(r.size, r.size);
    // The computer is player 1, so it has the first turn when it started.
    board.turn = r.aiStarts ? 1 : 0;
    for (int i = 0; i < count; ++i) {
        if (n + 1 >= lines.size()) return fail(n + 1, "the record ends after " + std::to_string(i) + " of its " + std::to_string(count) + " sides");
        w = Words(lines[n]);
        std::optional<int> side = w.size() == 2 ? engine::ParseInt<int>(w[0], 0, board.sideCount() - 1) : std::nullopt;
        std::optional<int> player = w.size() == 2 ? engine::ParseInt<int>(w[1], 0, 1) : std::nullopt;
        if (!side || !player) return expected("\"SIDE PLAYER\", a side of this board and 0 or 1");
        if (board.finished) return fail(n + 1, "a side after the last box was taken");
        if (board.drawn(*side)) return fail(n + 1, "side " + std::to_string(*side) + " was already drawn");
        // The player follows from the moves before, so the written one serves as a cross-check.
        // The side must be applied after these tests, as the next line is judged by the board it
        // leaves.
        if (*player != board.turn) return fail(n + 1, "side " + std::to_string(*side) + " is given to player " + std::to_string(*player) + " on player " + std::to_string(board.turn) + "'s turn");
        board.ApplySide(*side);
        r.moves.push_back({*side, *player});
        ++n;
    }
    // By now n should stand on the check line. With two sides there are 13 lines: ten up to
    // "moves", two sides and the check, so n is 12. An unfinished game passes, since the board
    // need not be full.
    if (n + 1 != lines.size()) return fail(n + 1, "more lines than the record's sides");
    return r;
}

// The stored players are not consulted: whose turn it is comes from the board, starting with
// aiStarts. The result matches the record only if its moves are legal in that order, as Parse
// makes sure.
Board GameRecord::Replayed() const {
    Board board(size, size);
    board.turn = aiStarts ? 1 : 0;
    for (const Move& m : moves) board.ApplySide(m.side);
    return board;
}

}  // namespace quenlit
