// The store's promises, held by every implementation alike: the SQLite file and, when this
// build has libpq, PostgreSQL (a private cluster started for these tests). Names conflict
// ignoring nothing but the key given, tokens expire and are revoked, friends lists belong to
// their owner, achievements change in one step, scores keep the better one and rank with ties
// broken by who got there first, reports keep their fields, analytics batches are kept once,
// and all of it survives a reopen.
#include <future>
#include <thread>

#include "ClusterFixture.h"
#include "OpenStore.h"
#ifdef QUENLIT_HAVE_POSTGRES
#include "PostgresStore.h"
#endif

namespace quenlit::server::test {
namespace {

using Outcome = Store::Outcome;

// Each test runs once per backend, with the backend's name as the parameter. The store reports the
// result of a write through a callback, so the helpers below turn such calls into blocking ones
// and the tests read as plain sequences.
class StoreContract : public ::testing::TestWithParam<std::string> {
protected:
    // PostgreSQL tests share one cluster, but each gets a new database, so they cannot see each
    // other's rows. If the cluster did not start, the ASSERT returns before a store is opened.
    void SetUp() override {
#ifdef QUENLIT_HAVE_POSTGRES
        if (GetParam() == "postgresql") {
            PgCluster& pg = PgCluster::Shared();
            ASSERT_EQ(pg.error(), "");
            mAddress = pg.NewDatabase();
        }
#endif
        Open();
    }
    // Uses the same folder and address on each call, which is why a second Open finds what the
    // first store wrote.
    void Open() {
        Settings s;
        s.data = mDir.path();
        s.store = mAddress;
        std::string err;
        mStore = OpenStore(s, err);
        ASSERT_TRUE(mStore) << err;
    }
    void Reopen() {
        // The old store is destroyed before the new one is created, so the two never have the data
        // open together and nothing can be answered from the old one's memory.
        mStore.reset();
        Open();
    }

    // Returns the outcome and the new account's id. The callback refers to the local promise,
    // which holds only because get() blocks until it has been called.
    std::pair<Outcome, std::int64_t> CreateAccount(const std::string& name) {
        std::promise<std::pair<Outcome, std::int64_t>> p;
        std::string key = name;
        // The store is handed a ready-made key and compares that, not the name: "Ann" and "ANN"
        // both become "ann". The cast to unsigned char is needed because tolower is undefined for
        // negative values.
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        mStore->CreateAccount(name, key, "hash-of-" + name, [&](Outcome o, std::int64_t id) { p.set_value({o, id}); });
        return p.get_future().get();
    }
    // Runs any store call that ends in a lone Outcome: the caller's lambda gets the callback and
    // passes it on as the last argument.
    template <class Call>
    Outcome Wait(Call call) {
        std::promise<Outcome> p;
        call([&](Outcome o) { p.set_value(o); });
        return p.get_future().get();
    }
    // Returns the outcome, the best score now kept and whether this call improved it. With larger
    // set to false, the smaller score wins.
    std::tuple<Outcome, std::int64_t, bool> Submit(const std::string& board, std::int64_t account, std::int64_t score, bool larger = true) {
        std::promise<std::tuple<Outcome, std::int64_t, bool>> p;
        mStore->SubmitScore(board, account, score, larger, [&](Outcome o, std::int64_t best, bool improved) { p.set_value({o, best, improved}); });
        return p.get_future().get();
    }
    // The new state is worked out by a function that the store calls with the current one, so the
    // caller never reads and writes back in two separate steps. Dividing by 3.0 gives fractions
    // with no exact binary form, a harder test for storing doubles than round numbers.
    AchievementState AddSteps(Store& store, std::int64_t account, const std::string& id, std::int64_t steps) {
        std::promise<AchievementState> p;
        store.ChangeAchievement(
            account, id,
            [steps](const AchievementState& st) {
                AchievementState next = st;
                next.steps += steps;
                next.percent = static_cast<double>(next.steps) / 3.0;
                return next;
            },
            [&](Outcome o, AchievementState, AchievementState after) {
                EXPECT_EQ(o, Outcome::Ok);
                p.set_value(after);
            });
        return p.get_future().get();
    }

