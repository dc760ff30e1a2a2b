// The file work of the rendezvous folders where stand-in devices on one machine find each
// other: a folder private to the user (created 0700; refused when it is a link, someone
// else's, or writable by others, and under /tmp its parent must be ours too), files
// replaced atomically, and small regular files read with a size limit. Also whether the
// process that wrote a record still runs.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quenlit::platform {

class PrivateFolder {
public:
    PrivateFolder() = delete;

    // Creates `dir` when missing and checks it; on refusal `why` says what is wrong.
    static bool Open(const std::string& dir, std::string& why);
    // The user's base folder for these: $XDG_RUNTIME_DIR/quenlit, else /tmp/quenlit-<uid>.
    static std::string Base();
    // Writes `text` to `path` (inside `dir`) through a temporary file and a rename.
    static bool WriteAtomically(const std::string& dir, const std::string& path, const std::string& text);
    // The file's content when it is a regular file (not a link) of at most maxBytes.
    static std::optional<std::string> ReadSmallFile(const std::string& path, std::size_t maxBytes);
    static bool ProcessAlive(long pid);

    // The records in `dir` named `prefix`, a 17-character key and ".rec", in name order.
    // `parse` reads one (its file name and text) into a Record with a `pid`, or nothing
    // when it is not a sound record filed under its own name. Records whose writer no
    // longer runs were left behind by a game that ended without cleaning up: removed.
    template <class Record, class Parse>
    static std::vector<Record> LiveRecords(const std::string& dir, const std::string& prefix, std::size_t maxBytes, Parse parse) {
        std::vector<Record> out;
        for (const std::string& f : RecordFiles(dir, prefix)) {
            auto text = ReadSmallFile(dir + "/" + f, maxBytes);
            if (!text) continue;
            std::optional<Record> r = parse(f, *text);
            if (!r) continue;
            if (!ProcessAlive(r->pid)) {
                Remove(dir + "/" + f);
                continue;
            }
            out.push_back(*r);
        }
        return out;
    }

private:
    static std::vector<std::string> RecordFiles(const std::string& dir, const std::string& prefix);
    static void Remove(const std::string& path);
};

}  // namespace quenlit::platform
