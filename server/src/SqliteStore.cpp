#include "SqliteStore.h"

#include <sqlite3.h>

#include <chrono>
#include <filesystem>

namespace quenlit::server {

namespace {

const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS accounts(id INTEGER PRIMARY KEY, name TEXT NOT NULL, name_key TEXT NOT NULL UNIQUE,
  pwhash TEXT NOT NULL, created INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS tokens(key TEXT PRIMARY KEY, account INTEGER NOT NULL, expires INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS friends(account INTEGER NOT NULL, friend INTEGER NOT NULL, PRIMARY KEY(account, friend));
CREATE TABLE IF NOT EXISTS achievements(account INTEGER NOT NULL, id TEXT NOT NULL, steps INTEGER NOT NULL,
  percent REAL NOT NULL, unlocked_at INTEGER NOT NULL, PRIMARY KEY(account, id));
CREATE TABLE IF NOT EXISTS scores(board TEXT NOT NULL, account INTEGER NOT NULL, score INTEGER NOT NULL,
  seq INTEGER NOT NULL, PRIMARY KEY(board, account));
CREATE INDEX IF NOT EXISTS scores_rank ON scores(board, score, seq);
CREATE TABLE IF NOT EXISTS reports(id INTEGER PRIMARY KEY, kind TEXT NOT NULL, at INTEGER NOT NULL, fields TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS analytics_batches(batch TEXT PRIMARY KEY, at INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS analytics(id INTEGER PRIMARY KEY, batch TEXT NOT NULL, at INTEGER NOT NULL, name TEXT NOT NULL,
  param TEXT NOT NULL, type TEXT NOT NULL, value TEXT NOT NULL);
)";

std::int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The order in which equal scores were reached.
std::int64_t NowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// One prepared statement, bound left to right.
class Statement {
public:
    Statement(sqlite3* db, const std::string& sql) { sqlite3_prepare_v2(db, sql.c_str(), -1, &mStmt, nullptr); }
    ~Statement() { sqlite3_finalize(mStmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(std::int64_t v) {
        sqlite3_bind_int64(mStmt, ++mNext, v);
        return *this;
    }
    Statement& Bind(double v) {
        sqlite3_bind_double(mStmt, ++mNext, v);
        return *this;
    }
    Statement& Bind(const std::string& v) {
        sqlite3_bind_text(mStmt, ++mNext, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // True while a row is there; rc() tells a finished statement from a failed one.
    bool Row() {
        if (!mStmt) {
            mRc = SQLITE_ERROR;
            return false;
        }
        mRc = sqlite3_step(mStmt);
        return mRc == SQLITE_ROW;
    }
    bool Run() {
        Row();
        return mRc == SQLITE_DONE || mRc == SQLITE_ROW;
    }
    int rc() const { return mRc; }
    std::int64_t Int(int col) { return sqlite3_column_int64(mStmt, col); }
    double Real(int col) { return sqlite3_column_double(mStmt, col); }
    std::string Text(int col) {
        const unsigned char* t = sqlite3_column_text(mStmt, col);
        return t ? std::string(reinterpret_cast<const char*>(t), static_cast<std::size_t>(sqlite3_column_bytes(mStmt, col))) : std::string();
    }

private:
    sqlite3_stmt* mStmt = nullptr;
    int mNext = 0;
    int mRc = SQLITE_OK;
};

Store::Outcome Fate(bool committed, bool ok) {
    if (!committed) return Store::Outcome::Failed;
    return ok ? Store::Outcome::Ok : Store::Outcome::Conflict;
}

}  // namespace

SqliteStore::SqliteStore(const std::string& dir) {
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    mPath = dir + "/quenlit-server.sqlite3";
    mWriter = Open();
    if (!mWriter) return;
    char* err = nullptr;
    if (sqlite3_exec(mWriter, kSchema, nullptr, nullptr, &err) != SQLITE_OK) {
        mError = std::string("cannot create tables in ") + mPath + ": " + (err ? err : "?");
        sqlite3_free(err);
        sqlite3_close(mWriter);
        mWriter = nullptr;
        return;
    }
    mWrites.Start([this](std::deque<Job>& batch) { RunBatch(batch); });
}

SqliteStore::~SqliteStore() {
    mWrites.Stop();
    if (mWriter) sqlite3_close(mWriter);
    for (sqlite3* r : mReaders) sqlite3_close(r);
}

sqlite3* SqliteStore::Open() {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(mPath.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        mError = "cannot open " + mPath + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 10000);
    // WAL lets readers run beside the writer; FULL makes every commit survive a power cut.
    if (sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", nullptr, nullptr, nullptr) != SQLITE_OK) {
        mError = "cannot switch " + mPath + " to WAL: " + sqlite3_errmsg(db);
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

sqlite3* SqliteStore::AcquireReader() {
    {
        std::lock_guard<std::mutex> lock(mReaderMutex);
        if (!mReaders.empty()) {
            sqlite3* db = mReaders.back();
            mReaders.pop_back();
            return db;
        }
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(mPath.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 10000);
    return db;
}

template <class T, class F>
T SqliteStore::Read(F&& read) {
    sqlite3* db = AcquireReader();
    if (!db) return T{};
    T out = read(db);
    ReleaseReader(db);
    return out;
}

void SqliteStore::ReleaseReader(sqlite3* db) {
    if (!db) return;
    std::lock_guard<std::mutex> lock(mReaderMutex);
    mReaders.push_back(db);
}

void SqliteStore::Queue(Job job) {
    // Closed: the job runs against no database and its completion hears of the failure.
    if (!mWriter || !mWrites.Push(job)) job(nullptr)(false);
}

void SqliteStore::RunBatch(std::deque<Job>& batch) {
    bool begun = sqlite3_exec(mWriter, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    std::vector<std::function<void(bool)>> finish;
    finish.reserve(batch.size());
    for (Job& job : batch) finish.push_back(job(begun ? mWriter : nullptr));
    bool committed = begun && sqlite3_exec(mWriter, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!committed) {
        sqlite3_exec(mWriter, "ROLLBACK", nullptr, nullptr, nullptr);
        mDegraded = true;
    }
    for (auto& f : finish) f(committed);
}

std::optional<Account> SqliteStore::AccountByName(const std::string& nameKey) {
    return Read<std::optional<Account>>([&](sqlite3* db) {
        std::optional<Account> out;
        Statement q(db, "SELECT id, name, pwhash FROM accounts WHERE name_key = ?");
        if (q.Bind(nameKey).Row()) out = Account{q.Int(0), q.Text(1), q.Text(2)};
        return out;
    });
}

std::optional<Account> SqliteStore::AccountById(std::int64_t id) {
    return Read<std::optional<Account>>([&](sqlite3* db) {
        std::optional<Account> out;
        Statement q(db, "SELECT id, name, pwhash FROM accounts WHERE id = ?");
        if (q.Bind(id).Row()) out = Account{q.Int(0), q.Text(1), q.Text(2)};
        return out;
    });
}

std::optional<std::pair<std::int64_t, std::int64_t>> SqliteStore::TokenAccount(const std::string& key, std::int64_t now) {
    return Read<std::optional<std::pair<std::int64_t, std::int64_t>>>([&](sqlite3* db) {
        std::optional<std::pair<std::int64_t, std::int64_t>> out;
        Statement q(db, "SELECT account, expires FROM tokens WHERE key = ? AND expires > ?");
        if (q.Bind(key).Bind(now).Row()) out = std::make_pair(q.Int(0), q.Int(1));
        return out;
    });
}

std::vector<Account> SqliteStore::Friends(std::int64_t account) {
    return Read<std::vector<Account>>([&](sqlite3* db) {
        std::vector<Account> out;
        Statement q(db, "SELECT a.id, a.name FROM friends f JOIN accounts a ON a.id = f.friend WHERE f.account = ? ORDER BY a.name_key");
        q.Bind(account);
        while (q.Row()) out.push_back(Account{q.Int(0), q.Text(1), {}});
        return out;
    });
}

std::vector<AchievementState> SqliteStore::Achievements(std::int64_t account) {
    return Read<std::vector<AchievementState>>([&](sqlite3* db) {
        std::vector<AchievementState> out;
        Statement q(db, "SELECT id, steps, percent, unlocked_at FROM achievements WHERE account = ?");
        q.Bind(account);
        while (q.Row()) out.push_back(AchievementState{q.Text(0), q.Int(1), q.Real(2), q.Int(3)});
        return out;
    });
}

ScorePage SqliteStore::Scores(const ScoreQuery& query) {
    sqlite3* db = AcquireReader();
    if (!db) return {};
    // Only placeholders go into the text; every value is bound.
    std::string filter = " WHERE s.board = ?";
    if (!query.only.empty()) {
        filter += " AND s.account IN (";
        for (std::size_t i = 0; i < query.only.size(); ++i) filter += i ? ",?" : "?";
        filter += ")";
    }
    auto bindFilter = [&](Statement& q) {
        q.Bind(query.board);
        for (std::int64_t a : query.only) q.Bind(a);
    };
    const char* better = query.largerIsBetter ? ">" : "<";
    const char* order = query.largerIsBetter ? " ORDER BY s.score DESC, s.seq ASC" : " ORDER BY s.score ASC, s.seq ASC";
    ScorePage page;
    {
        Statement count(db, "SELECT COUNT(*) FROM scores s" + filter);
        bindFilter(count);
        if (count.Row()) page.total = count.Int(0);
    }
    std::int64_t offset = 0;
    bool any = true;
    if (query.aroundMe) {
        Statement mine(db, "SELECT score, seq FROM scores WHERE board = ? AND account = ?");
        bool inCollection = query.only.empty();
        for (std::int64_t a : query.only) inCollection = inCollection || a == query.me;
        if (inCollection && mine.Bind(query.board).Bind(query.me).Row()) {
            std::int64_t score = mine.Int(0), seq = mine.Int(1);
            Statement above(db, "SELECT COUNT(*) FROM scores s" + filter + " AND (s.score " + better +
                                    " ? OR (s.score = ? AND s.seq < ?))");
            bindFilter(above);
            above.Bind(score).Bind(score).Bind(seq);
            std::int64_t ahead = above.Row() ? above.Int(0) : 0;
            offset = std::max<std::int64_t>(0, ahead - (query.rows - 1) / 2);
        } else {
            any = false;
        }
    }
    if (any) {
        Statement rows(db, "SELECT s.account, a.name, s.score FROM scores s JOIN accounts a ON a.id = s.account" + filter +
                               order + " LIMIT ? OFFSET ?");
        bindFilter(rows);
        rows.Bind(query.rows).Bind(offset);
        for (std::int64_t rank = offset + 1; rows.Row(); ++rank) page.rows.push_back(ScoreEntry{rank, rows.Int(0), rows.Text(1), rows.Int(2)});
    }
    ReleaseReader(db);
    return page;
}

std::vector<Report> SqliteStore::Reports(const std::string& kind) {
    return Read<std::vector<Report>>([&](sqlite3* db) {
        std::vector<Report> out;
        Statement q(db, "SELECT id, at, fields FROM reports WHERE kind = ? ORDER BY id");
        q.Bind(kind);
        while (q.Row()) {
            out.push_back(Report{q.Int(0), q.Int(1), FieldsFromText(q.Text(2))});
        }
        return out;
    });
}

void SqliteStore::CreateAccount(const std::string& name, const std::string& nameKey, const std::string& passwordHash,
                                std::function<void(Outcome, std::int64_t)> done) {
    Queue([=](sqlite3* db) -> std::function<void(bool)> {
        bool ok = false, taken = false;
        std::int64_t id = 0;
        if (db) {
            Statement q(db, "INSERT INTO accounts(name, name_key, pwhash, created) VALUES(?, ?, ?, ?)");
            ok = q.Bind(name).Bind(nameKey).Bind(passwordHash).Bind(NowSeconds()).Run();
            taken = !ok && (q.rc() & 0xff) == SQLITE_CONSTRAINT;
            if (ok) id = sqlite3_last_insert_rowid(db);
        }
        return [=](bool committed) {
            Outcome o = committed && ok ? Outcome::Ok : committed && taken ? Outcome::Conflict : Outcome::Failed;
            done(o, o == Outcome::Ok ? id : 0);
        };
    });
}

void SqliteStore::AddToken(const std::string& key, std::int64_t account, std::int64_t expires, Done done) {
    Queue([=](sqlite3* db) -> std::function<void(bool)> {
        bool ok = false;
        if (db) {
            Statement q(db, "INSERT OR REPLACE INTO tokens(key, account, expires) VALUES(?, ?, ?)");
            ok = q.Bind(key).Bind(account).Bind(expires).Run();
        }
        return [=](bool committed) { done(Fate(committed && ok, true)); };
    });
}

void SqliteStore::RevokeToken(const std::string& key, Done done) {
    Queue([=](sqlite3* db) -> std::function<void(bool)> {
        bool ok = false;
        if (db) {
            Statement q(db, "DELETE FROM tokens WHERE key = ?");
            ok = q.Bind(key).Run();
        }
        return [=](bool committed) { done(Fate(committed && ok, true)); };
    });
}

void SqliteStore::AddFriend(std::int64_t account, std::int64_t other, Done done) {
    Queue([=](sqlite3* db) -> std::function<void(bool)> {
        bool ok = false;
        if (db) {
            Statement q(db, "INSERT OR IGNORE INTO friends(account, friend) VALUES(?, ?)");
            ok = q.Bind(account).Bind(other).Run();
        }
        return [=](bool committed) { done(Fate(committed && ok, true)); };
    });
}

void SqliteStore::RemoveFriend(std::int64_t account, std::int64_t other, Done done) {
    Queue([=](sqlite3* db) -> std::function<void(bool)> {
        bool ran = false, removed = false;
        if (db) {
            Statement q(db, "DELETE FROM friends WHERE account = ? AND friend = ?");
            ran = q.Bind(account).Bind(other).Run();
            removed = ran && sqlite3_changes(db) > 0;
        }
        return [=](bool committed) { done(Fate(committed && ran, removed)); };
    });
}

void SqliteStore::ChangeAchievement(std::int64_t account, const std::string& id, AchievementChange change,
                                    std::function<void(Outcome, AchievementState, AchievementState)> done) {
    Queue([=](sqlite3* db) -> std::function<void(bool)> {
        AchievementState before{id, 0, 0, 0}, after;
        bool ok = false;
        if (db) {
            Statement read(db, "SELECT steps, percent, unlocked_at FROM achievements WHERE account = ? AND id = ?");
            if (read.Bind(account).Bind(id).Row()) before = AchievementState{id, read.Int(0), read.Real(1), read.Int(2)};
            after = change(before);
            Statement write(db, "INSERT OR REPLACE INTO achievements(account, id, steps, percent, unlocked_at) VALUES(?, ?, ?, ?, ?)");
            ok = (read.rc() == SQLITE_ROW || read.rc() == SQLITE_DONE) &&
                 write.Bind(account).Bind(id).Bind(after.steps).Bind(after.percent).Bind(after.unlockedAt).Run();
        }
        return [=](bool committed) { done(Fate(committed && ok, true), before, after); };
    });
}

void SqliteStore::SubmitScore(const std::string& board, std::int64_t account, std::int64_t score, bool largerIsBetter,
                              std::function<void(Outcome, std::int64_t, bool)> done) {
    Queue([=](sqlite3* db) -> std::function<void(bool)> {
        bool ok = false, improved = false;
        std::int64_t best = score;
        if (db) {
            Statement read(db, "SELECT score FROM scores WHERE board = ? AND account = ?");
            bool had = read.Bind(board).Bind(account).Row();
            ok = had || read.rc() == SQLITE_DONE;
            if (had) best = read.Int(0);
            improved = !had || (largerIsBetter ? score > best : score < best);
            if (ok && improved) {
                best = score;
                Statement write(db, "INSERT OR REPLACE INTO scores(board, account, score, seq) VALUES(?, ?, ?, ?)");
                ok = write.Bind(board).Bind(account).Bind(score).Bind(NowMicros()).Run();
            }
        }
        return [=](bool committed) { done(Fate(committed && ok, true), best, improved); };
    });
}

void SqliteStore::AddReport(const std::string& kind, FormFields fields, Done done) {
    std::string text = FieldsText(fields);
    Queue([=](sqlite3* db) -> std::function<void(bool)> {
        bool ok = false;
        if (db) {
            Statement q(db, "INSERT INTO reports(kind, at, fields) VALUES(?, ?, ?)");
            ok = q.Bind(kind).Bind(NowSeconds()).Bind(text).Run();
        }
        return [=](bool committed) { done(Fate(committed && ok, true)); };
    });
}

void SqliteStore::AddAnalytics(const std::string& batch, std::vector<AnalyticsEvent> events, Done done) {
    Queue([=, events = std::move(events)](sqlite3* db) -> std::function<void(bool)> {
        bool ok = false, again = false;
        if (db && sqlite3_exec(db, "SAVEPOINT batch", nullptr, nullptr, nullptr) == SQLITE_OK) {
            std::int64_t at = NowSeconds();
            Statement mark(db, "INSERT INTO analytics_batches(batch, at) VALUES(?, ?)");
            ok = mark.Bind(batch).Bind(at).Run();
            again = !ok && (mark.rc() & 0xff) == SQLITE_CONSTRAINT;
            for (std::size_t i = 0; ok && i < events.size(); ++i) {
                const AnalyticsEvent& e = events[i];
                Statement q(db, "INSERT INTO analytics(batch, at, name, param, type, value) VALUES(?, ?, ?, ?, ?, ?)");
                ok = q.Bind(batch).Bind(at).Bind(e.name).Bind(e.param).Bind(e.type).Bind(e.value).Run();
            }
            // Whole or nothing: a half-written batch must not share the group's commit.
            if (!ok) sqlite3_exec(db, "ROLLBACK TO batch", nullptr, nullptr, nullptr);
            sqlite3_exec(db, "RELEASE batch", nullptr, nullptr, nullptr);
        }
        return [=](bool committed) { done(!committed ? Outcome::Failed : ok ? Outcome::Ok : again ? Outcome::Conflict : Outcome::Failed); };
    });
}

std::vector<AnalyticsEvent> SqliteStore::Analytics() {
    return Read<std::vector<AnalyticsEvent>>([&](sqlite3* db) {
        std::vector<AnalyticsEvent> out;
        Statement q(db, "SELECT id, at, batch, name, param, type, value FROM analytics ORDER BY id");
        while (q.Row()) out.push_back(AnalyticsEvent{q.Int(0), q.Int(1), q.Text(2), q.Text(3), q.Text(4), q.Text(5), q.Text(6)});
        return out;
    });
}

}  // namespace quenlit::server
