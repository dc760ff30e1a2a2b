// The embedded store: one SQLite file in WAL mode with synchronous=FULL. One writer thread
// takes every queued write, runs the lot in one transaction and commits it (a group
// commit: one fsync for many writes), then runs their completions. Readers use their own
// connections from a small pool and never wait for the writer.
#pragma once

#include <atomic>
#include <deque>
#include <mutex>

#include "Store.h"
#include "WriteQueue.h"

struct sqlite3;

namespace quenlit::server {

class SqliteStore final : public Store {
public:
    // Opens (creating when needed) DIR/quenlit-server.sqlite3; error() says why it failed.
    explicit SqliteStore(const std::string& dir);
    ~SqliteStore() override;  // finishes every queued write first
    const std::string& error() const { return mError; }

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
    // Runs on the writer inside the open transaction; returns what to call once the
    // transaction's fate (committed or not) is known.
    using Job = std::function<std::function<void(bool committed)>(sqlite3*)>;
    void Queue(Job job);
    void RunBatch(std::deque<Job>& batch);
    sqlite3* Open();
    sqlite3* AcquireReader();
    void ReleaseReader(sqlite3* db);
    // Runs a read on a pooled connection; without one, an empty T.
    template <class T, class F>
    T Read(F&& read);

    std::string mPath;
    std::string mError;
    sqlite3* mWriter = nullptr;
    std::atomic<bool> mDegraded{false};
    std::mutex mReaderMutex;
    std::vector<sqlite3*> mReaders;
    WriteQueue<Job> mWrites;  // last: stopped first, while the rest still stands
};

}  // namespace quenlit::server
