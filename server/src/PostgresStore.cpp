#include "PostgresStore.h"

#include <chrono>
#include <random>
#include <thread>

namespace quenlit::server {

namespace {

// Each entry takes the schema one version further; entries are never edited once shipped,
// only appended, so every node and every old database reaches the same tables.
const char* const kMigrations[] = {
    R"(
CREATE TABLE accounts(id BIGSERIAL PRIMARY KEY, name TEXT NOT NULL, name_key TEXT NOT NULL UNIQUE,
  pwhash TEXT NOT NULL, created BIGINT NOT NULL);
CREATE TABLE tokens(key TEXT PRIMARY KEY, account BIGINT NOT NULL, expires BIGINT NOT NULL);
CREATE TABLE friends(account BIGINT NOT NULL, friend BIGINT NOT NULL, PRIMARY KEY(account, friend));
CREATE TABLE achievements(account BIGINT NOT NULL, id TEXT NOT NULL, steps BIGINT NOT NULL,
  percent DOUBLE PRECISION NOT NULL, unlocked_at BIGINT NOT NULL, PRIMARY KEY(account, id));
CREATE TABLE scores(board TEXT NOT NULL, account BIGINT NOT NULL, score BIGINT NOT NULL,
  seq BIGINT NOT NULL, PRIMARY KEY(board, account));
CREATE INDEX scores_rank ON scores(board, score, seq);
CREATE TABLE reports(id BIGSERIAL PRIMARY KEY, kind TEXT NOT NULL, at BIGINT NOT NULL, fields TEXT NOT NULL);
CREATE TABLE analytics_batches(batch TEXT PRIMARY KEY, at BIGINT NOT NULL);
CREATE TABLE analytics(id BIGSERIAL PRIMARY KEY, batch TEXT NOT NULL, at BIGINT NOT NULL, name TEXT NOT NULL,
  param TEXT NOT NULL, type TEXT NOT NULL, value TEXT NOT NULL);
)",
};

// Any number: it only has to be the same on every node.
const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7170402)";

std::int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The order in which equal scores were reached; every node reads the same clock here.
std::int64_t NowMicros() {
    return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

Store::Outcome Fate(bool committed, bool ok) {
    if (!committed) return Store::Outcome::Failed;
    return ok ? Store::Outcome::Ok : Store::Outcome::Conflict;
}

}  // namespace

int PostgresStore::SchemaVersion() { return static_cast<int>(std::size(kMigrations)); }

PostgresStore::PostgresStore(const std::string& conninfo) : mConninfo(conninfo) {
    mWriter = std::make_unique<PgConnection>(mConninfo);
    if (!mWriter->ok()) {
        mError = "cannot reach PostgreSQL: " + mWriter->error();
        mWriter.reset();
        return;
    }
    if (mError = Migrate(); !mError.empty()) {
        mWriter.reset();
        return;
    }
    mWrites.Start([this](std::deque<Job>& batch) { RunBatch(batch); });
}

PostgresStore::~PostgresStore() {
    mWrites.Stop();
}

std::string PostgresStore::Migrate() {
    PgConnection& db = *mWriter;
    auto fail = [&](const std::string& what, const PgResult& r) {
        db.Exec("ROLLBACK");
        return "PostgreSQL schema: " + what + ": " + r.error();
    };
    if (PgResult r = db.Exec("BEGIN"); !r.ok()) return fail("begin", r);
    if (PgResult r = db.Exec(kMigrationLock); !r.ok()) return fail("lock", r);
    if (PgResult r = db.Exec("CREATE TABLE IF NOT EXISTS schema_version(version INTEGER NOT NULL, applied BIGINT NOT NULL)"); !r.ok())
        return fail("version table", r);
    PgResult current = db.Exec("SELECT COALESCE(MAX(version), 0) FROM schema_version");
    if (!current.ok()) return fail("version", current);
    std::int64_t version = current.Int(0, 0);
    if (version > SchemaVersion()) {
        db.Exec("ROLLBACK");
        return "PostgreSQL schema is version " + std::to_string(version) + ", newer than this server's " +
               std::to_string(SchemaVersion()) + ": run a newer quenlit-server";
    }
    for (std::int64_t v = version; v < SchemaVersion(); ++v) {
        if (PgResult r = db.Script(kMigrations[v]); !r.ok()) return fail("migration " + std::to_string(v + 1), r);
        if (PgResult r = db.Exec("INSERT INTO schema_version(version, applied) VALUES($1, $2)", v + 1, NowSeconds()); !r.ok())
            return fail("version " + std::to_string(v + 1), r);
    }
    if (PgResult r = db.Exec("COMMIT"); !r.ok()) return fail("commit", r);
    return {};
}

