// The edge of the games service: one WebSocket text frame in, a request out, or the error
// reply it deserves. Field readers check type and range and throw BadRequest, which the
// session turns into an error reply; nothing else in the server reads raw client JSON.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace quenlit::server {

struct BadRequest {
    std::string code;
    std::string why;
};

class Envelope {
public:
    static constexpr std::uint64_t MAX_ID = (1ULL << 53) - 1;

    // Never throws. On failure error() holds the code and id() is what could be read (or 0).
    static Envelope Decode(std::string_view frame, std::size_t maxBytes);

    bool ok() const { return mError.empty(); }
    const std::string& error() const { return mError; }
    const std::string& why() const { return mWhy; }
    std::uint64_t id() const { return mId; }
    const std::string& op() const { return mOp; }

    bool Has(const char* name) const;
    std::string Text(const char* name, std::size_t maxBytes) const;
    std::int64_t Integer(const char* name, std::int64_t min, std::int64_t max, std::optional<std::int64_t> fallback = {}) const;
    double Number(const char* name, double min, double max) const;
    bool Flag(const char* name, bool fallback) const;
    // One of `allowed`; absent gives the first.
    std::string Choice(const char* name, std::initializer_list<const char*> allowed) const;
    // A list of strings; absent gives `fallback` when there is one.
    std::vector<std::string> TextList(const char* name, std::size_t maxItems, std::size_t maxBytes,
                                      bool optional = false) const;

    // `fields` other than an object: no fields.
    static std::string Reply(std::uint64_t id, nlohmann::json fields = {});
    static std::string Failure(std::uint64_t id, const std::string& code, const std::string& why);

private:
    const nlohmann::json& Field(const char* name) const;
    std::uint64_t mId = 0;
    std::string mOp;
    std::string mError;
    std::string mWhy;
    nlohmann::json mBody;
};

}  // namespace quenlit::server