    TempDir mDir;
    std::string mAddress;  // empty: SQLite
    std::unique_ptr<Store> mStore;
};

TEST_P(StoreContract, AccountsTokensAndFriendsKeepTheirRulesAcrossAReopen) {
    auto [ok, ann] = CreateAccount("Ann");
    ASSERT_EQ(ok, Outcome::Ok);
    EXPECT_EQ(CreateAccount("ANN").first, Outcome::Conflict);  // same key
    auto [ok2, bob] = CreateAccount("Bob");
    auto [ok3, cy] = CreateAccount("Cy");
    ASSERT_EQ(ok2, Outcome::Ok);
    ASSERT_EQ(ok3, Outcome::Ok);
    EXPECT_NE(ann, bob);

    EXPECT_EQ(Wait([&](auto d) { mStore->AddToken("live", ann, 2000, d); }), Outcome::Ok);
    EXPECT_EQ(Wait([&](auto d) { mStore->AddToken("gone", bob, 2000, d); }), Outcome::Ok);
    EXPECT_EQ(Wait([&](auto d) { mStore->RevokeToken("gone", d); }), Outcome::Ok);
    // Cy is added before Bob, so that the list checked below can come out as Bob, Cy only if it is
    // sorted by name.
    EXPECT_EQ(Wait([&](auto d) { mStore->AddFriend(ann, cy, d); }), Outcome::Ok);
    EXPECT_EQ(Wait([&](auto d) { mStore->AddFriend(ann, bob, d); }), Outcome::Ok);
    EXPECT_EQ(Wait([&](auto d) { mStore->AddFriend(ann, bob, d); }), Outcome::Ok);  // already there
    // Ann has Bob on her list but Bob does not have Ann; removing a friend who is not there is a
    // Conflict, not Ok.
    EXPECT_EQ(Wait([&](auto d) { mStore->RemoveFriend(bob, ann, d); }), Outcome::Conflict);  // Bob's list is his own

    Reopen();
    // Looked up by the lower-case key, while the account keeps its original spelling. The ASSERT
    // guards the dereference on the next line.
    ASSERT_TRUE(mStore->AccountByName("ann"));
    EXPECT_EQ(mStore->AccountByName("ann")->name, "Ann");
    EXPECT_EQ(mStore->AccountById(bob)->passwordHash, "hash-of-Bob");
    EXPECT_FALSE(mStore->AccountByName("nobody"));
    // The time is passed in, so expiry is tested without waiting. The end is exclusive: a token
    // that expires at 2000 is good at 1999 and no longer at 2000. The result pairs the account
    // with the expiry time.
    EXPECT_EQ(mStore->TokenAccount("live", 1999), std::make_pair(ann, std::int64_t{2000}));
    EXPECT_FALSE(mStore->TokenAccount("live", 2000));  // expired
    // Time 0 is long before this token's expiry, so only the revocation can explain that it is not
    // found.
    EXPECT_FALSE(mStore->TokenAccount("gone", 0));
    std::vector<Account> friends = mStore->Friends(ann);
    // Two entries, not three: adding Bob a second time was Ok but left no duplicate.
    ASSERT_EQ(friends.size(), 2u);
    EXPECT_EQ(friends[0].name, "Bob");  // by name
    EXPECT_EQ(friends[1].name, "Cy");
    EXPECT_TRUE(mStore->Friends(bob).empty());
    EXPECT_EQ(Wait([&](auto d) { mStore->RemoveFriend(ann, bob, d); }), Outcome::Ok);
    EXPECT_EQ(mStore->Friends(ann).size(), 1u);
}

TEST_P(StoreContract, ScoresKeepTheBetterAndRankTiesByWhoGotThereFirst) {
    std::vector<std::int64_t> ids;
    for (const char* name : {"P1", "P2", "P3", "P4"}) ids.push_back(CreateAccount(name).second);
    // P3 reaches 30 before P4 does: P3 ranks first of the two.
    struct Case {
        std::size_t who;
        std::int64_t score;
        std::int64_t best;
        bool improved;
    } cases[] = {{0, 10, 10, true}, {1, 20, 20, true}, {2, 30, 30, true}, {3, 30, 30, true},
                 {1, 5, 20, false},  {0, 40, 40, true}, {0, 40, 40, false}};
    for (const Case& c : cases) {
        auto [o, best, improved] = Submit("b", ids[c.who], c.score);
        EXPECT_EQ(o, Outcome::Ok);
        EXPECT_EQ(best, c.best) << c.who << " " << c.score;
        EXPECT_EQ(improved, c.improved) << c.who << " " << c.score;
    }
    // A board where smaller is better, with a value of more than 53 bits to show that negative
    // scores are kept exactly as well.
    auto [o, best, improved] = Submit("low", ids[0], -9007199254740993LL, false);
    EXPECT_EQ(best, -9007199254740993LL);
    EXPECT_EQ(std::get<1>(Submit("low", ids[0], 7, false)), -9007199254740993LL);  // smaller is better

    Reopen();
    // The query gives, in order: the board, whether larger is better, whether to centre on an
    // account, that account, the number of rows, and the accounts to rank among, where an empty
    // list means everyone.
    ScorePage top = mStore->Scores({"b", true, false, 0, 10, {}});
    EXPECT_EQ(top.total, 4);
    ASSERT_EQ(top.rows.size(), 4u);
    std::vector<std::string> order;
    for (const ScoreEntry& e : top.rows) order.push_back(e.name + "@" + std::to_string(e.rank));
    // Tied players do not share a rank: P3 and P4 both have 30 but stand at 2 and 3. The order
    // must hold after the reopen, so it has to come from stored data.
    EXPECT_EQ(order, (std::vector<std::string>{"P1@1", "P3@2", "P4@3", "P2@4"}));

    ScorePage around = mStore->Scores({"b", true, true, ids[3], 1, {}});
    ASSERT_EQ(around.rows.size(), 1u);
    EXPECT_EQ(around.rows[0].rank, 3);
    // Ranks only P2 (20) and P4 (30); the total counts this group, not all four players.
    ScorePage friends = mStore->Scores({"b", true, false, ids[1], 10, {ids[1], ids[3]}});
    EXPECT_EQ(friends.total, 2);
    ASSERT_EQ(friends.rows.size(), 2u);
    EXPECT_EQ(friends.rows[0].name, "P4");
    // P1 leads the board but is not among the accounts listed, so there is no row to centre on and
    // the page is empty.
    EXPECT_TRUE(mStore->Scores({"b", true, true, ids[0], 3, {ids[1]}}).rows.empty());  // not in the collection
    EXPECT_EQ(mStore->Scores({"low", false, false, 0, 10, {}}).rows.at(0).score, -9007199254740993LL);
}

TEST_P(StoreContract, AchievementsChangeInOneStepAndReportsKeepTheirFields) {
    std::int64_t ann = CreateAccount("Ann").second;
    // No state exists yet, so the change function starts from zero steps: 0 + 2 = 2, and then 2 +
    // 3 = 5.
    EXPECT_EQ(AddSteps(*mStore, ann, "a", 2).steps, 2);
    EXPECT_EQ(AddSteps(*mStore, ann, "a", 3).steps, 5);
    // Values that break careless storage: a quotation mark, a tab, a line break, non-ASCII
    // letters, SQL text and an empty string. All of them must come back as plain data.
    FormFields fields = {{"a", "Quenlit"}, {"ms", "quote \" tab\t new\nline ünï ' ; DROP TABLE reports; --"}, {"e", ""}};
    EXPECT_EQ(Wait([&](auto d) { mStore->AddReport("error", fields, d); }), Outcome::Ok);
    EXPECT_EQ(Wait([&](auto d) { mStore->AddReport("feedback", {{"m", "second"}}, d); }), Outcome::Ok);
    // The events leave their batch empty; the store fills it in from the id given to AddAnalytics,
    // as the check for "b1" below shows.
    std::vector<AnalyticsEvent> events = {{0, 0, "", "Singleplayer", "Rematch", "string", ""}, {0, 0, "", "Size", "", "int", "7"}};
    EXPECT_EQ(Wait([&](auto d) { mStore->AddAnalytics("b1", events, d); }), Outcome::Ok);
    EXPECT_EQ(Wait([&](auto d) { mStore->AddAnalytics("b1", events, d); }), Outcome::Conflict);  // kept once

    Reopen();
    std::vector<AchievementState> states = mStore->Achievements(ann);
    // Both changes went to the same record, so there is one state and not two.
    ASSERT_EQ(states.size(), 1u);
    EXPECT_EQ(states[0].steps, 5);
    EXPECT_DOUBLE_EQ(states[0].percent, 5.0 / 3.0);  // a double comes back exactly
    std::vector<Report> errors = mStore->Reports("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].fields, fields);
    // AddReport is given no time; the store stamps the report itself.
    EXPECT_GT(errors[0].at, 0);
    EXPECT_EQ(mStore->Reports("feedback").size(), 1u);
    std::vector<AnalyticsEvent> kept = mStore->Analytics();
    // Still two events: the repeated batch was refused as a whole.
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[1].batch, "b1");
    EXPECT_EQ(kept[1].value, "7");
    EXPECT_FALSE(mStore->Degraded());
}

// Runs the whole contract once per backend. The comma sits inside the #ifdef so that the list
// stays valid with SQLite alone. The lambda makes the backend's name part of the test name, where
// GoogleTest allows only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Backends, StoreContract,
                         ::testing::Values("sqlite"
#ifdef QUENLIT_HAVE_POSTGRES
                                           ,
                                           "postgresql"
#endif
                                           ),
                         [](const ::testing::TestParamInfo<std::string>& param) { return param.param; });

#ifdef QUENLIT_HAVE_POSTGRES
// What only a shared database has to get right: several nodes at once.
class PostgresNodes : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(PgCluster::Shared().error(), "");
        mAddress = PgCluster::Shared().NewDatabase();
    }
    std::string mAddress;
};

