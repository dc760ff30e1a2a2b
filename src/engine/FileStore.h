// Small whole files in one folder of the user's data (the game records, the game in
// progress). A write is atomic: a temporary file beside the target, fsync, rename, then
// fsync of the folder, so a crash or a kill at any moment leaves the old file or the new
// one whole, never a mix. Temporaries a killed run left behind are removed when the store
// opens. A store with no folder keeps its files in memory for the run (tests, a game with
// nowhere to save). Failures come back as a reason in words; nothing here throws.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class FileStore {
public:
    // Far above anything the game stores; a bigger file is garbage.
    static constexpr std::size_t MAX_FILE_BYTES = 64 * 1024 * 1024;
    // Seconds after which a temporary file is a crash's leftover, not a save in progress.
    static constexpr int STALE_TEMPORARY_SECONDS = 60;

    FileStore() = default;
    explicit FileStore(std::string folder);
    const std::string& folder() const { return mFolder; }

    // A plain name (no folder part); nullopt when written, else why not.
    std::optional<std::string> Write(const std::string& name, std::string_view text);
    struct ReadResult {
        bool missing = false;              // no such file: not an error
        std::string text;
        std::optional<std::string> error;  // there, but not readable as a file of ours
        bool unreadable = false;           // ... not even read (or a device or pipe): leave it alone
    };
    ReadResult Read(const std::string& name) const;
    void Remove(const std::string& name);
    // The names of the stored files, sorted; temporaries are not listed.
    std::vector<std::string> Names() const;

    // The same operations on any path, for other stores of the engine.
    static std::optional<std::string> WriteAtomically(const std::string& path, std::string_view text);
    static ReadResult ReadWhole(const std::string& path);
    // Removes "<prefix>XXXXXX" files in the folder older than STALE_TEMPORARY_SECONDS.
    static void RemoveStaleTemporaries(const std::string& folder, const std::string& prefix);

private:
    std::string PathOf(const std::string& name) const;

    std::string mFolder;
    std::map<std::string, std::string> mMemory;  // without a folder
};

}  // namespace engine
