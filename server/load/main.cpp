// quenlit-load: drives a running quenlit-server the way many games would and reports what
// it saw. Modes:
//   relay  N two-player quick-match rooms; each player sends a move every --interval-ms;
//          relay latency is sender-to-recipient through the server.
//   echo   the same clients and rate, each sending `echo` to itself: the baseline of the
//          same WebSocket stack without a room in between.
//   writes closed-loop durable writes: leaderboard submits over WebSocket (--writes ws) or
//          error reports over HTTP (--writes http); --acked FILE keeps what was acknowledged.
//   verify reads `quenlit-server report errors` output on stdin and checks every write in
//          --acked FILE is there.
// --procs P splits the clients over P processes (each process may hold only so many
// sockets). --ports P1,P2,... spreads the players over several nodes of a cluster: every
// other room has its two players on two different nodes, and the relay latency is also
// given apart for same-node and cross-node rooms. --watch NAME=PID (repeatable) reports the
// CPU and peak memory of that process and its children (PostgreSQL's backends, say), and
// load_cpu_cores / load_busiest_thread say what this program itself used while it measured
// (a thread near 1.0 means the figures are its own). Results print as one JSON object.
#include <deque>
#include <filesystem>
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

// Filled once by main, then copied into each forked child, which sets its own proc. Players and
// reporters hold a reference to their child's copy, so it must not change while they run.
struct Options {
    std::string host = "127.0.0.1";
    unsigned short port = 8080;
    std::vector<unsigned short> ports;  // empty: just `port`
    std::vector<std::pair<std::string, int>> watch;
    std::string mode = "relay";
    std::string writes = "ws";
    int rooms = 100;
    int clients = 50;  // writes mode
    int threads = 4;
    int procs = 1;
    int intervalMs = 500;
    double seconds = 10;
    // The first half of the ramp opens connections, the second half leaves time for accounts and
    // rooms to be ready. Measuring starts only when the whole ramp is over.
    double rampSeconds = 20;
    std::string acked;
    std::string prefix;
    int serverPid = 0;
    int proc = 0;  // which child this is
};

// The steady clock counts from one origin for all processes of a Linux machine, so a start time
// taken before the fork means the same instant in every child.
std::int64_t NowNs() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// Latency in microseconds, 1 µs buckets up to 1 s and one overflow bucket.
struct Histogram {
    // Index 1000000 is the overflow bucket. One histogram takes about 8 MB, so there is one per
    // thread and kind of room, not one per client.
    std::vector<std::uint64_t> buckets = std::vector<std::uint64_t>(1000001, 0);
    // Out-of-range values are clamped: -3 goes to bucket 0 and 2500000 to bucket 1000000. There is
    // no lock, so only one thread may add to a given histogram.
    void Add(std::int64_t us) { ++buckets[static_cast<std::size_t>(std::clamp<std::int64_t>(us, 0, 1000000))]; }
    void Merge(const Histogram& o) {
        for (std::size_t i = 0; i < buckets.size(); ++i) buckets[i] += o.buckets[i];
    }
    std::uint64_t Count() const {
        std::uint64_t n = 0;
        for (auto b : buckets) n += b;
        return n;
    }
    double Quantile(double q) const {
        // Finds the first bucket where the running count passes q * n. With 100 samples and q =
        // 0.99, want is 99, so the 100th smallest sample decides. An empty histogram gives 0.
        std::uint64_t n = Count(), want = static_cast<std::uint64_t>(q * static_cast<double>(n)), seen = 0;
        for (std::size_t i = 0; i < buckets.size(); ++i)
            if ((seen += buckets[i]) > want) return static_cast<double>(i);
        return 0;
    }
    json Sparse() const {
        // Writes only the filled buckets, keyed by their microseconds as text, such as {"250": 3}.
        // This keeps what a child sends through its pipe far smaller than a million numbers.
        json out = json::object();
        for (std::size_t i = 0; i < buckets.size(); ++i)
            if (buckets[i]) out[std::to_string(i)] = buckets[i];
        return out;
    }
    void AddSparse(const json& j) {
        // Adds to what is there, so calling it once per child merges all of their histograms.
        for (auto& [k, v] : j.items()) buckets[std::stoul(k)] += v.get<std::uint64_t>();
    }
};