std::unique_ptr<PgConnection> PostgresStore::AcquireReader() {
    {
        std::lock_guard<std::mutex> lock(mReaderMutex);
        if (!mReaders.empty()) {
            std::unique_ptr<PgConnection> db = std::move(mReaders.back());
            mReaders.pop_back();
            if (db->Revive()) return db;
        }
    }
    auto db = std::make_unique<PgConnection>(mConninfo);
    return db->ok() ? std::move(db) : nullptr;
}

void PostgresStore::ReleaseReader(std::unique_ptr<PgConnection> db) {
    if (!db) return;
    std::lock_guard<std::mutex> lock(mReaderMutex);
    mReaders.push_back(std::move(db));
}

template <class T, class F>
T PostgresStore::Read(F&& read) {
    std::unique_ptr<PgConnection> db = AcquireReader();
    if (!db) return T{};
    T out = read(*db);
    ReleaseReader(std::move(db));
    return out;
}

void PostgresStore::Queue(Job job) {
    // Closed: the job runs against no database and its completion hears of the failure.
    if (!mWriter || !mWrites.Push(job)) job(nullptr).finish(false);
}

void PostgresStore::RunBatch(std::deque<Job>& batch) {
    PgConnection& db = *mWriter;
    // Two nodes' batches can lock the same rows in opposite order; the database then tells one of
    // them to try again. Every job of the batch is run again then, since the loser's locks went
    // with its transaction, and a short pause that grows keeps the two from meeting again.
    constexpr int kAttempts = 6;
    for (int attempt = 1;; ++attempt) {
        db.TakeRetryable();
        bool begun = db.Revive() && db.Exec("BEGIN").ok();
        std::vector<std::function<void(bool)>> finish;
        finish.reserve(batch.size());
        bool lost = false;
        for (Job& job : batch) {
            if (!begun || lost) {
                finish.push_back(job(nullptr).finish);
                continue;
            }
            // A failed statement spoils the whole transaction unless it sits in a savepoint.
            db.Exec("SAVEPOINT w");
            Step step = job(&db);
            db.Exec(step.ok ? "RELEASE SAVEPOINT w" : "ROLLBACK TO SAVEPOINT w");
            finish.push_back(std::move(step.finish));
            lost = db.TakeRetryable() && attempt < kAttempts;
        }
        bool committed = false;
        if (begun && !lost) {
            committed = db.Exec("COMMIT").ok();
            lost = !committed && db.TakeRetryable() && attempt < kAttempts;
        }
        if (lost) {
            db.Exec("ROLLBACK");
            thread_local std::minstd_rand jitter{std::random_device{}()};
            std::this_thread::sleep_for(std::chrono::milliseconds(attempt * (3 + static_cast<int>(jitter() % 7))));
            continue;
        }
        if (!committed) {
            db.Exec("ROLLBACK");
            mDegraded = true;
        }
        for (auto& f : finish) f(committed);
        return;
    }
}

std::optional<Account> PostgresStore::AccountByName(const std::string& nameKey) {
    return Read<std::optional<Account>>([&](PgConnection& db) -> std::optional<Account> {
        PgResult r = db.Exec("SELECT id, name, pwhash FROM accounts WHERE name_key = $1", nameKey);
        if (r.rows() == 0) return std::nullopt;
        return Account{r.Int(0, 0), r.Text(0, 1), r.Text(0, 2)};
    });
}

