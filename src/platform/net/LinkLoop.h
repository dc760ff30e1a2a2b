// The socket side of a stand-in radio (Bluetooth, Wi-Fi Direct): one I/O thread that polls
// its links to other games (on 127.0.0.1, or over the LAN), its listening sockets and a
// wake pipe, runs the work handed to it by other threads and its own timers. Links carry
// FrameDecoder frames and hold at most a bounded amount of unsent data. What the frames
// mean, and who hears of a link going down, is the radio's business: it derives from this
// and fills in the hooks.
// An accepted connection has not joined until the radio opens it: until then it has a
// deadline, and it waits in a small quota of its own per listening socket where a newcomer
// pushes out the oldest, so connections that never introduce themselves cannot keep a real
// peer out. Those still owing their handshake and those through it (Joining) wait apart:
// connections that merely connect cannot push out one that introduced itself. From the
// network (not this computer) at most MAX_ACCEPTS_PER_SECOND connections a second are
// taken from one address, so one stranger's flood barely reaches the quotas.
// Every link sends at once (TCP_NODELAY): a move is one small frame that should not wait
// for more; and a link whose peer stops answering is lost within DEAD_PEER_MS (keepalive
// probes and a limit on unacknowledged data), as a radio link would be.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/FrameDecoder.h"

namespace quenlit::platform {

class LinkLoop {
public:
    using Clock = std::chrono::steady_clock;

    struct Link {
        // Joining: an accepted peer got through the handshake but has not joined yet (the
        // radio decides what joining takes).
        enum class Phase { Connecting, Handshake, Joining, Open };
        virtual ~Link() = default;
        int fd = -1;
        Phase phase = Phase::Handshake;
        std::string peer;
        FrameDecoder in;
        std::string out;
        std::size_t outOffset = 0;
        Clock::time_point deadline;
        bool reportLoss = true;  // a read or write failure is reported, not just closed
        bool dead = false;
        int acceptedOn = -1;     // the listening socket that took it; -1: we connected
        std::uint64_t order = 0;  // accepted links: earlier ones have smaller numbers

        std::size_t pending() const { return out.size() - outOffset; }
    };

    struct Limits {
        int maxLinks;                 // open links
        int maxWaiting;               // accepted links not open yet, per listening socket
        std::size_t maxPendingBytes;  // unsent data per link
        int handshakeMs;              // an accepted link's time to finish its handshake
    };

    // `label` starts the lines written to stderr.
    LinkLoop(std::string label, Limits limits);
    virtual ~LinkLoop();
    LinkLoop(const LinkLoop&) = delete;
    LinkLoop& operator=(const LinkLoop&) = delete;

    // --- any thread ---

    // The wake pipe, made before the thread starts; false and `why` when there is none.
    bool OpenWake(std::string& why);
    void Start(std::function<void()> body);
    bool running() const { return mThread.joinable(); }
    // Runs `command` on the I/O thread soon; dropped once stopping or without a wake pipe.
    void Post(std::function<void()> command);
    // Ends the thread's loop, joins it and closes the wake pipe.
    void Stop();

    // --- I/O thread ---

    // Runs until Stop, then closes every link without a report.
    void Loop();
    void After(int ms, std::function<void()> run);
    // Closing a link we were asked to close tells nobody (report false); otherwise LinkLost.
    void Close(Link& l, bool report);
    Link* OpenLink(const std::string& peer);
    // Frames `payload` and sends it as soon as the link is connected.
    void Queue(Link& l, const std::string& payload);
    void Flush(Link& l);
    // To the open links named (all open ones when `to` is null); a link whose peer stopped
    // reading is cut off rather than buffered for without end.
    void Send(const std::vector<std::string>* to, const std::string& message);
    // Takes every waiting connection; `make` gives the link for one, or null to refuse it.
    // A full quota of links still waiting on that socket loses its oldest. What a new link
    // has already sent is read at once, so a peer that introduces itself straight away is
    // not pushed out by connections that arrive behind it.
    void Accept(int listenFd, const std::function<std::unique_ptr<Link>()>& make);
    // An accepted link got through its handshake: it has `seconds` more to join.
    void StartJoining(Link& l, int seconds);
    // Whether one more link may open (the radio asks before it opens an accepted one).
    bool RoomToOpen() const;
    // Starts connecting `l` to ip:port (IPv4, host byte order) and adds it; null and
    // `err` on failure.
    Link* Connect(std::unique_ptr<Link> l, std::uint32_t ip, int port, int& err);
    // A listening socket on ip (port 0: any free one); -1 and `why` on failure.
    static int Listen(std::uint32_t ip, int port, int backlog, bool reuseAddress, int& boundPort, std::string& why);
    static constexpr std::uint32_t LOOPBACK = 0x7F000001;
    static constexpr int DEAD_PEER_MS = 5000;
    static constexpr int MAX_ACCEPTS_PER_SECOND = 16;

    std::vector<std::unique_ptr<Link>> links;

protected:
    virtual void HandleFrame(Link& l, const std::string& payload) = 0;
    // A link closed with a report.
    virtual void LinkLost(Link& l) = 0;
    virtual void SendError(const std::string& text) = 0;
    // Connecting failed with `err`.
    virtual void ConnectError(Link& l, int err);
    // Whether the link carries the game's messages.
    virtual bool Carries(const Link&) const { return true; }
    // The game sent a message to this link by its peer's address.
    virtual void Addressed(Link&) {}
    virtual std::vector<int> Listeners() const { return {}; }
    virtual void ListenerReady(int) {}
    // Called once a turn, before the poll.
    virtual void EachTurn() {}
    virtual std::optional<Clock::time_point> NextDeadline() const { return std::nullopt; }

private:
    struct Timer {
        Clock::time_point when;
        std::function<void()> run;
    };

    void Wake();
    void DrainWake();
    void RunTimers();
    int NextTimeoutMs();
    void CloseOverdue();
    void Reap();
    void Service(Link& l, short revents);
    void ReadFrom(Link& l);

    // Pushes out the oldest link waiting in `phase` on that socket when its quota is full.
    void MakeRoomToWait(int listenFd, Link::Phase phase, const Link* keep);

    const std::string mLabel;
    const Limits mLimits;
    std::uint64_t mAccepted = 0;
    struct Window {
        Clock::time_point start;
        int count = 0;
    };
    std::map<std::uint32_t, Window> mAcceptsFrom;  // by peer address, this second's
    bool AcceptAllowed(std::uint32_t ip, Clock::time_point now);

    // Shared with other threads.
    std::thread mThread;
    std::mutex mMutex;
    std::vector<std::function<void()>> mCommands;
    bool mStopping = false;
    int mWake[2] = {-1, -1};

    std::vector<Timer> mTimers;
};

}  // namespace quenlit::platform