struct Stats {
    std::mutex mutex;
    // Shared by all threads of one process, hence atomic. The counts of failed, connected and
    // errors run from the start; sent, replies and received grow only while measuring is true.
    std::atomic<std::uint64_t> received{0}, sent{0}, replies{0}, errors{0}, connected{0}, failed{0};
    std::atomic<bool> measuring{false};
};

std::int64_t ReadTs(std::string_view frame) {
    // Searches the raw frame instead of parsing JSON, to keep the cost per measured message low.
    // Gives -1 without the tag and 0 when no digit follows it; the caller accepts only values
    // above 0.
    std::size_t at = frame.find("<ts>");
    if (at == std::string_view::npos) return -1;
    std::int64_t v = 0;
    for (std::size_t i = at + 4; i < frame.size() && frame[i] >= '0' && frame[i] <= '9'; ++i) v = v * 10 + (frame[i] - '0');
    return v;
}

// One game's connection to the service.
class Player : public std::enable_shared_from_this<Player> {
public:
    // Each context runs on one thread, so a player needs no strand of its own.
    Player(asio::io_context& ioc, const Options& o, Stats& stats, Histogram& hist, int index)
        : mWs(ioc.get_executor()), mTimer(mWs.get_executor()), mO(o), mStats(stats), mHist(hist), mIndex(index) {}

    // Which node a player talks to: rooms alternate between one node and two.
    static std::size_t NodeOf(const Options& o, int index) {
        std::size_t n = std::max<std::size_t>(1, o.ports.size());
        // With two ports and proc 0, players 0 and 1 (room 0) both use node 0, players 2 and 3
        // (room 1) use nodes 0 and 1, players 4 and 5 use node 1, and players 6 and 7 use nodes 1
        // and 0. Adding proc shifts the starting node from process to process.
        std::size_t room = static_cast<std::size_t>(index / 2), first = (room / 2 + static_cast<std::size_t>(o.proc)) % n;
        bool cross = room % 2 == 1 && n > 1;
        return cross && index % 2 ? (first + 1) % n : first;
    }
    // Must give the same answer as the cross test in NodeOf, because it chooses the histogram a
    // player's latencies are filed in.
    static bool Cross(const Options& o, int index) { return o.ports.size() > 1 && (index / 2) % 2 == 1; }

    void Start(tcp::endpoint ep) {
        // Each pending handler holds a shared pointer to the player, so the player lives as long
        // as any operation on it. It must therefore be created with make_shared before Start is
        // called.
        beast::get_lowest_layer(mWs).async_connect(ep, [self = shared_from_this()](beast::error_code ec) {
            if (ec) return self->Fail("connect");
            // Turns off Nagle's algorithm, which could hold small frames back and add its delay to
            // the measured latency.
            beast::get_lowest_layer(self->mWs).socket().set_option(tcp::no_delay(true));
            self->mWs.async_handshake(self->mO.host, "/service", [self](beast::error_code handshakeEc) {
                if (handshakeEc) return self->Fail("handshake");
                self->Read();
                // Echo needs neither account nor room and is ready at once. Other modes send
                // request 1 here, and OnFrame carries on from its reply.
                if (self->mO.mode == "echo") self->Ready();
                else self->Send(json{{"id", 1}, {"op", "account.create"}, {"name", self->Name()}, {"password", "load-password"}}.dump());
            });
        });
    }

    // Written on the context's thread without a lock, so RunShare reads it only after joining the
    // threads.
    std::uint64_t lastAcked() const { return mAcked; }
    std::string Name() const { return mO.prefix + "-" + std::to_string(mO.proc) + "-" + std::to_string(mIndex); }

private:
    void Fail(const char* what) {
        if (mStopped) return;  // our own hang-up at the end
        // Counts a client once, however many of its operations fail: a broken connection can end
        // both the pending read and the pending write with an error.
        if (!mFailed) ++mStats.failed;
        mFailed = true;
        if (mStats.failed < 5) std::fprintf(stderr, "quenlit-load: client %d: %s\n", mIndex, what);
    }

