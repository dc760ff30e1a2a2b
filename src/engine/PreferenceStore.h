// The engine's persistent preferences: a flat map from key to an int, a float or a
// string. Values are kept in memory and written to one file by Flush(), atomically
// (a temporary file in the same folder, then rename), so a crash mid-write leaves the
// old file whole. A damaged or unreadable file never stops the game: the store starts
// empty and the reason is reported once on stderr.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>

namespace engine {

class PreferenceStore {
public:
    using Value = std::variant<int, float, std::string>;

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

    // Writes the file now. Returns false (and says why on stderr) when it cannot.
    bool Flush() const;

    // The file in the user's data folder: $XDG_DATA_HOME/quenlit/prefs.txt, else
    // ~/.local/share/quenlit/prefs.txt.
    static std::string DefaultPath();

    // The text form of the file, and its reading. Exposed for tests.
    std::string Serialize() const;
    // Replaces the contents with the parsed text; on a damaged text leaves the store empty
    // and returns the reason.
    std::optional<std::string> Deserialize(const std::string& text);

private:
    std::string mPath;
    std::map<std::string, Value> mValues;
};

}  // namespace engine
