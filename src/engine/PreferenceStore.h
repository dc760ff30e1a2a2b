// The engine's persistent preferences: a flat map from key to an int, a float or a
// string. Values are kept in memory and written to one file by Flush(), atomically
// (a temporary file in the same folder, then rename), so a crash mid-write leaves the
// old file whole, and temporary files such a crash left behind are removed at the next
// Open. A damaged file never stops the game: it is kept aside and the store starts
// empty. A file that cannot be read at all (permission denied) is left as it is and never
// saved over: the game runs on defaults. Problems are said on stderr and handed to the
// problem sink the application sets, as (method, code).
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/FileStore.h"

namespace engine {

class PreferenceStore {
public:
    using Value = std::variant<int, float, std::string>;

    using ProblemSink = std::function<void(const std::string& method, const std::string& code)>;
    // Seconds after which a temporary file of this store is a crash's leftover, not
    // another run's save in progress.
    static constexpr int STALE_TEMPORARY_SECONDS = FileStore::STALE_TEMPORARY_SECONDS;

    PreferenceStore() = default;
    // Binds the store to a file and loads it. An empty path keeps the store in memory.
    void Open(std::string path);
    const std::string& path() const { return mPath; }

    void SetInt(const std::string& key, int value) { mValues[key] = value; }
    void SetFloat(const std::string& key, float value) { mValues[key] = value; }
    void SetString(const std::string& key, std::string value) { mValues[key] = std::move(value); }
    std::optional<int> GetInt(const std::string& key) const;
    std::optional<float> GetFloat(const std::string& key) const;
    std::optional<std::string> GetString(const std::string& key) const;
    bool HasKey(const std::string& key) const { return mValues.count(key) != 0; }
    void DeleteKey(const std::string& key) { mValues.erase(key); }
    const std::map<std::string, Value>& values() const { return mValues; }

    // Writes the file now. Returns false (and reports why) when it cannot, or when the file
    // could not be read at Open and is being left alone.
    bool Flush() const;
    bool leavingFileAlone() const { return mLeaveFileAlone; }

    // Problems met before a sink is set (opening the file happens before the game
    // exists) are handed to it when it is.
    void SetProblemSink(ProblemSink sink);

    // The file in the user's data folder: $XDG_DATA_HOME/quenlit/prefs.txt, else
    // ~/.local/share/quenlit/prefs.txt.
    static std::string DefaultPath();

    // The text form of the file, and its reading. Exposed for tests.
    std::string Serialize() const;
    // Replaces the contents with the parsed text; on a damaged text leaves the store empty
    // and returns the reason.
    std::optional<std::string> Deserialize(const std::string& text);

private:
    void Report(const std::string& method, const std::string& code) const;
    void RemoveStaleTemporaryFiles() const;

    std::string mPath;
    std::map<std::string, Value> mValues;
    bool mLeaveFileAlone = false;
    ProblemSink mSink;
    mutable std::vector<std::pair<std::string, std::string>> mUnreported;  // until a sink is set
};

}  // namespace engine
