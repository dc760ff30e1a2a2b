// The game's typed access to the current World's persistent preferences: one save and
// one load per value type, and a flush to disk. A bool is stored as the int 1 or 0.
// Loads never write; a value of another type under the key counts as missing.
#pragma once

#include <string>

namespace quenlit {

class Prefs {
public:
    Prefs() = delete;

    static void Save(const std::string& key, int value);
    static void Save(const std::string& key, float value);
    static void Save(const std::string& key, const std::string& value);
    // Without this a string literal would convert to bool and store 1.
    static void Save(const std::string& key, const char* value);
    static void Save(const std::string& key, bool value);

    static int Load(const std::string& key, int defaultValue);
    static float Load(const std::string& key, float defaultValue);
    static std::string Load(const std::string& key, const std::string& defaultValue);
    static std::string Load(const std::string& key, const char* defaultValue);
    // True only when the stored int is exactly 1; 2 reads as false.
    static bool Load(const std::string& key, bool defaultValue);

    // Writes the store to disk now; false (and a line on stderr) when it cannot.
    static bool SaveToDisk();
};

}  // namespace quenlit
