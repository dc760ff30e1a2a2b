// Test support for the cluster: a private PostgreSQL and a private Redis, each started from
// Debian's packages in a temporary folder on a free 127.0.0.1 port, and stopped (folder and
// all) when the test process is done with them. When the tests run as root the daemons run
// as the packages' own unprivileged users, and they die with the test process even if it
// crashes. Each PostgreSQL test gets a fresh database owned by an unprivileged role.
#pragma once

#include <gtest/gtest.h>

#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "PgConnection.h"
#include "ServerFixture.h"
#include "support/ChildProcess.h"

namespace quenlit::server::test {

// A port nothing listens on right now.
inline unsigned short FreePort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

inline std::string RandomHex(std::size_t bytes) {
    std::random_device rd;
    std::string out;
    const char* digits = "0123456789abcdef";
    for (std::size_t i = 0; i < bytes; ++i) {
        unsigned v = rd() & 0xff;
        out += digits[v >> 4];
        out += digits[v & 15];
    }
    return out;
}

using quenlit::test::ChildProcess;

// A folder the daemon's user may write to.
inline std::string OwnedFolder(const TempDir& base, const std::string& name, const std::string& user) {
    std::string dir = base.path() + "/" + name;
    std::filesystem::create_directories(dir);
    if (::geteuid() == 0) {
        if (passwd* pw = ::getpwnam(user.c_str())) {
            if (::chown(dir.c_str(), pw->pw_uid, pw->pw_gid) != 0) ADD_FAILURE() << "cannot hand " << dir << " to " << user;
        } else {
            ADD_FAILURE() << "no user " << user << " (bash scripts/deps.sh installs the packages that make it)";
        }
    }
    // The temporary base is ours (0700 or so); the daemon must be able to reach its folder.
    std::filesystem::permissions(base.path(), std::filesystem::perms::owner_all | std::filesystem::perms::others_exec |
                                                  std::filesystem::perms::group_exec);
    return dir;
}

inline std::string PostgresBin() {
    std::string best;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/lib/postgresql", ec))
        if (std::filesystem::exists(entry.path() / "bin/postgres") && entry.path().string() > best) best = entry.path().string();
    return best.empty() ? "" : best + "/bin/";
}

class PgCluster {
public:
    PgCluster() {
        std::string bin = PostgresBin();
        if (bin.empty()) {
            mError = "no PostgreSQL server in /usr/lib/postgresql (bash scripts/deps.sh installs it)";
            return;
        }
        std::string data = OwnedFolder(mDir, "pg", "postgres");
        mAdminPassword = RandomHex(16);
        std::string pwfile = data + "/.pw";
        std::ofstream(pwfile) << mAdminPassword << "\n";
        if (::geteuid() == 0) {
            passwd* pw = ::getpwnam("postgres");
            if (pw && ::chown(pwfile.c_str(), pw->pw_uid, pw->pw_gid) != 0) mError = "cannot hand the password file over";
        }
        ChildProcess init({bin + "initdb", "-D", data + "/db", "-U", "admin", "--pwfile=" + pwfile, "-A", "scram-sha-256", "-E",
                           "UTF8", "--no-locale", "--no-sync"},
                          {mDir.path() + "/initdb.log", true, "postgres", SIGTERM});
        int initExit = init.Wait();
        std::filesystem::remove(pwfile);
        if (initExit != 0) {
            mError = "initdb failed (see " + mDir.path() + "/initdb.log)";
            return;
        }
        for (int attempt = 0; attempt < 3 && !mServer; ++attempt) {
            mPort = FreePort();
            // A throw-away cluster: fsync off keeps the tests quick and spares the disk.
            mServer = std::make_unique<ChildProcess>(
                std::vector<std::string>{bin + "postgres", "-D", data + "/db", "-c", "listen_addresses=127.0.0.1", "-c",
                                         "port=" + std::to_string(mPort), "-c", "unix_socket_directories=" + data, "-c", "fsync=off",
                                         "-c", "shared_buffers=16MB", "-c", "max_connections=200"},
                ChildProcess::Options{mDir.path() + "/postgres.log", true, "postgres", SIGINT});
            if (!WaitReady()) mServer.reset();
        }
        if (!mServer) {
            mError = "PostgreSQL did not start (see its log)";
            return;
        }
        mPassword = RandomHex(16);
        PgConnection admin(AdminInfo("postgres"));
        // CREATE ROLE takes no parameters; the password is hex, so it cannot break the quoting.
        PgResult role = admin.Exec("CREATE ROLE quenlit LOGIN PASSWORD '" + mPassword + "'");
        if (!role.ok()) mError = "cannot create the role: " + role.error();
    }