    void Read() {
        mWs.async_read(mIn, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) {
                // Cancelling the timer ends the Tick chain, so a player without a connection stops
                // making moves and lets go of its reference to itself.
                self->mTimer.cancel();
                if (!self->mStopped) self->Fail("connection lost");
                return;
            }
            // Read where it lies: nothing reads on into the buffer until it is emptied below.
            auto data = self->mIn.cdata();
            self->OnFrame(std::string_view(static_cast<const char*>(data.data()), data.size()));
            // The next read appends to this buffer, so without emptying it the next frame would be
            // joined to this one. The view passed to OnFrame is invalid from here on.
            self->mIn.consume(self->mIn.size());
            self->Read();
        });
    }

    void OnFrame(std::string_view f) {
        // The most frequent frames are tested first. A relayed message is known by its opening
        // note, an echo by the data it carries back.
        if (f.rfind(R"({"note":"message")", 0) == 0 || (mO.mode == "echo" && f.find(R"("data")") != std::string_view::npos)) {
            std::int64_t ts = ReadTs(f);
            if (mStats.measuring && ts > 0) {
                ++mStats.received;
                // Nanoseconds to microseconds: a difference of 2345678 ns goes into bucket 2345.
                mHist.Add((NowNs() - ts) / 1000);
            }
            return;
        }
        // There is no return here on purpose: a refused account.create still has to reach the
        // setup code below, which marks the client as failed.
        if (f.find(R"("error")") != std::string_view::npos && f.find(R"("re")") != std::string_view::npos) {
            ++mStats.errors;
            if (mStats.errors < 5) std::fprintf(stderr, "quenlit-load: %.*s\n", static_cast<int>(f.size()), f.data());
        }
        if (mReady && f.find(R"("re")") != std::string_view::npos) {
            if (mStats.measuring) ++mStats.replies;
            if (mO.mode == "writes" && f.find(R"("ok":true)") != std::string_view::npos) {
                // Only one write is under way at a time, so this reply belongs to mSeq. A refused
                // write starts no next one, which means every number from 1 to mAcked was
                // acknowledged; Verify relies on that.
                mAcked = mSeq;
                NextWrite();
            }
            return;
        }
        // Only setup frames get this far, so full parsing costs nothing during the measurement.
        // With exceptions off, malformed text gives a value that is not an object and is ignored.
        json j = json::parse(f, nullptr, false);
        if (!j.is_object()) return;
        if (j.value("re", 0) == 1) {
            if (!j.value("ok", false)) return Fail("account");
            if (mO.mode == "writes") return Ready();
            // Both players of a room ask for the same variant and other pairs ask for a different
            // one: players 6 and 7 of process 2 both send 2000003. This holds while a process has
            // fewer than a million rooms.
            Send(json{{"id", 2}, {"op", "room.quick"}, {"variant", mO.proc * 1000000 + mIndex / 2}}.dump());
        } else if (j.value("note", "") == "room.connected") {
            if (!j.value("ok", false)) return Fail("room");
            Ready();
        }
    }

    void Ready() {
        mReady = true;
        ++mStats.connected;
        // Writes have no timer: each acknowledgement triggers the next write, so the server's
        // speed sets the rate.
        if (mO.mode == "writes") return NextWrite();
        // Spread the players over the interval so the load is even.
        std::mt19937 rng(static_cast<unsigned>(mIndex * 7919 + mO.proc));
        // With an interval of 500 ms the first move falls between 0 and 500000 µs. The seed
        // depends only on the index and the process, so a player keeps its offset from run to run.
        mTimer.expires_after(std::chrono::microseconds(std::uniform_int_distribution<int>(0, mO.intervalMs * 1000)(rng)));
        Tick();
    }

    void Tick() {
        mTimer.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (ec) return;
            self->Move();
            // Counts from the time the timer was due, not from now, so delays do not add up: a
            // tick due at 1000 ms but handled at 1003 ms is followed by one at 1500 ms, not 1503.
            self->mTimer.expires_at(self->mTimer.expiry() + std::chrono::milliseconds(self->mO.intervalMs));
            self->Tick();
        });
    }

    void Move() {
        // A side drawn, as the game's wire text would carry it, plus the send time.
        ++mSeq;
        // The time is taken before the message is queued, so any wait in mOut counts as latency.
        // The text holds no quotes or backslashes, which lets it go into the JSON below without
        // escaping.
        std::string data = "<m><_i>" + std::to_string(mSeq) + "</_i><_t>34</_t><sdi>" + std::to_string(mSeq % 60) + "</sdi><ts>" +
                           std::to_string(NowNs()) + "</ts></m>";
        const char* op = mO.mode == "echo" ? "echo" : "room.send";
        // Ids start at 11, clear of the ids 1 and 2 used during setup.
        Send(std::string(R"({"id":)") + std::to_string(mSeq + 10) + R"(,"op":")" + op + R"(","data":")" + data + "\"}");
        if (mStats.measuring) ++mStats.sent;
    }

    void NextWrite() {
        ++mSeq;
        // The score equals the sequence number, so each submit of a player is higher than its
        // last.
        Send(json{{"id", mSeq + 10}, {"op", "leaderboard.submit"}, {"leaderboard", "leaderboard_online_game"},
                  {"score", static_cast<std::int64_t>(mSeq)}}.dump());
        if (mStats.measuring) ++mStats.sent;
    }

    void Send(std::string text) {
        // A WebSocket stream allows one write at a time. The front of the queue is the one under
        // way, so a size of 1 after the push means nothing was being sent and a write must be
        // started.
        mOut.push_back(std::move(text));
        if (mOut.size() == 1) WriteNext();
    }

    void WriteNext() {
        mWs.text(true);
        mWs.async_write(asio::buffer(mOut.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->Fail("write");
            // The write reads straight from the front string, so it may be removed only once the
            // write is complete. Adding to the back of a deque leaves the existing strings where
            // they are.
            self->mOut.pop_front();
            if (!self->mOut.empty()) self->WriteNext();
        });
    }