// Two stores on one database stand in for two server nodes. Each adds 40 single steps to the same
// achievement from its own thread; if one node overwrote a state the other had just changed, the
// sum would fall short of 80.
TEST_F(PostgresNodes, TwoNodesChangingOnePlayersStateAtOnceLoseNothing) {
    PostgresStore a(mAddress), b(mAddress);  // both migrate: only one may create the tables
    ASSERT_EQ(a.error(), "");
    ASSERT_EQ(b.error(), "");
    std::promise<std::int64_t> made;
    a.CreateAccount("Ann", "ann", "h", [&](Outcome, std::int64_t id) { made.set_value(id); });
    std::int64_t ann = made.get_future().get();
    const int perNode = 40;
    // Counts the callbacks still to come, 80 in all. They may run on different threads, hence the
    // atomics.
    std::atomic<int> left{2 * perNode}, failed{0};
    std::promise<void> all;
    auto bump = [&](PostgresStore& store) {
        for (int i = 0; i < perNode; ++i) {
            store.ChangeAchievement(
                ann, "wins",
                [](const AchievementState& st) {
                    AchievementState n = st;
                    ++n.steps;
                    return n;
                },
                [&](Outcome o, AchievementState, AchievementState) {
                    if (o != Outcome::Ok) ++failed;
                    // The decrement is atomic, so exactly one callback sees zero and the promise
                    // is set once; setting it twice would throw. Failures are counted before this
                    // line, so the total is complete when the wait ends.
                    if (--left == 0) all.set_value();
                });
            // Scores for the same player are mixed in to add contention. Their results are not
            // counted, and the wait below does not cover them.
            store.SubmitScore("b", ann, i, true, [](Outcome, std::int64_t, bool) {});
        }
    };
    std::thread ta([&] { bump(a); }), tb([&] { bump(b); });
    ta.join();
    tb.join();
    // Joining the threads only means that all changes have been handed over; this waits until each
    // one has been answered.
    all.get_future().get();
    EXPECT_EQ(failed, 0);
    // Read through the second node, which must also see what the first one wrote.
    ASSERT_EQ(b.Achievements(ann).size(), 1u);
    EXPECT_EQ(b.Achievements(ann)[0].steps, 2 * perNode);
}