std::optional<Account> PostgresStore::AccountById(std::int64_t id) {
    return Read<std::optional<Account>>([&](PgConnection& db) -> std::optional<Account> {
        PgResult r = db.Exec("SELECT id, name, pwhash FROM accounts WHERE id = $1", id);
        if (r.rows() == 0) return std::nullopt;
        return Account{r.Int(0, 0), r.Text(0, 1), r.Text(0, 2)};
    });
}

std::optional<std::pair<std::int64_t, std::int64_t>> PostgresStore::TokenAccount(const std::string& key, std::int64_t now) {
    return Read<std::optional<std::pair<std::int64_t, std::int64_t>>>(
        [&](PgConnection& db) -> std::optional<std::pair<std::int64_t, std::int64_t>> {
            PgResult r = db.Exec("SELECT account, expires FROM tokens WHERE key = $1 AND expires > $2", key, now);
            if (r.rows() == 0) return std::nullopt;
            return std::make_pair(r.Int(0, 0), r.Int(0, 1));
        });
}

std::vector<Account> PostgresStore::Friends(std::int64_t account) {
    return Read<std::vector<Account>>([&](PgConnection& db) {
        std::vector<Account> out;
        PgResult r = db.Exec("SELECT a.id, a.name FROM friends f JOIN accounts a ON a.id = f.friend WHERE f.account = $1 ORDER BY a.name_key",
                             account);
        for (int i = 0; i < r.rows(); ++i) out.push_back(Account{r.Int(i, 0), r.Text(i, 1), {}});
        return out;
    });
}

std::vector<AchievementState> PostgresStore::Achievements(std::int64_t account) {
    return Read<std::vector<AchievementState>>([&](PgConnection& db) {
        std::vector<AchievementState> out;
        PgResult r = db.Exec("SELECT id, steps, percent, unlocked_at FROM achievements WHERE account = $1", account);
        for (int i = 0; i < r.rows(); ++i) out.push_back(AchievementState{r.Text(i, 0), r.Int(i, 1), r.Real(i, 2), r.Int(i, 3)});
        return out;
    });
}

ScorePage PostgresStore::Scores(const ScoreQuery& query) {
    return Read<ScorePage>([&](PgConnection& db) {
        // $1 the board, $2 the accounts to rank ({} for everyone); the rest per statement.
        const std::string filter = " WHERE s.board = $1 AND (cardinality($2::bigint[]) = 0 OR s.account = ANY($2::bigint[]))";
        const std::string only = PgConnection::ToText(query.only);
        const char* better = query.largerIsBetter ? ">" : "<";
        const char* order = query.largerIsBetter ? " ORDER BY s.score DESC, s.seq ASC" : " ORDER BY s.score ASC, s.seq ASC";
        ScorePage page;
        PgResult count = db.Exec("SELECT COUNT(*) FROM scores s" + filter, query.board, only);
        page.total = count.Int(0, 0);
        std::int64_t offset = 0;
        if (query.aroundMe) {
            bool inCollection = query.only.empty();
            for (std::int64_t a : query.only) inCollection = inCollection || a == query.me;
            PgResult mine = db.Exec("SELECT score, seq FROM scores WHERE board = $1 AND account = $2", query.board, query.me);
            if (!inCollection || mine.rows() == 0) return page;
            PgResult above = db.Exec("SELECT COUNT(*) FROM scores s" + filter + " AND (s.score " + better + " $3 OR (s.score = $3 AND s.seq < $4))",
                                     query.board, only, mine.Int(0, 0), mine.Int(0, 1));
            offset = std::max<std::int64_t>(0, above.Int(0, 0) - (query.rows - 1) / 2);
        }
        PgResult rows = db.Exec("SELECT s.account, a.name, s.score FROM scores s JOIN accounts a ON a.id = s.account" + filter + order +
                                    " LIMIT $3 OFFSET $4",
                                query.board, only, query.rows, offset);
        for (int i = 0; i < rows.rows(); ++i) page.rows.push_back(ScoreEntry{offset + 1 + i, rows.Int(i, 0), rows.Text(i, 1), rows.Int(i, 2)});
        return page;
    });
}

