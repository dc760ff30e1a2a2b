/*
 * Runs framed TCP links on one I/O thread around poll, and hands events to hooks such as
 * HandleFrame and LinkLost. Other threads come in through Post, which queues a command under
 * mMutex and wakes poll through a pipe; links and timers have no lock and belong to the I/O
 * thread. OpenWake comes before Start, and Stop ends the thread. Outgoing bytes collect in a
 * link's out buffer until Flush gets them into the socket. Close only marks a link dead and Reap
 * removes it later, so references and indexes hold while handlers run.
 */
#include "platform/net/LinkLoop.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quenlit::platform {

namespace {

constexpr std::size_t READ_CHUNK = 16 * 1024;

sockaddr_in Address(std::uint32_t ip, int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(ip);
    return a;
}

// Moves go at once; a peer that stops answering (a cable pulled, a computer switched off)
// is given up within about DEAD_PEER_MS, idle or not, as a radio link's supervision
// timeout would, instead of TCP's quarter of an hour.
void Tune(int fd) {
    // Keepalive covers an idle link: probes start after 2 seconds of silence, 1 second apart. Sent
    // data that goes unacknowledged holds those probes back, so TCP_USER_TIMEOUT covers that case.
    // A refused option is ignored and leaves the link working with the system's default.
    int yes = 1, idle = 2, interval = 1, count = 3;
    unsigned timeout = LinkLoop::DEAD_PEER_MS;
    [[maybe_unused]] int r = setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    r = setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &yes, sizeof yes);
    r = setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    r = setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    r = setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &count, sizeof count);
    r = setsockopt(fd, IPPROTO_TCP, TCP_USER_TIMEOUT, &timeout, sizeof timeout);
}

}  // namespace

LinkLoop::LinkLoop(std::string label, Limits limits) : mLabel(std::move(label)), mLimits(limits) {}

LinkLoop::~LinkLoop() { Stop(); }

// --- any thread ---

bool LinkLoop::OpenWake(std::string& why) {
    // Both ends are non-blocking: Wake must not hang on a full pipe, and DrainWake relies on read
    // failing once the pipe is empty.
    if (pipe2(mWake, O_NONBLOCK | O_CLOEXEC) == 0) return true;
    mWake[0] = mWake[1] = -1;
    why = std::strerror(errno);
    return false;
}

void LinkLoop::Start(std::function<void()> body) { mThread = std::thread(std::move(body)); }

// The command will run on the I/O thread. It is dropped silently once Stop has begun or when there
// is no wake pipe.
void LinkLoop::Post(std::function<void()> command) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mStopping || mWake[1] < 0) return;
        mCommands.push_back(std::move(command));
    }
    // The command is queued before the byte is written, so the turn this wakes finds it.
    Wake();
}

void LinkLoop::Wake() {
    char b = 1;
    // A full pipe already means "wake up".
    [[maybe_unused]] ssize_t n = write(mWake[1], &b, 1);
}