TEST_F(PostgresNodes, TheSchemaIsVersionedAndANewerOneIsRefused) {
    { PostgresStore first(mAddress); ASSERT_EQ(first.error(), ""); }
    {
        PostgresStore again(mAddress);  // nothing left to migrate
        EXPECT_EQ(again.error(), "");
    }
    PgConnection db(mAddress);
    PgResult v = db.Exec("SELECT MAX(version), COUNT(*) FROM schema_version");
    EXPECT_EQ(v.Int(0, 0), PostgresStore::SchemaVersion());
    // The highest version equals the number of rows, so each migration leaves a row of its own
    // instead of overwriting a single one.
    EXPECT_EQ(v.Int(0, 1), PostgresStore::SchemaVersion());
    // Makes the database look as if a later build had already migrated it, one version past what
    // this one knows.
    ASSERT_TRUE(db.Exec("INSERT INTO schema_version(version, applied) VALUES($1, 0)", std::int64_t{PostgresStore::SchemaVersion() + 1}).ok());
    PostgresStore newer(mAddress);
    // A refused schema is reported through error(), not thrown, so a caller has to check it after
    // construction.
    EXPECT_NE(newer.error().find("newer"), std::string::npos) << newer.error();

    // Nothing is expected to listen on port 1, and the two-second limit keeps the test short if
    // the attempt hangs. This failure, too, comes back through error().
    PostgresStore unreachable("postgresql://quenlit@127.0.0.1:1/none?connect_timeout=2");
    EXPECT_NE(unreachable.error().find("cannot reach PostgreSQL"), std::string::npos);
}
#endif

}  // namespace
}  // namespace quenlit::server::test
