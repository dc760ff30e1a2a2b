// The file that keeps the games-service session between starts, so the next start can
// sign in silently. Written atomically (temporary file, fsync, rename) with only the
// owner able to read it; read back with a size limit and only when it is a regular file
// of ours. What is in it is never printed: failures name the file, not the token.
#pragma once

#include <optional>
#include <string>

namespace quenlit::platform {

class SessionTokenFile {
public:
    SessionTokenFile() = delete;

    static constexpr std::size_t MAX_TOKEN_BYTES = 512;

    static std::optional<std::string> Load(const std::string& path);
    // Creates the folder (owner-only) when missing. False when it cannot.
    static bool Save(const std::string& path, const std::string& token);
    static void Remove(const std::string& path);
};

}  // namespace quenlit::platform