std::vector<Report> PostgresStore::Reports(const std::string& kind) {
    return Read<std::vector<Report>>([&](PgConnection& db) {
        std::vector<Report> out;
        PgResult r = db.Exec("SELECT id, at, fields FROM reports WHERE kind = $1 ORDER BY id", kind);
        for (int i = 0; i < r.rows(); ++i) out.push_back(Report{r.Int(i, 0), r.Int(i, 1), FieldsFromText(r.Text(i, 2))});
        return out;
    });
}

void PostgresStore::CreateAccount(const std::string& name, const std::string& nameKey, const std::string& passwordHash,
                                  std::function<void(Outcome, std::int64_t)> done) {
    Queue([=](PgConnection* db) -> Step {
        if (!db) return {false, [=](bool) { done(Outcome::Failed, 0); }};
        PgResult r = db->Exec("INSERT INTO accounts(name, name_key, pwhash, created) VALUES($1, $2, $3, $4) "
                              "ON CONFLICT (name_key) DO NOTHING RETURNING id",
                              name, nameKey, passwordHash, NowSeconds());
        bool ran = r.ok(), taken = ran && r.rows() == 0;
        std::int64_t id = ran && !taken ? r.Int(0, 0) : 0;
        return {ran, [=](bool committed) {
                    Outcome o = Fate(committed && ran, !taken);
                    done(o, o == Outcome::Ok ? id : 0);
                }};
    });
}

void PostgresStore::AddToken(const std::string& key, std::int64_t account, std::int64_t expires, Done done) {
    Queue([=](PgConnection* db) -> Step {
        bool ok = db && db->Exec("INSERT INTO tokens(key, account, expires) VALUES($1, $2, $3) "
                                 "ON CONFLICT (key) DO UPDATE SET account = EXCLUDED.account, expires = EXCLUDED.expires",
                                 key, account, expires)
                            .ok();
        return {ok, [=](bool committed) { done(Fate(committed && ok, true)); }};
    });
}

void PostgresStore::RevokeToken(const std::string& key, Done done) {
    Queue([=](PgConnection* db) -> Step {
        bool ok = db && db->Exec("DELETE FROM tokens WHERE key = $1", key).ok();
        return {ok, [=](bool committed) { done(Fate(committed && ok, true)); }};
    });
}

void PostgresStore::AddFriend(std::int64_t account, std::int64_t other, Done done) {
    Queue([=](PgConnection* db) -> Step {
        bool ok = db && db->Exec("INSERT INTO friends(account, friend) VALUES($1, $2) ON CONFLICT DO NOTHING", account, other).ok();
        return {ok, [=](bool committed) { done(Fate(committed && ok, true)); }};
    });
}

void PostgresStore::RemoveFriend(std::int64_t account, std::int64_t other, Done done) {
    Queue([=](PgConnection* db) -> Step {
        bool ran = false, removed = false;
        if (db) {
            PgResult r = db->Exec("DELETE FROM friends WHERE account = $1 AND friend = $2 RETURNING friend", account, other);
            ran = r.ok();
            removed = r.rows() > 0;
        }
        return {ran, [=](bool committed) { done(Fate(committed && ran, removed)); }};
    });
}

void PostgresStore::ChangeAchievement(std::int64_t account, const std::string& id, AchievementChange change,
                                      std::function<void(Outcome, AchievementState, AchievementState)> done) {
    Queue([=](PgConnection* db) -> Step {
        AchievementState before{id, 0, 0, 0}, after = before;
        bool ok = false;
        if (db) {
            // The row exists and is locked before it is read: another node's change waits for ours.
            ok = db->Exec("INSERT INTO achievements(account, id, steps, percent, unlocked_at) VALUES($1, $2, 0, 0, 0) "
                          "ON CONFLICT DO NOTHING",
                          account, id)
                     .ok();
            PgResult read = ok ? db->Exec("SELECT steps, percent, unlocked_at FROM achievements WHERE account = $1 AND id = $2 FOR UPDATE",
                                          account, id)
                               : PgResult(nullptr);
            ok = ok && read.ok() && read.rows() == 1;
            if (ok) {
                before = AchievementState{id, read.Int(0, 0), read.Real(0, 1), read.Int(0, 2)};
                after = change(before);
                ok = db->Exec("UPDATE achievements SET steps = $3, percent = $4, unlocked_at = $5 WHERE account = $1 AND id = $2", account,
                              id, after.steps, after.percent, after.unlockedAt)
                         .ok();
            }
        }
        return {ok, [=](bool committed) { done(Fate(committed && ok, true), before, after); }};
    });
}

