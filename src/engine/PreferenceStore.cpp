#include "engine/PreferenceStore.h"

#include <cerrno>
#include <chrono>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <vector>

#include "engine/FileStore.h"
#include "engine/ParseInt.h"
#include "engine/PercentEscape.h"

// The file, one entry a line, sorted by key:
//
//   quenlit-prefs 1
//   i singleplayer_board_size=5
//   f singleplayer_player_1_color_g=0.7921569
//   s multiplayer_my_participant_name=Player
//   end 3
//
// Keys and strings are written as bytes, with %XX for '%', control bytes and DEL, '=' in
// keys, and a space at either end of a text (invisible in an editor). Everything else,
// UTF-8 included, is written as is, so any byte string comes back unchanged. Floats use
// the shortest text that reads back as the same float. The "end" line counts the entries:
// a file cut short anywhere, even at a line break, is caught.

namespace engine {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kHeader = "quenlit-prefs 1";
constexpr std::string_view kHeaderName = "quenlit-prefs ";
constexpr std::string_view kEnd = "end ";

std::string ErrnoText(int err) { return std::error_code(err, std::generic_category()).message(); }

bool NeedsEscape(unsigned char c, bool isKey) {
    return c < 0x20 || c == 0x7F || c == '%' || (isKey && c == '=');
}

void AppendEscaped(std::string& out, std::string_view text, bool isKey) {
    AppendPercentEscaped(out, text, [&](unsigned char c, std::size_t i) {
        bool edgeSpace = c == ' ' && (i == 0 || i + 1 == text.size());
        return NeedsEscape(c, isKey) || edgeSpace;
    });
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Undoes AppendEscaped; nullopt for a bad escape or a byte that should have been escaped.
std::optional<std::string> Unescape(std::string_view text, bool isKey) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '%') {
            if (i + 2 >= text.size()) return std::nullopt;
            int hi = HexDigit(text[i + 1]);
            int lo = HexDigit(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else if (NeedsEscape(c, isKey)) {
            return std::nullopt;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

template <class T>
bool ParseNumber(std::string_view text, T& value) {
    if constexpr (std::is_integral_v<T>) {
        return ParseInt(text, value);
    } else {
        if (text.empty()) return false;
        const char* end = text.data() + text.size();
        auto [ptr, ec] = std::from_chars(text.data(), end, value);
        return ec == std::errc() && ptr == end;
    }
}

// File text fit for one line on a terminal: escaped like the file itself, and short.
std::string Printable(std::string_view text) {
    std::string out;
    AppendEscaped(out, text.substr(0, 20), false);
    if (text.size() > 20) out += "...";
    return out;
}

std::string LineReason(std::size_t lineNumber, std::string_view what) {
    return "line " + std::to_string(lineNumber) + ": " + std::string(what);
}

// The first free name for a damaged file beside `path`, so an earlier one is never replaced.
std::string AsideName(const std::string& path) {
    std::string base = path + ".damaged";
    for (int i = 1; i < 100; ++i) {
        std::string candidate = i == 1 ? base : base + "." + std::to_string(i);
        std::error_code ec;
        if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate;
    }
    return base;
}

// Moves a damaged file out of the way, so the next Flush cannot overwrite what the user
// may want to look at, and says so in one line.
void SetAside(const std::string& path, const std::string& reason) {
    std::string aside = AsideName(path);
    std::string where;
    if (::rename(path.c_str(), aside.c_str()) == 0)
        where = "the damaged file is kept as " + aside;
    else
        where = "it could not be kept aside (" + ErrnoText(errno) + ") and will be replaced on the next save";
    std::fprintf(stderr, "quenlit: preferences file %s is damaged (%s); starting from defaults; %s\n",
                 path.c_str(), reason.c_str(), where.c_str());
}

}  // namespace

std::optional<int> PreferenceStore::GetInt(const std::string& key) const {
    auto it = mValues.find(key);
    if (it == mValues.end()) return std::nullopt;
    if (const int* v = std::get_if<int>(&it->second)) return *v;
    return std::nullopt;
}

std::optional<float> PreferenceStore::GetFloat(const std::string& key) const {
    auto it = mValues.find(key);
    if (it == mValues.end()) return std::nullopt;
    if (const float* v = std::get_if<float>(&it->second)) return *v;
    return std::nullopt;
}

std::optional<std::string> PreferenceStore::GetString(const std::string& key) const {
    auto it = mValues.find(key);
    if (it == mValues.end()) return std::nullopt;
    if (const std::string* v = std::get_if<std::string>(&it->second)) return *v;
    return std::nullopt;
}

std::string PreferenceStore::DefaultPath() {
    // XDG says a relative XDG_DATA_HOME is to be ignored.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/quenlit/prefs.txt";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::string(home) + "/.local/share/quenlit/prefs.txt";
    // No home at all (a bare service account): the working folder is all we have.
    return "quenlit/prefs.txt";
}

std::string PreferenceStore::Serialize() const {
    std::string out;
    out += kHeader;
    out += '\n';
    for (const auto& [key, value] : mValues) {
        if (const int* i = std::get_if<int>(&value)) {
            out += "i ";
            AppendEscaped(out, key, true);
            out += '=';
            out += std::to_string(*i);
        } else if (const float* f = std::get_if<float>(&value)) {
            char buf[64];
            auto res = std::to_chars(buf, buf + sizeof buf, *f);
            out += "f ";
            AppendEscaped(out, key, true);
            out += '=';
            out.append(buf, res.ptr);
        } else {
            out += "s ";
            AppendEscaped(out, key, true);
            out += '=';
            AppendEscaped(out, std::get<std::string>(value), false);
        }
        out += '\n';
    }
    out += kEnd;
    out += std::to_string(mValues.size());
    out += '\n';
    return out;
}

std::optional<std::string> PreferenceStore::Deserialize(const std::string& text) {
    mValues.clear();
    if (text.empty()) return "the file is empty";

    std::string_view first = std::string_view(text).substr(0, text.find('\n'));
    if (first != kHeader) {
        if (first.substr(0, kHeader.size()) == kHeader && first.substr(kHeader.size()) == "\r")
            return "Windows (CR LF) line breaks";
        if (first.substr(0, kHeaderName.size()) == kHeaderName)
            return "format version " + Printable(first.substr(kHeaderName.size())) + " is not one this game reads";
        return "not a preferences file: the first line is not \"" + std::string(kHeader) + "\"";
    }
    if (text.back() != '\n') return "truncated: the last line is incomplete";

    std::vector<std::string_view> lines;
    std::string_view rest(text);
    while (!rest.empty()) {
        std::size_t nl = rest.find('\n');
        lines.push_back(rest.substr(0, nl));
        rest.remove_prefix(nl + 1);
    }

    std::map<std::string, Value> parsed;
    bool ended = false;
    for (std::size_t n = 1; n < lines.size(); ++n) {
        std::string_view line = lines[n];
        std::size_t lineNumber = n + 1;
        if (ended) return LineReason(lineNumber, "text after the end line");
        if (line.substr(0, kEnd.size()) == kEnd) {
            std::size_t count = 0;
            if (!ParseNumber(line.substr(kEnd.size()), count))
                return LineReason(lineNumber, "the end line has no entry count");
            if (count != parsed.size())
                return LineReason(lineNumber, "the end line counts " + std::to_string(count) +
                                                  " entries but " + std::to_string(parsed.size()) +
                                                  " were read");
            ended = true;
            continue;
        }
        if (line.size() < 2 || line[1] != ' ' || (line[0] != 'i' && line[0] != 'f' && line[0] != 's'))
            return LineReason(lineNumber, "not an entry (expected i, f or s, a space, key=value)");
        std::string_view body = line.substr(2);
        std::size_t eq = body.find('=');
        if (eq == std::string_view::npos) return LineReason(lineNumber, "no '=' after the key");
        std::optional<std::string> key = Unescape(body.substr(0, eq), true);
        if (!key) return LineReason(lineNumber, "bad escape or raw control byte in the key");
        std::string_view valueText = body.substr(eq + 1);

        Value value;
        if (line[0] == 'i') {
            int v = 0;
            if (!ParseNumber(valueText, v)) return LineReason(lineNumber, "the value is not a whole number");
            value = v;
        } else if (line[0] == 'f') {
            float v = 0;
            if (!ParseNumber(valueText, v)) return LineReason(lineNumber, "the value is not a number");
            value = v;
        } else {
            std::optional<std::string> v = Unescape(valueText, false);
            if (!v) return LineReason(lineNumber, "bad escape or raw control byte in the text");
            value = std::move(*v);
        }
        // One value per key: a repeat means the file was not written by us.
        if (!parsed.emplace(std::move(*key), std::move(value)).second)
            return LineReason(lineNumber, "a key that already appeared");
    }
    if (!ended) return "truncated: the end line is missing";
    mValues = std::move(parsed);
    return std::nullopt;
}

void PreferenceStore::SetProblemSink(ProblemSink sink) {
    mSink = std::move(sink);
    if (!mSink) return;
    auto unreported = std::move(mUnreported);
    mUnreported.clear();
    for (auto& [method, code] : unreported) mSink(method, code);
}

void PreferenceStore::Report(const std::string& method, const std::string& code) const {
    if (mSink)
        mSink(method, code);
    else
        mUnreported.emplace_back(method, code);
}

void PreferenceStore::RemoveStaleTemporaryFiles() const {
    fs::path target(mPath);
    FileStore::RemoveStaleTemporaries(target.has_parent_path() ? target.parent_path().string() : ".", target.filename().string());
}

// Whatever the file holds replaces the contents; without a readable file the store is
// empty, so the game runs on its defaults.
void PreferenceStore::Open(std::string path) {
    mPath = std::move(path);
    mValues.clear();
    mLeaveFileAlone = false;
    if (mPath.empty()) return;

    RemoveStaleTemporaryFiles();
    FileStore::ReadResult file = FileStore::ReadWhole(mPath);
    if (file.missing) return;  // a first run
    if (file.unreadable) {
        // Unread is not damaged: the user's settings may all be in there (a permission
        // set wrong), so nothing is moved or saved over them.
        mLeaveFileAlone = true;
        std::fprintf(stderr, "quenlit: preferences file %s cannot be read (%s); it is left as it is and the game runs on defaults without saving\n",
                     mPath.c_str(), file.error->c_str());
        Report("Open", "file-unreadable: " + *file.error);
        return;
    }
    std::optional<std::string> reason = file.error ? file.error : Deserialize(file.text);
    if (reason) SetAside(mPath, *reason);
}

bool PreferenceStore::Flush() const {
    if (mPath.empty()) return true;  // an in-memory store has nowhere to go
    if (mLeaveFileAlone) return false;  // said once, at Open

    auto fail = [this](const std::string& what) {
        std::fprintf(stderr, "quenlit: cannot save preferences to %s (%s); the previous file is unchanged\n",
                     mPath.c_str(), what.c_str());
        Report("Flush", "save-failed: " + what);
        return false;
    };

    if (std::optional<std::string> why = FileStore::WriteAtomically(mPath, Serialize())) return fail(*why);
    return true;
}

}  // namespace engine