// The pipe is closed only after the join, because the loop polls it until it leaves. A second call
// finds nothing to do. Never call it from the I/O thread, which cannot join itself.
void LinkLoop::Stop() {
    if (mThread.joinable()) {
        {
            std::lock_guard<std::mutex> lock(mMutex);
            mStopping = true;
        }
        Wake();
        mThread.join();
    }
    for (int& fd : mWake) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

// --- I/O thread ---

void LinkLoop::Loop() {
    for (;;) {
        std::vector<std::function<void()>> todo;
        {
            std::lock_guard<std::mutex> lock(mMutex);
            if (mStopping) break;
            // Taking the whole queue lets the commands run without the lock, so a command may
            // itself call Post; what it posts runs next turn.
            todo.swap(mCommands);
        }
        for (auto& c : todo) c();
        RunTimers();
        CloseOverdue();
        EachTurn();
        // Dead links must be gone before the poll list is built: their descriptors are closed, and
        // the list has to match links index by index.
        Reap();

        std::vector<pollfd> fds;
        fds.push_back({mWake[0], POLLIN, 0});
        for (int fd : Listeners()) fds.push_back({fd, POLLIN, 0});
        const std::size_t firstLink = fds.size();
        for (auto& l : links) {
            // POLLOUT is asked for only when there is something to wait for. An idle socket is
            // nearly always writable, and poll would return at once every turn.
            short want = POLLIN;
            if (l->phase == Link::Phase::Connecting || l->pending() > 0) want |= POLLOUT;
            fds.push_back({l->fd, want, 0});
        }
        int n = poll(fds.data(), fds.size(), NextTimeoutMs());
        if (n < 0 && errno != EINTR) {
            std::fprintf(stderr, "%s: poll failed: %s\n", mLabel.c_str(), std::strerror(errno));
            break;
        }
        if (n <= 0) continue;
        if (fds[0].revents) DrainWake();
        for (std::size_t i = 1; i < firstLink; ++i)
            if (fds[i].revents & POLLIN) ListenerReady(fds[i].fd);
        // Accept may have added links after these; they are polled next time round.
        for (std::size_t i = 0; i + firstLink < fds.size(); ++i)
            if (fds[firstLink + i].revents && !links[i]->dead) Service(*links[i], fds[firstLink + i].revents);
        Reap();
    }
    // Links closed because the loop ends are not reported as lost.
    for (auto& l : links) Close(*l, false);
    links.clear();
}

void LinkLoop::DrainWake() {
    char buf[64];
    while (read(mWake[0], buf, sizeof buf) > 0) {
    }
}

// For the I/O thread only, since mTimers has no lock; other threads can reach it through Post.
void LinkLoop::After(int ms, std::function<void()> run) { mTimers.push_back({Clock::now() + std::chrono::milliseconds(ms), std::move(run)}); }

void LinkLoop::RunTimers() {
    const Clock::time_point now = Clock::now();
    // Due timers are moved out before any runs, because a timer may call After and change mTimers.
    // One added that way waits for the next turn, even with a delay of 0.
    std::vector<Timer> due;
    for (auto it = mTimers.begin(); it != mTimers.end();) {
        if (it->when <= now) {
            due.push_back(std::move(*it));
            it = mTimers.erase(it);
        } else {
            ++it;
        }
    }
    for (Timer& t : due) t.run();
}

int LinkLoop::NextTimeoutMs() {
    Clock::time_point next = Clock::now() + std::chrono::seconds(1);
    for (const Timer& t : mTimers) next = std::min(next, t.when);
    for (const auto& l : links)
        if (l->phase != Link::Phase::Open) next = std::min(next, l->deadline);
    if (auto d = NextDeadline()) next = std::min(next, *d);
    // The cast cuts off fractions, so 2.7 ms would become 2 and poll would wake too early; adding
    // 1 makes it 3. A deadline already past gives 0 after the clamp.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(next - Clock::now()).count() + 1;
    return static_cast<int>(std::clamp<long long>(ms, 0, 1000));
}

void LinkLoop::CloseOverdue() {
    const Clock::time_point now = Clock::now();
    for (auto& l : links)
        if (!l->dead && l->phase != Link::Phase::Open && now >= l->deadline) Close(*l, true);
}

void LinkLoop::Reap() {
    links.erase(std::remove_if(links.begin(), links.end(), [](const auto& l) { return l->dead; }), links.end());
}

// Closes the socket once, however often it is called; a second close could hit a descriptor number
// already reused. The Link object lives on until Reap, so callers can still test dead. LinkLost
// may run during a walk over links, so it must not add or remove any there.
void LinkLoop::Close(Link& l, bool report) {
    if (l.dead) return;
    close(l.fd);
    l.dead = true;
    if (report) LinkLost(l);
}

// The error code plays no part here: a failed connect is reported like any lost link.
void LinkLoop::ConnectError(Link& l, int) { Close(l, true); }

LinkLoop::Link* LinkLoop::OpenLink(const std::string& peer) {
    for (auto& l : links)
        if (!l->dead && Carries(*l) && l->phase == Link::Phase::Open && l->peer == peer) return l.get();
    return nullptr;
}

void LinkLoop::Service(Link& l, short revents) {
    if (l.phase == Link::Phase::Connecting) {
        if (!(revents & (POLLOUT | POLLERR | POLLHUP))) return;
        // A socket turns writable both when the connect succeeds and when it fails; SO_ERROR tells
        // which. On success the code goes on below, so bytes queued while connecting leave in this
        // same turn.
        int err = 0;
        socklen_t len = sizeof err;
        if (getsockopt(l.fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        if (err != 0) {
            ConnectError(l, err);
            return;
        }
        l.phase = Link::Phase::Handshake;
    }
    // Hang-ups and errors go through recv too, which first yields any bytes still waiting and then
    // the end or the error.
    if (revents & (POLLIN | POLLHUP | POLLERR)) ReadFrom(l);
    if (!l.dead && l.pending() > 0) Flush(l);
}

// Takes at most 8 reads of 16 KiB, 128 KiB, a turn; poll reports what is left next time. After
// each read every complete frame is handled, so only a partial one stays buffered.
void LinkLoop::ReadFrom(Link& l) {
    char buf[READ_CHUNK];
    // A few reads a turn, so one busy peer cannot starve the others.
    for (int round = 0; round < 8 && !l.dead; ++round) {
        ssize_t n = recv(l.fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        // 0 means the peer closed its side in an orderly way; it is treated like an error.
        if (n <= 0) {
            Close(l, l.reportLoss);
            return;
        }
        l.in.Feed(buf, static_cast<std::size_t>(n));
        std::string payload;
        for (;;) {
            FrameDecoder::Result r = l.in.Next(payload);
            if (r == FrameDecoder::Result::NeedMore) break;
            if (r == FrameDecoder::Result::TooLong) {
                // The peer broke the framing: nothing it sends can be trusted now.
                Close(l, l.reportLoss);
                return;
            }
            HandleFrame(l, payload);
            // The handler may have closed this link, and the frames behind this one then no longer
            // count.
            if (l.dead) return;
        }
    }
}

// Works before the link is Open, unlike Send. While connecting, the bytes just wait in out for
// Service to flush them. A payload too long for a frame is dropped without a report.
void LinkLoop::Queue(Link& l, const std::string& payload) {
    std::optional<std::string> frame = FrameDecoder::Encode(payload);
    if (!frame) return;
    l.out += *frame;
    if (l.phase != Link::Phase::Connecting) Flush(l);
}

// Sends until the buffer is empty or the socket is full; the rest waits for the POLLOUT that Loop
// then asks for. It may close the link, so callers must check dead before using it further.
void LinkLoop::Flush(Link& l) {
    while (l.pending() > 0) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE
        // that would end the process.
        ssize_t n = send(l.fd, l.out.data() + l.outOffset, l.pending(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        if (n <= 0) {
            Close(l, l.reportLoss);
            return;
        }
        l.outOffset += static_cast<std::size_t>(n);
    }
    // outOffset marks what is already sent. The sent part is cut off only when all is out or it
    // exceeds 64 KiB, which saves moving the remaining bytes after every partial send.
    if (l.outOffset == l.out.size()) {
        l.out.clear();
        l.outOffset = 0;
    } else if (l.outOffset > 64 * 1024) {
        l.out.erase(0, l.outOffset);
        l.outOffset = 0;
    }
}

// A null list means every open link. An address without an open link gets an error of its own, and
// the others still get the message.
void LinkLoop::Send(const std::vector<std::string>* to, const std::string& message) {
    std::optional<std::string> frame = FrameDecoder::Encode(message);
    if (!frame) return SendError("message too long: " + std::to_string(message.size()) + " bytes");
    std::vector<Link*> targets;
    if (to) {
        for (const std::string& a : *to) {
            if (Link* l = OpenLink(a)) {
                targets.push_back(l);
                Addressed(*l);
            } else {
                SendError("connection to " + a + " closed");
            }
        }
    } else {
        for (auto& l : links)
            if (!l->dead && Carries(*l) && l->phase == Link::Phase::Open) targets.push_back(l.get());
    }
    for (Link* l : targets) {
        if (l->dead) continue;
        // The 4-byte length counts too: with a limit of 1000 and 900 bytes pending, a 97-byte
        // message makes 1001 and closes the link.
        if (l->pending() + frame->size() > mLimits.maxPendingBytes) {
            SendError("send buffer full, connection to " + l->peer + " closed");
            Close(*l, true);
            continue;
        }
        l->out += *frame;
        Flush(*l);
    }
}

// Takes connections until accept4 fails, normally because none is waiting. Refused ones are closed
// straight away, so the peer is not left hanging.
void LinkLoop::Accept(int listenFd, const std::function<std::unique_ptr<Link>()>& make) {
    for (;;) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        int fd = accept4(listenFd, reinterpret_cast<sockaddr*>(&from), &len, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        if (!AcceptAllowed(ntohl(from.sin_addr.s_addr), Clock::now())) {
            close(fd);
            continue;
        }
        Tune(fd);
        std::unique_ptr<Link> l = make();
        if (!l) {
            close(fd);
            continue;
        }
        // Done before the newcomer joins links, so it cannot be the one closed.
        MakeRoomToWait(listenFd, Link::Phase::Handshake, nullptr);
        l->fd = fd;
        l->phase = Link::Phase::Handshake;
        l->deadline = Clock::now() + std::chrono::milliseconds(mLimits.handshakeMs);
        l->acceptedOn = listenFd;
        l->order = ++mAccepted;
        links.push_back(std::move(l));
        Link& added = *links.back();
        // The peer's first frame may be here already, so it is read now rather than after another
        // poll.
        ReadFrom(added);
        if (!added.dead && added.pending() > 0) Flush(added);
    }
}

bool LinkLoop::AcceptAllowed(std::uint32_t ip, Clock::time_point now) {
    // Games on this computer all come from one address: the quotas alone sort them out.
    if ((ip >> 24) == 127) return true;
    if (mAcceptsFrom.size() > 1024) std::erase_if(mAcceptsFrom, [&](const auto& w) { return now - w.second.start >= std::chrono::seconds(1); });
    Window& w = mAcceptsFrom[ip];
    // A count of 0 marks an entry that the lookup above has just created. Any other window
    // restarts after one second.
    if (w.count == 0 || now - w.start >= std::chrono::seconds(1)) w = Window{now, 0};
    return ++w.count <= MAX_ACCEPTS_PER_SECOND;
}

// The link leaves the Handshake quota for the Joining one of the same listener and gets a new
// deadline, this time in seconds.
void LinkLoop::StartJoining(Link& l, int seconds) {
    MakeRoomToWait(l.acceptedOn, Link::Phase::Joining, &l);
    l.phase = Link::Phase::Joining;
    l.deadline = Clock::now() + std::chrono::seconds(seconds);
}

// Closes at most one link, which is enough because it is called before each newcomer. With
// maxWaiting at 4, a fifth arrival pushes out the oldest of the four. Each listener and phase is
// counted apart.
void LinkLoop::MakeRoomToWait(int listenFd, Link::Phase phase, const Link* keep) {
    Link* oldest = nullptr;
    int waiting = 0;
    for (auto& l : links) {
        if (l->dead || l.get() == keep || l->acceptedOn != listenFd || l->phase != phase) continue;
        ++waiting;
        if (!oldest || l->order < oldest->order) oldest = l.get();
    }
    // The oldest has had the longest to introduce itself; a peer of ours does so at once.
    if (waiting >= mLimits.maxWaiting && oldest) Close(*oldest, false);
}

bool LinkLoop::RoomToOpen() const {
    int open = 0;
    for (const auto& l : links)
        if (!l->dead && l->phase == Link::Phase::Open) ++open;
    return open < mLimits.maxLinks;
}

// Takes over the link and returns a pointer that holds until Reap removes it. On failure it
// returns null with err set, and the link is destroyed. The deadline is left to the caller;
// CloseOverdue applies it until the link is Open.
LinkLoop::Link* LinkLoop::Connect(std::unique_ptr<Link> l, std::uint32_t ip, int port, int& err) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        err = errno;
        return nullptr;
    }
    Tune(fd);
    sockaddr_in a = Address(ip, port);
    // A non-blocking connect can succeed at once; otherwise EINPROGRESS means Service will learn
    // the outcome.
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        l->phase = Link::Phase::Handshake;
    } else if (errno == EINPROGRESS) {
        l->phase = Link::Phase::Connecting;
    } else {
        err = errno;
        close(fd);
        return nullptr;
    }
    l->fd = fd;
    links.push_back(std::move(l));
    return links.back().get();
}

// With port 0 the system picks a free port, and getsockname puts the real one in boundPort. The
// caller owns the returned descriptor; on failure it gets -1 and the reason in why.
int LinkLoop::Listen(std::uint32_t ip, int port, int backlog, bool reuseAddress, int& boundPort, std::string& why) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    int yes = 1;
    sockaddr_in a = Address(ip, port);
    socklen_t len = sizeof a;
    if (fd < 0 || (reuseAddress && setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes) != 0) ||
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, backlog) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) {
        why = std::strerror(errno);
        if (fd >= 0) close(fd);
        return -1;
    }
    boundPort = ntohs(a.sin_port);
    return fd;
}

}  // namespace quenlit::platform
