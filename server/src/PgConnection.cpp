#include "PgConnection.h"

#include <libpq-fe.h>

#include <cstdlib>
#include <utility>

namespace quenlit::server {

void PgResult::Free::operator()(pg_result* r) const { PQclear(r); }

PgResult::PgResult(pg_result* result) : mResult(result) {
    ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    mOk = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

int PgResult::rows() const { return mResult ? PQntuples(mResult.get()) : 0; }

std::string PgResult::state() const {
    const char* s = mResult ? PQresultErrorField(mResult.get(), PG_DIAG_SQLSTATE) : nullptr;
    return s ? s : "";
}

std::string PgResult::error() const {
    const char* s = mResult ? PQresultErrorMessage(mResult.get()) : nullptr;
    return s && *s ? s : "no result (connection lost)";
}

std::string PgResult::Text(int row, int col) const {
    if (!mResult || row >= rows() || PQgetisnull(mResult.get(), row, col)) return {};
    return std::string(PQgetvalue(mResult.get(), row, col), static_cast<std::size_t>(PQgetlength(mResult.get(), row, col)));
}

std::int64_t PgResult::Int(int row, int col) const { return std::strtoll(Text(row, col).c_str(), nullptr, 10); }

double PgResult::Real(int row, int col) const { return std::strtod(Text(row, col).c_str(), nullptr); }

PgConnection::PgConnection(const std::string& conninfo) : mConn(PQconnectdb(conninfo.c_str())) {
    // Notices ("already exists, skipping") are not errors; they would only clutter stderr.
    if (mConn) PQsetNoticeProcessor(mConn, [](void*, const char*) {}, nullptr);
}

PgConnection::~PgConnection() { PQfinish(mConn); }

bool PgConnection::ok() const { return mConn && PQstatus(mConn) == CONNECTION_OK; }

std::string PgConnection::error() const {
    const char* e = mConn ? PQerrorMessage(mConn) : "out of memory";
    std::string text = e ? e : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

bool PgConnection::Revive() {
    if (ok()) return true;
    if (mConn) PQreset(mConn);
    return ok();
}

PgResult PgConnection::ExecParams(const std::string& sql, const std::vector<std::string>& params) {
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const std::string& p : params) values.push_back(p.c_str());
    return Note(PgResult(PQexecParams(mConn, sql.c_str(), static_cast<int>(params.size()), nullptr, values.data(), nullptr, nullptr, 0)));
}

PgResult PgConnection::Script(const std::string& sql) { return Note(PgResult(PQexec(mConn, sql.c_str()))); }

PgResult PgConnection::Note(PgResult result) {
    if (!result.ok()) {
        std::string state = result.state();
        if (state == "40P01" || state == "40001") mRetryable = true;
    }
    return result;
}

bool PgConnection::TakeRetryable() { return std::exchange(mRetryable, false); }

std::string PgConnection::ToText(const std::vector<std::int64_t>& v) {
    std::string out = "{";
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (i) out += ',';
        out += std::to_string(v[i]);
    }
    out += '}';
    return out;
}

}  // namespace quenlit::server
