// What the server keeps across restarts: accounts, sign-in tokens (hashed), friends lists,
// achievement states, leaderboard entries, the game's error and feedback reports and its
// usage events.
// Reads answer at once from any thread. Writes are queued; each completion runs once the
// write is durable (or has failed), on the store's own thread, so an acknowledgement sent
// from it never promises something a crash could take back. A read sees every write whose
// completion has run. SQLite is the embedded implementation; another database fits behind
// the same calls.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quenlit::server {

struct Account {
    std::int64_t id = 0;
    std::string name;
    std::string passwordHash;
};

struct AchievementState {
    std::string id;
    std::int64_t steps = 0;
    double percent = 0;
    std::int64_t unlockedAt = 0;  // seconds since 1970, 0 while locked
};

struct ScoreEntry {
    std::int64_t rank = 0;
    std::int64_t account = 0;
    std::string name;
    std::int64_t score = 0;
};

struct ScoreQuery {
    std::string board;
    bool largerIsBetter = true;
    bool aroundMe = false;               // false: from the top
    std::int64_t me = 0;
    std::int64_t rows = 10;
    std::vector<std::int64_t> only;      // non-empty: rank these accounts alone
};

struct ScorePage {
    std::vector<ScoreEntry> rows;
    std::int64_t total = 0;
};

using FormFields = std::vector<std::pair<std::string, std::string>>;

struct Report {
    std::int64_t id = 0;
    std::int64_t at = 0;
    FormFields fields;
};

// One usage event as the game logged it; id and at (seconds since 1970) are the store's.
struct AnalyticsEvent {
    std::int64_t id = 0;
    std::int64_t at = 0;
    std::string batch;
    std::string name;
    std::string param;
    std::string type;   // string, int, double or long
    std::string value;  // as text
};

// How a report's fields are kept in one text column (a JSON list of pairs), in any store.
std::string FieldsText(const FormFields& fields);
FormFields FieldsFromText(const std::string& text);

class Store {
public:
    enum class Outcome { Ok, Conflict, Failed };  // Conflict: a name taken, nothing to remove
    using Done = std::function<void(Outcome)>;
    using AchievementChange = std::function<AchievementState(const AchievementState&)>;

    virtual ~Store() = default;

    virtual std::optional<Account> AccountByName(const std::string& nameKey) = 0;
    virtual std::optional<Account> AccountById(std::int64_t id) = 0;
    // The account and expiry of a live token key.
    virtual std::optional<std::pair<std::int64_t, std::int64_t>> TokenAccount(const std::string& key, std::int64_t now) = 0;
    virtual std::vector<Account> Friends(std::int64_t account) = 0;
    virtual std::vector<AchievementState> Achievements(std::int64_t account) = 0;
    virtual ScorePage Scores(const ScoreQuery& query) = 0;
    virtual std::vector<Report> Reports(const std::string& kind) = 0;
    // A write has failed since the store opened: what reads return may not have been kept.
    virtual bool Degraded() const = 0;

    virtual void CreateAccount(const std::string& name, const std::string& nameKey, const std::string& passwordHash,
                               std::function<void(Outcome, std::int64_t id)> done) = 0;
    virtual void AddToken(const std::string& key, std::int64_t account, std::int64_t expires, Done done) = 0;
    virtual void RevokeToken(const std::string& key, Done done) = 0;
    virtual void AddFriend(std::int64_t account, std::int64_t other, Done done) = 0;
    virtual void RemoveFriend(std::int64_t account, std::int64_t other, Done done) = 0;
    // Reads the current state, applies change and stores the result in one step.
    virtual void ChangeAchievement(std::int64_t account, const std::string& id, AchievementChange change,
                                   std::function<void(Outcome, AchievementState before, AchievementState after)> done) = 0;
    // Keeps the better of the stored and the submitted score.
    virtual void SubmitScore(const std::string& board, std::int64_t account, std::int64_t score, bool largerIsBetter,
                             std::function<void(Outcome, std::int64_t best, bool improved)> done) = 0;
    virtual void AddReport(const std::string& kind, FormFields fields, Done done) = 0;

    // A batch of usage events, kept whole or not at all; Conflict when that batch id is
    // stored already (nothing is added). A store that keeps no analytics refuses them.
    virtual void AddAnalytics(const std::string& batch, std::vector<AnalyticsEvent> events, Done done) {
        (void)batch;
        (void)events;
        done(Outcome::Failed);
    }
    // Every stored event, oldest first.
    virtual std::vector<AnalyticsEvent> Analytics() { return {}; }
};

}  // namespace quenlit::server