public:
    void Stop() {
        // Called from RunShare's thread, so the work is posted to the thread that owns the socket
        // and timer. mStopped is set before the close, so the operations it aborts are not counted
        // as failures.
        asio::post(mWs.get_executor(), [self = shared_from_this()] {
            self->mStopped = true;
            self->mTimer.cancel();
            beast::error_code ignored;
            beast::get_lowest_layer(self->mWs).socket().close(ignored);
        });
    }

private:
    // Must be declared before mTimer, whose constructor takes its executor from this stream.
    websocket::stream<beast::tcp_stream> mWs;
    asio::steady_timer mTimer;
    // These references point to objects that must outlive the player; RunShare keeps the counters
    // and histograms until its threads are joined.
    const Options& mO;
    Stats& mStats;
    Histogram& mHist;
    int mIndex;
    beast::flat_buffer mIn;
    std::deque<std::string> mOut;
    std::uint64_t mSeq = 0;
    std::uint64_t mAcked = 0;
    bool mReady = false;
    bool mFailed = false;
    bool mStopped = false;
};

// Closed-loop error reports over one keep-alive HTTP connection.
class Reporter : public std::enable_shared_from_this<Reporter> {
public:
    Reporter(asio::io_context& ioc, const Options& o, Stats& stats, int index)
        : mStream(asio::make_strand(ioc)), mO(o), mStats(stats), mIndex(index) {}
    void Start(tcp::endpoint ep) {
        mStream.async_connect(ep, [self = shared_from_this()](beast::error_code ec) {
            if (ec) return (void)++self->mStats.failed;
            ++self->mStats.connected;
            self->Next();
        });
    }
    std::uint64_t lastAcked() const { return mAcked; }
    std::string Name() const { return mO.prefix + "-" + std::to_string(mO.proc) + "-" + std::to_string(mIndex); }
    void Stop() {
        asio::post(mStream.get_executor(), [self = shared_from_this()] {
            self->mStopped = true;
            beast::error_code ignored;
            self->mStream.socket().close(ignored);
        });
    }

private:
    void Next() {
        ++mSeq;
        // A fresh request each time drops the previous headers and body. The 11 stands for
        // HTTP/1.1, where a connection stays open by default.
        mReq = {http::verb::post, "/app/error", 11};
        mReq.set(http::field::host, mO.host);
        mReq.set(http::field::content_type, "application/x-www-form-urlencoded");
        // The ms field decodes to the name, a space and the number, such as "load412-0-7 3".
        // Verify splits it at the last space, so the two must change together.
        mReq.body() = "a=Quenlit&av=load&s=Load&m=Write&gt=Singleplayer&gv=&p=&ms=" + Name() + "%20" + std::to_string(mSeq) +
                      "&dm=load&dt=Desktop&os=Linux";
        // Sets Content-Length from the body, so it has to come after the body is filled in.
        mReq.prepare_payload();
        if (mStats.measuring) ++mStats.sent;
        http::async_write(mStream, mReq, [self = shared_from_this()](beast::error_code ec, std::size_t) {
            if (ec) return self->Lost();
            self->mRes = {};
            http::async_read(self->mStream, self->mBuf, self->mRes, [self](beast::error_code readEc, std::size_t) {
                if (readEc) return self->Lost();
                // Any other status ends this reporter's loop without moving mAcked, so the
                // acknowledged numbers stay an unbroken run from 1.
                if (self->mRes.result_int() != 200) return (void)++self->mStats.errors;
                self->mAcked = self->mSeq;
                if (self->mStats.measuring) ++self->mStats.replies;
                self->Next();
            });
        });
    }
    void Lost() {
        if (!mStopped) ++mStats.failed;
    }

