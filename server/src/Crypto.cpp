/*
 * Wraps libsodium for password hashing and sign-in tokens; Init has to succeed before the other
 * calls are used.
 */
#include "Crypto.h"

#include <sodium.h>

namespace quenlit::server {

// sodium_init gives 1 when it was already initialised, so repeated calls succeed too.
bool Crypto::Init() { return sodium_init() >= 0; }

Crypto::Cost Crypto::CostNamed(const std::string& name) {
    if (name == "min") return Cost::Min;
    if (name == "moderate") return Cost::Moderate;
    // Any unknown name falls back to Interactive.
    return Cost::Interactive;
}

std::optional<std::string> Crypto::HashPassword(std::string_view password, Cost cost) {
    unsigned long long ops = crypto_pwhash_OPSLIMIT_INTERACTIVE;
    std::size_t mem = crypto_pwhash_MEMLIMIT_INTERACTIVE;
    if (cost == Cost::Min) {
        ops = crypto_pwhash_OPSLIMIT_MIN;
        mem = crypto_pwhash_MEMLIMIT_MIN;
    } else if (cost == Cost::Moderate) {
        ops = crypto_pwhash_OPSLIMIT_MODERATE;
        mem = crypto_pwhash_MEMLIMIT_MODERATE;
    }
    char out[crypto_pwhash_STRBYTES];
    // Fails mainly when the memory the cost asks for cannot be had.
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), ops, mem, crypto_pwhash_ALG_ARGON2ID13) != 0)
        return std::nullopt;
    return std::string(out);
}

// The salt and cost are read from the stored string, so hashes made under another Cost still
// verify.
bool Crypto::VerifyPassword(const std::string& stored, std::string_view password) {
    return crypto_pwhash_str_verify(stored.c_str(), password.data(), password.size()) == 0;
}

std::string Crypto::NewToken() {
    unsigned char raw[32];
    randombytes_buf(raw, sizeof raw);
    // The length includes the closing NUL: 32 bytes give 43 characters, 44 in all.
    char text[sodium_base64_ENCODED_LEN(sizeof raw, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, raw, sizeof raw, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    sodium_memzero(raw, sizeof raw);
    return text;
}

// Unsalted and unkeyed, so the same token gives the same 64 hex digits and can be looked up.
std::string Crypto::TokenKey(std::string_view token) {
    unsigned char hash[crypto_generichash_BYTES];
    crypto_generichash(hash, sizeof hash, reinterpret_cast<const unsigned char*>(token.data()), token.size(), nullptr, 0);
    char hex[sizeof hash * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return hex;
}

}  // namespace quenlit::server
