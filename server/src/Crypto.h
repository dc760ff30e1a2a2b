// Passwords and sign-in tokens. Passwords are kept only as Argon2id strings
// (crypto_pwhash_str); tokens are 32 random bytes handed to the client once and kept only
// as a BLAKE2b hash, so a copy of the store signs nobody in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quenlit::server {

class Crypto {
public:
    enum class Cost { Min, Interactive, Moderate };
    static bool Init();
    static Cost CostNamed(const std::string& name);
    static std::optional<std::string> HashPassword(std::string_view password, Cost cost);
    static bool VerifyPassword(const std::string& stored, std::string_view password);
    // A fresh token: 43 URL-safe characters.
    static std::string NewToken();
    // What the store keeps of a token (hex).
    static std::string TokenKey(std::string_view token);
};

}  // namespace quenlit::server