    beast::tcp_stream mStream;
    const Options& mO;
    Stats& mStats;
    int mIndex;
    beast::flat_buffer mBuf;
    http::request<http::string_body> mReq;
    http::response<http::string_body> mRes;
    std::uint64_t mSeq = 0, mAcked = 0;
    bool mStopped = false;
};

// User and system seconds from a /proc stat file: a process's, or one thread's (task/TID/stat).
std::pair<double, double> CpuSecondsAt(const std::string& statPath) {
    std::ifstream in(statPath);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The program name stands in parentheses and may itself contain spaces or brackets, so fields
    // are counted from the last closing one. A process that has ended gives empty text and zero
    // seconds.
    std::size_t close = text.rfind(')');
    if (close == std::string::npos) return {0, 0};
    std::istringstream rest(text.substr(close + 2));
    std::string field;
    std::vector<std::string> f;
    while (rest >> field) f.push_back(field);
    double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    if (f.size() < 13) return {0, 0};
    // The list starts at the third field of the stat line, so indexes 11 and 12 are fields 14 and
    // 15. At 100 ticks a second, 250 ticks are 2.5 s.
    return {std::stod(f[11]) / tick, std::stod(f[12]) / tick};  // utime, stime
}

std::pair<double, double> CpuSeconds(int pid) { return CpuSecondsAt("/proc/" + std::to_string(pid) + "/stat"); }

// CPU seconds of each of this process's threads, so a run can tell whether the load program
// itself (one busy thread of it) held the figures back.
std::map<std::string, double> ThreadCpuSeconds() {
    std::map<std::string, double> out;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        auto [user, sys] = CpuSecondsAt(task.path().string() + "/stat");
        // Keyed by thread id, so that two snapshots can be subtracted thread by thread.
        out[task.path().filename().string()] = user + sys;
    }
    return out;
}

// The process and its direct children (PostgreSQL runs a process per connection).
std::vector<int> Tree(int pid) {
    // The process itself comes first. If the children file cannot be read, the result is that
    // process alone.
    std::vector<int> out = {pid};
    std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    for (int c; children >> c;) out.push_back(c);
    return out;
}

long PeakRssKb(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return 0;
}