    const std::string& error() const { return mError; }
    unsigned short port() const { return mPort; }

    // A new empty database owned by the server's role; its libpq address, with the password
    // in it or (for other processes, which read it from PasswordFile) without.
    std::string NewDatabase(bool withPassword = true) {
        std::string name = "t" + RandomHex(6);
        PgConnection admin(AdminInfo("postgres"));
        PgResult r = admin.Exec("CREATE DATABASE " + name + " OWNER quenlit");
        if (!r.ok()) ADD_FAILURE() << r.error();
        return "postgresql://quenlit" + (withPassword ? ":" + mPassword : std::string()) + "@127.0.0.1:" + std::to_string(mPort) + "/" +
               name;
    }
    // A libpq password file (mode 0600) for the server's role, for PGPASSFILE.
    std::string PasswordFile(const std::string& dir) const {
        std::string path = dir + "/pgpass";
        std::ofstream(path) << "127.0.0.1:" << mPort << ":*:quenlit:" << mPassword << "\n";
        std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        return path;
    }
    std::string AdminInfo(const std::string& db) const {
        return "host=127.0.0.1 port=" + std::to_string(mPort) + " user=admin password=" + mAdminPassword + " dbname=" + db +
               " connect_timeout=5";
    }

    // One cluster for the whole test process, started when first asked for.
    static PgCluster& Shared() {
        static PgCluster cluster;
        return cluster;
    }

private:
    bool WaitReady() {
        for (int i = 0; i < 200; ++i) {
            if (!mServer->Running()) return false;
            PgConnection probe(AdminInfo("postgres"));
            if (probe.ok()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    TempDir mDir;
    std::string mError;
    std::string mAdminPassword;
    std::string mPassword;
    unsigned short mPort = 0;
    std::unique_ptr<ChildProcess> mServer;
};

class RedisServer {
public:
    // One for the whole test process, started when first asked for.
    static RedisServer& Shared() {
        static RedisServer redis;
        return redis;
    }
    RedisServer() {
        std::string dir = OwnedFolder(mDir, "redis", "redis");
        for (int attempt = 0; attempt < 3 && !mServer; ++attempt) {
            mPort = FreePort();
            mServer = std::make_unique<ChildProcess>(
                std::vector<std::string>{"redis-server", "--bind", "127.0.0.1", "--port", std::to_string(mPort), "--dir", dir, "--save",
                                         "", "--appendonly", "no", "--protected-mode", "yes"},
                ChildProcess::Options{mDir.path() + "/redis.log", true, "redis", SIGTERM});
            if (!WaitReady()) mServer.reset();
        }
        if (!mServer) mError = "redis-server did not start (bash scripts/deps.sh installs it)";
    }
    const std::string& error() const { return mError; }
    std::string url() const { return "redis://127.0.0.1:" + std::to_string(mPort); }
    unsigned short port() const { return mPort; }

private:
    bool WaitReady() {
        for (int i = 0; i < 200; ++i) {
            if (!mServer->Running()) return false;
            int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in addr{};
            addr.sin_family = AF_INET;
            addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            addr.sin_port = htons(mPort);
            bool up = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
            ::close(fd);
            if (up) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    TempDir mDir;
    std::string mError;
    unsigned short mPort = 0;
    std::unique_ptr<ChildProcess> mServer;
};

// A TCP link to a local port that the test can break: Cut() closes every connection through
// it and turns new ones away (they open, then close at once) until Mend().
class TcpProxy {
public:
    explicit TcpProxy(unsigned short target) : mTarget(target) {
        mListen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr = Loopback(0);
        socklen_t len = sizeof addr;
        ::bind(mListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::getsockname(mListen, reinterpret_cast<sockaddr*>(&addr), &len);
        mPort = ntohs(addr.sin_port);
        ::listen(mListen, 64);
        if (::pipe(mWake) != 0) ADD_FAILURE() << "no pipe";
        mThread = std::thread([this] { Loop(); });
    }
    ~TcpProxy() {
        Request(Op::Stop);
        mThread.join();
        ::close(mListen);
        ::close(mWake[0]);
        ::close(mWake[1]);
    }
    TcpProxy(const TcpProxy&) = delete;
    TcpProxy& operator=(const TcpProxy&) = delete;

    std::string url() const { return "redis://127.0.0.1:" + std::to_string(mPort); }
    // Both return once the link is broken / open again.
    void Cut() { Request(Op::Cut); }
    void Mend() { Request(Op::Mend); }

private:
    enum class Op { None, Cut, Mend, Stop };
    static sockaddr_in Loopback(unsigned short port) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = htons(port);
        return addr;
    }
    void Request(Op op) {
        std::unique_lock<std::mutex> lock(mMutex);
        mOp = op;
        char c = 1;
        if (::write(mWake[1], &c, 1) != 1) ADD_FAILURE() << "cannot wake the proxy";
        mDone.wait(lock, [this] { return mOp == Op::None; });
    }
    void CloseAll() {
        for (const Pair& p : mPairs) {
            ::close(p.a);
            ::close(p.b);
        }
        mPairs.clear();
    }
    void Loop() {
        bool cut = false;
        for (;;) {
            std::vector<pollfd> fds = {{mWake[0], POLLIN, 0}, {mListen, POLLIN, 0}};
            for (const Pair& p : mPairs) {
                fds.push_back({p.a, POLLIN, 0});
                fds.push_back({p.b, POLLIN, 0});
            }
            ::poll(fds.data(), fds.size(), 1000);
            if (fds[0].revents) {
                char c;
                if (::read(mWake[0], &c, 1) != 1) continue;
                std::lock_guard<std::mutex> lock(mMutex);
                Op op = mOp;
                if (op == Op::Cut || op == Op::Stop) CloseAll();
                cut = op == Op::Cut ? true : op == Op::Mend ? false : cut;
                mOp = Op::None;
                mDone.notify_all();
                if (op == Op::Stop) return;
                continue;  // the pairs may have changed
            }
            if (fds[1].revents) {
                int in = ::accept(mListen, nullptr, nullptr);
                sockaddr_in addr = Loopback(mTarget);
                int out = cut ? -1 : ::socket(AF_INET, SOCK_STREAM, 0);
                if (out >= 0 && ::connect(out, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
                    mPairs.push_back(Pair{in, out, false});
                } else {
                    if (out >= 0) ::close(out);
                    ::close(in);
                }
            }
            for (std::size_t i = 2; i < fds.size(); ++i) {
                Pair& pair = mPairs[(i - 2) / 2];
                if (!fds[i].revents || pair.dead) continue;
                int from = fds[i].fd, to = from == pair.a ? pair.b : pair.a;
                char buf[65536];
                ssize_t n = ::read(from, buf, sizeof buf);
                bool ok = n > 0;
                for (ssize_t sent = 0; ok && sent < n;) {
                    ssize_t w = ::send(to, buf + sent, static_cast<std::size_t>(n - sent), MSG_NOSIGNAL);
                    ok = w > 0;
                    sent += w;
                }
                pair.dead = !ok;  // one side closed: so does the other
            }
            std::erase_if(mPairs, [](const Pair& p) {
                if (p.dead) {
                    ::close(p.a);
                    ::close(p.b);
                }
                return p.dead;
            });
        }
    }

    unsigned short mTarget;
    unsigned short mPort = 0;
    int mListen = -1;
    int mWake[2] = {-1, -1};
    struct Pair {
        int a, b;
        bool dead;
    };
    std::vector<Pair> mPairs;  // loop thread only
    std::mutex mMutex;
    std::condition_variable mDone;
    Op mOp = Op::None;
    std::thread mThread;
};

}  // namespace quenlit::server::test
