// The file work of the rendezvous folders where stand-in devices on one machine find each
// other: a folder private to the user (created 0700; refused when it is a link, someone
// else's, or writable by others, and under /tmp its parent must be ours too), files
// replaced atomically, and small regular files read with a size limit. Also whether the
// process that wrote a record still runs.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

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
};

}  // namespace quenlit::platform
