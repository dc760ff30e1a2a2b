// The shared store of a cluster: PostgreSQL, reached with libpq. The schema is created and
// brought up to date at start (versioned, under an advisory lock so nodes starting together
// migrate once). Like the embedded store, one writer thread takes every queued write and runs
// the lot in one transaction (each write in its own savepoint, so one failure spoils only
// itself), and completions run after COMMIT returns. Writes that read first lock their row, so
// nodes writing the same player's state at once never lose an update. Reads use pooled
// connections of their own.
#pragma once

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

#include "PgConnection.h"
#include "Store.h"
#include "WriteQueue.h"

namespace quenlit::server {

class PostgresStore final : public Store {
public:
    // conninfo: a libpq URI or key=value string; error() says why it could not start.
    explicit PostgresStore(const std::string& conninfo);
    ~PostgresStore() override;  // finishes every queued write first
    const std::string& error() const { return mError; }
    // The schema version this build migrates to.
    static int SchemaVersion();

    std::optional<Account> AccountByName(const std::string& nameKey) override;
    std::optional<Account> AccountById(std::int64_t id) override;
    std::optional<std::pair<std::int64_t, std::int64_t>> TokenAccount(const std::string& key, std::int64_t now) override;
    std::vector<Account> Friends(std::int64_t account) override;
    std::vector<AchievementState> Achievements(std::int64_t account) override;
    ScorePage Scores(const ScoreQuery& query) override;
    std::vector<Report> Reports(const std::string& kind) override;
    bool Degraded() const override { return mDegraded; }

    void CreateAccount(const std::string& name, const std::string& nameKey, const std::string& passwordHash,
                       std::function<void(Outcome, std::int64_t)> done) override;
    void AddToken(const std::string& key, std::int64_t account, std::int64_t expires, Done done) override;
    void RevokeToken(const std::string& key, Done done) override;
    void AddFriend(std::int64_t account, std::int64_t other, Done done) override;
    void RemoveFriend(std::int64_t account, std::int64_t other, Done done) override;
    void ChangeAchievement(std::int64_t account, const std::string& id, AchievementChange change,
                           std::function<void(Outcome, AchievementState, AchievementState)> done) override;
    void SubmitScore(const std::string& board, std::int64_t account, std::int64_t score, bool largerIsBetter,
                     std::function<void(Outcome, std::int64_t, bool)> done) override;
    void AddReport(const std::string& kind, FormFields fields, Done done) override;
    void AddAnalytics(const std::string& batch, std::vector<AnalyticsEvent> events, Done done) override;
    std::vector<AnalyticsEvent> Analytics() override;

private:
    // What a write did inside the transaction, and what to call once its fate is known.
    struct Step {
        bool ok = false;
        std::function<void(bool committed)> finish;
    };
    using Job = std::function<Step(PgConnection*)>;
    void Queue(Job job);
    void RunBatch(std::deque<Job>& batch);
    std::string Migrate();
    std::unique_ptr<PgConnection> AcquireReader();
    void ReleaseReader(std::unique_ptr<PgConnection> db);
    // Runs a read on a pooled connection; without one, an empty T.
    template <class T, class F>
    T Read(F&& read);

    std::string mConninfo;
    std::string mError;
    std::unique_ptr<PgConnection> mWriter;
    std::atomic<bool> mDegraded{false};
    std::mutex mReaderMutex;
    std::vector<std::unique_ptr<PgConnection>> mReaders;
    WriteQueue<Job> mWrites;  // last: stopped first, while the rest still stands
};

}  // namespace quenlit::server