// One process's share: returns its counts and histogram as JSON.
json RunShare(const Options& o, std::int64_t measureStartNs, int count) {
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    for (int i = 0; i < o.threads; ++i) contexts.push_back(std::make_unique<asio::io_context>(1));
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
    // The threads start before any player exists. Without these guards run() would find no work
    // and return at once.
    for (auto& c : contexts) guards.push_back(asio::make_work_guard(*c));
    Stats stats;
    // One histogram per thread for each kind of room, so Add needs no lock. A player on context t
    // must be given entry t.
    std::vector<Histogram> hists(static_cast<std::size_t>(o.threads)), crossHists(static_cast<std::size_t>(o.threads));
    tcp::endpoint ep(asio::ip::make_address(o.host), o.port);
    auto endpointOf = [&](int i) {
        if (o.ports.empty()) return ep;
        return tcp::endpoint(asio::ip::make_address(o.host), o.ports[Player::NodeOf(o, i)]);
    };
    std::vector<std::shared_ptr<Player>> players;
    std::vector<std::shared_ptr<Reporter>> reporters;
    std::vector<std::thread> threads;
    for (auto& c : contexts) threads.emplace_back([ctx = c.get()] { ctx->run(); });
    // Connections are spread over the first half of the ramp: tens of thousands at once
    // overflow the accept queue, and the dropped ones fail their handshakes.
    auto begin = Clock::now();
    auto spread = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(o.rampSeconds / 2));
    for (int i = 0; i < count; ++i) {
        std::size_t t = static_cast<std::size_t>(i % o.threads);
        if (o.mode == "writes" && o.writes == "http") {
            reporters.push_back(std::make_shared<Reporter>(*contexts[t], o, stats, i));
            reporters.back()->Start(ep);
        } else {
            players.push_back(std::make_shared<Player>(*contexts[t], o, stats, Player::Cross(o, i) ? crossHists[t] : hists[t], i));
            players.back()->Start(endpointOf(i));
        }
        // Paces the connections evenly: 200 clients and a 20 s ramp give one every 50 ms.
        std::this_thread::sleep_until(begin + spread * (i + 1) / count);
    }
    while (NowNs() < measureStartNs) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Clients that become ready after this moment are not counted, so a value below clients shows
    // that the ramp was too short or some failed.
    std::uint64_t readyAtStart = stats.connected;
    std::map<std::string, double> cpu0 = ThreadCpuSeconds();
    stats.measuring = true;
    std::this_thread::sleep_for(std::chrono::duration<double>(o.seconds));
    stats.measuring = false;
    double cpu = 0, busiest = 0;
    for (const auto& [task, seconds] : ThreadCpuSeconds()) {
        double used = seconds - (cpu0.count(task) ? cpu0[task] : 0.0);
        cpu += used;
        busiest = std::max(busiest, used);
    }
    for (auto& p : players) p->Stop();
    for (auto& r : reporters) r->Stop();
    // The order matters: stop() makes run() return even with operations pending, and only after
    // the joins below can histograms and acknowledged numbers be read without a race.
    guards.clear();
    for (auto& c : contexts) c->stop();
    for (auto& t : threads) t.join();
    Histogram all, cross;
    for (auto& h : hists) all.Merge(h);
    for (auto& h : crossHists) cross.Merge(h);
    json acked = json::object();
    for (auto& r : reporters) acked[r->Name()] = r->lastAcked();
    for (auto& p : players)
        if (o.mode == "writes") acked[p->Name()] = p->lastAcked();
    return {{"ready", readyAtStart},        {"clients", count},          {"received", stats.received.load()},
            {"sent", stats.sent.load()},    {"replies", stats.replies.load()}, {"errors", stats.errors.load()},
            {"failed", stats.failed.load()}, {"cpu_cores", cpu / o.seconds}, {"busiest_thread", busiest / o.seconds}, {"hist", all.Sparse()},     {"cross_hist", cross.Sparse()}, {"acked", acked}};
}

