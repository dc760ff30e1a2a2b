// One libpq connection and the results it hands back. Values only ever travel as bound
// parameters (text format), never inside the SQL text. Not thread-safe: one user at a time.
#pragma once

#include <charconv>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

namespace quenlit::server {

class PgResult {
public:
    explicit PgResult(pg_result* result);
    // Commands and queries that ran; a failed one has the server's SQLSTATE in state().
    bool ok() const { return mOk; }
    int rows() const;
    std::string state() const;
    std::string error() const;
    std::string Text(int row, int col) const;
    std::int64_t Int(int row, int col) const;
    double Real(int row, int col) const;

private:
    struct Free {
        void operator()(pg_result* r) const;
    };
    std::unique_ptr<pg_result, Free> mResult;
    bool mOk = false;
};

class PgConnection {
public:
    explicit PgConnection(const std::string& conninfo);
    ~PgConnection();
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    bool ok() const;
    std::string error() const;
    // Reconnects a connection the server dropped; true when it is usable.
    bool Revive();

    template <class... Args>
    PgResult Exec(const std::string& sql, const Args&... args) {
        std::vector<std::string> params;
        params.reserve(sizeof...(args));
        (params.push_back(ToText(args)), ...);
        return ExecParams(sql, params);
    }
    PgResult ExecParams(const std::string& sql, const std::vector<std::string>& params);
    // Several statements in one text, without parameters (schema migrations only).
    PgResult Script(const std::string& sql);
    // True once a statement since the last call lost a deadlock or a serialization race:
    // the whole transaction has to be run again, not just that statement.
    bool TakeRetryable();

    static std::string ToText(const std::string& v) { return v; }
    static std::string ToText(const char* v) { return v; }
    static std::string ToText(bool v) { return v ? "true" : "false"; }
    static std::string ToText(std::int64_t v) { return std::to_string(v); }
    static std::string ToText(double v) {
        // Shortest text that reads back as the same double.
        char buf[32];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
        return ec == std::errc() ? std::string(buf, end) : std::string("0");
    }
    // A bigint[] literal, for `= ANY($n::bigint[])`.
    static std::string ToText(const std::vector<std::int64_t>& v);

private:
    PgResult Note(PgResult result);

    pg_conn* mConn = nullptr;
    bool mRetryable = false;
};

}  // namespace quenlit::server