void PostgresStore::SubmitScore(const std::string& board, std::int64_t account, std::int64_t score, bool largerIsBetter,
                                std::function<void(Outcome, std::int64_t, bool)> done) {
    Queue([=](PgConnection* db) -> Step {
        bool ok = false, improved = false;
        std::int64_t best = score;
        if (db) {
            // One statement decides and writes, so two nodes submitting at once keep the better.
            PgResult up = db->Exec(std::string("INSERT INTO scores(board, account, score, seq) VALUES($1, $2, $3, $4) "
                                               "ON CONFLICT (board, account) DO UPDATE SET score = EXCLUDED.score, seq = EXCLUDED.seq "
                                               "WHERE EXCLUDED.score ") +
                                       (largerIsBetter ? ">" : "<") + " scores.score RETURNING score",
                                   board, account, score, NowMicros());
            ok = up.ok();
            improved = ok && up.rows() == 1;
            if (ok && !improved) {
                PgResult kept = db->Exec("SELECT score FROM scores WHERE board = $1 AND account = $2", board, account);
                ok = kept.ok() && kept.rows() == 1;
                best = kept.Int(0, 0);
            }
        }
        return {ok, [=](bool committed) { done(Fate(committed && ok, true), best, improved); }};
    });
}

void PostgresStore::AddReport(const std::string& kind, FormFields fields, Done done) {
    std::string text = FieldsText(fields);
    Queue([=](PgConnection* db) -> Step {
        bool ok = db && db->Exec("INSERT INTO reports(kind, at, fields) VALUES($1, $2, $3)", kind, NowSeconds(), text).ok();
        return {ok, [=](bool committed) { done(Fate(committed && ok, true)); }};
    });
}

void PostgresStore::AddAnalytics(const std::string& batch, std::vector<AnalyticsEvent> events, Done done) {
    Queue([=, events = std::move(events)](PgConnection* db) -> Step {
        bool ok = false, again = false;
        if (db) {
            std::int64_t at = NowSeconds();
            PgResult mark = db->Exec("INSERT INTO analytics_batches(batch, at) VALUES($1, $2) ON CONFLICT DO NOTHING RETURNING batch", batch, at);
            ok = mark.ok() && mark.rows() == 1;
            again = mark.ok() && mark.rows() == 0;
            for (std::size_t i = 0; ok && i < events.size(); ++i) {
                const AnalyticsEvent& e = events[i];
                ok = db->Exec("INSERT INTO analytics(batch, at, name, param, type, value) VALUES($1, $2, $3, $4, $5, $6)", batch, at, e.name,
                              e.param, e.type, e.value)
                         .ok();
            }
        }
        // A half-written batch is undone by its savepoint: whole or nothing.
        return {ok || again, [=](bool committed) {
                    done(!committed ? Outcome::Failed : ok ? Outcome::Ok : again ? Outcome::Conflict : Outcome::Failed);
                }};
    });
}

std::vector<AnalyticsEvent> PostgresStore::Analytics() {
    return Read<std::vector<AnalyticsEvent>>([&](PgConnection& db) {
        std::vector<AnalyticsEvent> out;
        PgResult r = db.Exec("SELECT id, at, batch, name, param, type, value FROM analytics ORDER BY id");
        for (int i = 0; i < r.rows(); ++i)
            out.push_back(AnalyticsEvent{r.Int(i, 0), r.Int(i, 1), r.Text(i, 2), r.Text(i, 3), r.Text(i, 4), r.Text(i, 5), r.Text(i, 6)});
        return out;
    });
}

}  // namespace quenlit::server