int Verify(const Options& o) {
    std::ifstream in(o.acked);
    json acked = json::parse(in, nullptr, false);
    if (!acked.is_object()) return std::fprintf(stderr, "quenlit-load: cannot read %s\n", o.acked.c_str()), 2;
    std::map<std::string, std::vector<std::uint64_t>> seen;
    std::string line;
    std::uint64_t lines = 0;
    while (std::getline(std::cin, line)) {
        json r = json::parse(line, nullptr, false);
        if (!r.is_object()) continue;
        ++lines;
        std::string ms = r.value("ms", "");
        std::size_t sp = ms.rfind(' ');
        if (sp == std::string::npos) continue;
        seen[ms.substr(0, sp)].push_back(std::stoull(ms.substr(sp + 1)));
    }
    std::uint64_t expected = 0, missing = 0, beyond = 0;
    for (auto& [name, last] : acked.items()) {
        // A client with no stored line gets an empty list here, so all its acknowledged writes
        // count as missing.
        std::vector<std::uint64_t>& got = seen[name];
        std::sort(got.begin(), got.end());
        std::uint64_t n = last.get<std::uint64_t>();
        expected += n;
        for (std::uint64_t k = 1; k <= n; ++k)
            if (!std::binary_search(got.begin(), got.end(), k)) ++missing;
        // A number above the last acknowledged one was stored although its reply never counted,
        // for example when the run ended first. It is reported but does not fail the check.
        for (std::uint64_t k : got) beyond += k > n;
    }
    std::cout << json{{"acknowledged", expected}, {"stored_lines", lines}, {"missing", missing},
                      {"stored_but_unacknowledged", beyond}}.dump()
              << "\n";
    // Exit status 0 means every acknowledged write was found, 1 that some are missing, and 2 above
    // that the file could not be read.
    return missing == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    o.prefix = "load" + std::to_string(getpid());
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--host") o.host = next();
        else if (a == "--port") o.port = static_cast<unsigned short>(std::stoi(next()));
        else if (a == "--mode") o.mode = next();
        else if (a == "--writes") o.writes = next();
        else if (a == "--rooms") o.rooms = std::stoi(next());
        else if (a == "--clients") o.clients = std::stoi(next());
        else if (a == "--threads") o.threads = std::stoi(next());
        else if (a == "--procs") o.procs = std::stoi(next());
        else if (a == "--interval-ms") o.intervalMs = std::stoi(next());
        else if (a == "--seconds") o.seconds = std::stod(next());
        else if (a == "--ramp-seconds") o.rampSeconds = std::stod(next());
        else if (a == "--acked") o.acked = next();
        else if (a == "--prefix") o.prefix = next();
        else if (a == "--server-pid") o.serverPid = std::stoi(next());
        else if (a == "--ports") {
            std::stringstream list(next());
            for (std::string p; std::getline(list, p, ',');) o.ports.push_back(static_cast<unsigned short>(std::stoi(p)));
        } else if (a == "--watch") {
            std::string w = next();
            std::size_t eq = w.find('=');
            if (eq == std::string::npos) return std::fprintf(stderr, "quenlit-load: --watch NAME=PID\n"), 2;
            o.watch.emplace_back(w.substr(0, eq), std::stoi(w.substr(eq + 1)));
        }
        else {
            std::fprintf(stderr,
                         "usage: quenlit-load [--host H] [--port P] [--mode relay|echo|writes|verify] [--rooms N] [--clients N]\n"
                         "  [--writes ws|http] [--threads T] [--procs P] [--interval-ms MS] [--seconds S] [--ramp-seconds S]\n"
                         "  [--acked FILE] [--prefix NAME] [--server-pid PID] [--ports P1,P2,...] [--watch NAME=PID]...\n");
            return 2;
        }
    }
    if (o.mode == "verify") return Verify(o);
    int total = o.mode == "writes" ? o.clients : o.rooms * 2;
    // Fixed before the fork, so all children and the parent begin measuring at the same instant.
    std::int64_t start = NowNs() + static_cast<std::int64_t>(o.rampSeconds * 1e9);
    // Each process takes whole rooms: an even count of players.
    std::vector<int> shares;
    for (int p = 0; p < o.procs; ++p) {
        int share = total / o.procs + (p < total % o.procs ? 1 : 0);
        // An odd share is rounded up, or down for the last process. Ten players over four
        // processes start as 3, 3, 2, 2 and become 4, 4, 2, 2, so the total can differ from the
        // request; the reported clients figure is the real one.
        if (o.mode != "writes" && share % 2) share += (p + 1 < o.procs) ? 1 : -1;
        shares.push_back(share);
    }
    std::vector<std::pair<pid_t, int>> children;
    for (int p = 0; p < o.procs; ++p) {
        int fds[2];
        if (pipe(fds) != 0) return 2;
        // Forked while this process still has a single thread; each child creates its own threads
        // in RunShare.
        pid_t pid = fork();
        if (pid == 0) {
            close(fds[0]);
            Options mine = o;
            mine.proc = p;
            std::string out = RunShare(mine, start, shares[static_cast<std::size_t>(p)]).dump();
            for (std::size_t off = 0; off < out.size();) {
                // A pipe may take only part of the text at a time, hence the loop from the current
                // offset.
                ssize_t n = write(fds[1], out.data() + off, out.size() - off);
                if (n <= 0) break;
                off += static_cast<std::size_t>(n);
            }
            // Leaves without running the exit handlers or flushing the stream buffers inherited
            // from the parent.
            _exit(0);
        }
        // The parent must close its copy of the write end, or its read below would never see the
        // end of the data. Doing so before the next fork also keeps later children from inheriting
        // it.
        close(fds[1]);
        children.emplace_back(pid, fds[0]);
    }
    while (NowNs() < start) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    auto cpu0 = o.serverPid ? CpuSeconds(o.serverPid) : std::make_pair(0.0, 0.0);
    auto treeCpu = [](int pid) {
        double seconds = 0;
        for (int p : Tree(pid)) {
            auto [user, sys] = CpuSeconds(p);
            seconds += user + sys;
        }
        return seconds;
    };
    std::vector<double> watch0;
    for (auto& [name, pid] : o.watch) watch0.push_back(treeCpu(pid));
    auto wall0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(o.seconds));
    auto cpu1 = o.serverPid ? CpuSeconds(o.serverPid) : std::make_pair(0.0, 0.0);
    // The sleep can overrun, so the CPU shares of watched processes are divided by the time that
    // really passed.
    double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
    long rss = o.serverPid ? PeakRssKb(o.serverPid) : 0;
    json processes = json::object();
    for (std::size_t w = 0; w < o.watch.size(); ++w) {
        long kb = 0;
        // Peaks of separate processes may fall at different moments, and shared pages count in
        // each of them, so the sum can exceed what the group ever used at once.
        for (int p : Tree(o.watch[w].second)) kb += PeakRssKb(p);
        processes[o.watch[w].first] = {{"cpu_cores", (treeCpu(o.watch[w].second) - watch0[w]) / wall}, {"peak_rss_mb", static_cast<double>(kb) / 1024.0}};
    }

    Histogram all, cross;
    double loadCores = 0, loadBusiest = 0;
    json sum = {{"ready", 0}, {"clients", 0}, {"received", 0}, {"sent", 0}, {"replies", 0}, {"errors", 0}, {"failed", 0}};
    json acked = json::object();
    for (auto& [pid, fd] : children) {
        std::string text;
        char buf[65536];
        // Reads to the end before waiting for the child: one with more output than the pipe holds
        // would block in its write and never exit.
        for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
        close(fd);
        int status = 0;
        waitpid(pid, &status, 0);
        json r = json::parse(text, nullptr, false);
        // A child that died without a full result is left out of every sum.
        if (!r.is_object()) continue;
        for (const char* k : {"ready", "clients", "received", "sent", "replies", "errors", "failed"})
            sum[k] = sum[k].get<std::uint64_t>() + r[k].get<std::uint64_t>();
        loadCores += r.value("cpu_cores", 0.0);
        loadBusiest = std::max(loadBusiest, r.value("busiest_thread", 0.0));
        all.AddSparse(r["hist"]);
        cross.AddSparse(r["cross_hist"]);
        // Names contain the process number, so entries from different children cannot overwrite
        // each other.
        for (auto& [k, v] : r["acked"].items()) acked[k] = v;
    }
    if (!o.acked.empty()) std::ofstream(o.acked) << acked.dump() << "\n";
    json result = sum;
    result["mode"] = o.mode == "writes" ? "writes-" + o.writes : o.mode;
    result["seconds"] = o.seconds;
    // Writes are rated by acknowledgements, the other modes by messages that arrived.
    result["per_second"] = o.mode == "writes" ? sum["replies"].get<double>() / o.seconds : sum["received"].get<double>() / o.seconds;
    auto quantiles = [](const Histogram& h) { return json{{"p50", h.Quantile(0.5)}, {"p99", h.Quantile(0.99)}, {"p999", h.Quantile(0.999)}}; };
    if (o.mode != "writes" && o.ports.size() > 1) {
        // With several ports, all holds only the same-node rooms, so the overall figures need both
        // histograms. With one port the cross histogram stays empty and all is complete.
        Histogram both = all;
        both.Merge(cross);
        result["latency_us"] = quantiles(both);
        result["same_node_latency_us"] = quantiles(all);
        result["cross_node_latency_us"] = quantiles(cross);
    } else if (o.mode != "writes") {
        result["latency_us"] = quantiles(all);
    }
    if (!o.watch.empty()) result["processes"] = processes;
    // This program's own share while it measured: all its processes, and its busiest thread.
    result["load_cpu_cores"] = loadCores;
    result["load_busiest_thread"] = loadBusiest;
    if (o.serverPid) {
        result["server_cpu_cores"] = ((cpu1.first + cpu1.second) - (cpu0.first + cpu0.second)) / wall;
        result["server_peak_rss_mb"] = static_cast<double>(rss) / 1024.0;
    }
    std::cout << result.dump() << "\n";
    return 0;
}
