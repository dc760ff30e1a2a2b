// One child process for a test (a server, a database, a one-off tool): started from an
// argument list with its output appended to a log file, as another, unprivileged user when
// the tests run as root and one is named, and ended when its owner goes: by its stop signal
// with a grace period, then SIGKILL. Kill() ends it as a crash would. It dies with the test
// process too, even if that crashes.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace quenlit::test {

class ChildProcess {
public:
    struct Options {
        std::string log;            // appended to; "" leaves the output where ours goes
        bool logStdout = true;      // false: only stderr goes to the log
        std::string user;           // "" or not root: runs as we do
        int stopSignal = SIGTERM;
    };

    ChildProcess(std::vector<std::string> argv, Options options) : mStopSignal(options.stopSignal) {
        if (::geteuid() == 0 && !options.user.empty()) {
            // A change of user clears the parent-death signal, so setpriv sets it again after.
            std::vector<std::string> wrapped = {"setpriv", "--reuid=" + options.user, "--regid=" + options.user, "--clear-groups",
                                                "--pdeathsig", options.stopSignal == SIGINT ? "INT" : "TERM", "--"};
            wrapped.insert(wrapped.end(), argv.begin(), argv.end());
            argv = wrapped;
        }
        // Everything the child needs is made before fork: other threads may hold malloc's lock.
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        const char* log = options.log.empty() ? nullptr : options.log.c_str();
        int signal = options.stopSignal;
        bool logStdout = options.logStdout;
        mPid = ::fork();
        if (mPid == 0) {
            ::prctl(PR_SET_PDEATHSIG, signal);
            if (log) {
                int fd = ::open(log, O_WRONLY | O_CREAT | O_APPEND, 0600);
                if (fd >= 0) {
                    if (logStdout) ::dup2(fd, 1);
                    ::dup2(fd, 2);
                }
            }
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
    }
    ~ChildProcess() { Stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return mPid; }
    // False once it has ended (or never started).
    bool Running() {
        if (mPid <= 0) return false;
        if (::waitpid(mPid, &mStatus, WNOHANG) != mPid) return true;
        mPid = -1;
        return false;
    }
    // Waits for it to end: its exit code, 128 when a signal ended it.
    int Wait() {
        if (mPid > 0 && ::waitpid(mPid, &mStatus, 0) == mPid) mPid = -1;
        return WIFEXITED(mStatus) ? WEXITSTATUS(mStatus) : 128;
    }
    void Stop(std::chrono::milliseconds grace = std::chrono::seconds(5)) {
        if (mPid <= 0) return;
        ::kill(mPid, mStopSignal);
        for (auto end = std::chrono::steady_clock::now() + grace; std::chrono::steady_clock::now() < end;) {
            if (!Running()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        Kill();
    }
    // As a crash or a pulled plug would end it: no chance to clean up.
    void Kill() {
        if (mPid <= 0) return;
        ::kill(mPid, SIGKILL);
        Wait();
    }

private:
    pid_t mPid = -1;
    int mStatus = 0;
    int mStopSignal;
};

}  // namespace quenlit::test
