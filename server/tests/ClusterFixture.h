// Test support for the cluster: a private PostgreSQL and a private Redis, each started from
// Debian's packages in a temporary folder on a free 127.0.0.1 port, and stopped (folder and
// all) when the test process is done with them. When the tests run as root the daemons run
// as the packages' own unprivileged users, and they die with the test process even if it
// crashes. Each PostgreSQL test gets a fresh database owned by an unprivileged role.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "PgConnection.h"
#include "ServerFixture.h"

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

// One child process, run as `user` when we are root; stopped with `stopSignal` on destruction.
class Daemon {
public:
    // `user` empty: runs as we do.
    Daemon(std::vector<std::string> argv, const std::string& user, const std::string& logFile, bool wait, int stopSignal = SIGTERM)
        : mStopSignal(stopSignal) {
        if (::geteuid() == 0 && !user.empty()) {
            std::vector<std::string> wrapped = {"setpriv", "--reuid=" + user, "--regid=" + user, "--clear-groups", "--pdeathsig",
                                                wait ? "KILL" : (stopSignal == SIGINT ? "INT" : "TERM"), "--"};
            wrapped.insert(wrapped.end(), argv.begin(), argv.end());
            argv = wrapped;
        }
        // Everything the child needs is made before fork: other threads may hold malloc's lock.
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        mPid = ::fork();
        if (mPid == 0) {
            int log = ::open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (log >= 0) {
                ::dup2(log, 1);
                ::dup2(log, 2);
            }
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        if (wait) {
            int status = 0;
            ::waitpid(mPid, &status, 0);
            mExit = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            mPid = -1;
        }
    }
    ~Daemon() { Stop(); }
    Daemon(const Daemon&) = delete;
    Daemon& operator=(const Daemon&) = delete;

    int exitCode() const { return mExit; }
    pid_t pid() const { return mPid; }
    // As a crash would: no chance to clean up.
    void Kill() {
        if (mPid <= 0) return;
        ::kill(mPid, SIGKILL);
        ::waitpid(mPid, nullptr, 0);
        mPid = -1;
    }
    void Stop() {
        if (mPid <= 0) return;
        ::kill(mPid, mStopSignal);
        for (int i = 0; i < 200; ++i) {
            if (::waitpid(mPid, nullptr, WNOHANG) == mPid) {
                mPid = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        ::kill(mPid, SIGKILL);
        ::waitpid(mPid, nullptr, 0);
        mPid = -1;
    }

private:
    pid_t mPid = -1;
    int mExit = 0;
    int mStopSignal;
};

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
        Daemon init({bin + "initdb", "-D", data + "/db", "-U", "admin", "--pwfile=" + pwfile, "-A", "scram-sha-256", "-E", "UTF8",
                     "--no-locale", "--no-sync"},
                    "postgres", mDir.path() + "/initdb.log", true);
        std::filesystem::remove(pwfile);
        if (init.exitCode() != 0) {
            mError = "initdb failed (see " + mDir.path() + "/initdb.log)";
            return;
        }
        for (int attempt = 0; attempt < 3 && !mServer; ++attempt) {
            mPort = FreePort();
            // A throw-away cluster: fsync off keeps the tests quick and spares the disk.
            mServer = std::make_unique<Daemon>(
                std::vector<std::string>{bin + "postgres", "-D", data + "/db", "-c", "listen_addresses=127.0.0.1", "-c",
                                         "port=" + std::to_string(mPort), "-c", "unix_socket_directories=" + data, "-c", "fsync=off",
                                         "-c", "shared_buffers=16MB", "-c", "max_connections=200"},
                "postgres", mDir.path() + "/postgres.log", false, SIGINT);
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
            if (::waitpid(mServer->pid(), nullptr, WNOHANG) != 0) return false;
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
    std::unique_ptr<Daemon> mServer;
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
            mServer = std::make_unique<Daemon>(
                std::vector<std::string>{"redis-server", "--bind", "127.0.0.1", "--port", std::to_string(mPort), "--dir", dir, "--save",
                                         "", "--appendonly", "no", "--protected-mode", "yes"},
                "redis", mDir.path() + "/redis.log", false);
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
            if (::waitpid(mServer->pid(), nullptr, WNOHANG) != 0) return false;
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
    std::unique_ptr<Daemon> mServer;
};

}  // namespace quenlit::server::test
