// Real game processes started from a test: each runs `quenlit --headless --realtime`
// with its own script, log, preferences and device name; the rendezvous folder is the
// test's own; a game may run in a network namespace of the test's. Also the script pieces
// of a match played in side-id order, and the round trips of the host's sides.
#pragma once

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quenlit::test {

namespace fs = std::filesystem;

// Who draws each side when a 3x3 board is filled in id order: the player keeps the turn
// after closing a box. Player 0 is the host.
inline std::vector<int> MoversInIdOrder(int n) {
    const int stride = 2 * n + 1, count = 2 * n * n + 2 * n;
    std::vector<bool> drawn(static_cast<std::size_t>(count), false);
    auto h = [&](int r, int c) { return r * stride + c; };
    auto v = [&](int r, int m) { return r * stride + n + m; };
    auto closed = [&](int r, int c) { return drawn[h(r, c)] && drawn[h(r + 1, c)] && drawn[v(r, c)] && drawn[v(r, c + 1)]; };
    std::vector<int> movers;
    int player = 0;
    for (int id = 0; id < count; ++id) {
        int before = 0, after = 0;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) before += closed(r, c);
        drawn[static_cast<std::size_t>(id)] = true;
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c) after += closed(r, c);
        movers.push_back(player);
        if (after == before) player = 1 - player;
    }
    return movers;
}

// Each side: its mover touches it, the other waits until it arrives (so a mover's turn
// always follows the opponent's last side).
inline std::string Moves(int me, const std::vector<int>& movers) {
    std::ostringstream s;
    for (std::size_t id = 0; id < movers.size(); ++id) {
        if (movers[id] == me) {
            s << "side " << id << "\n";
        } else {
            s << "until ev=side id=" << id << "\n";
        }
    }
    return s.str();
}

// A port free on loopback right now, for this test's host.
inline int FreeLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

class GameProcesses : public ::testing::Test {
protected:
    GameProcesses()
        : dir(fs::temp_directory_path() / ("quenlit-proc-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
        for (const char* folder : {"bluetooth", "wifi"}) {
            fs::create_directories(dir / folder);
            fs::permissions(dir / folder, fs::perms::owner_all, fs::perm_options::replace);
        }
    }
    ~GameProcesses() override {
        for (pid_t p : pids) ::kill(p, SIGKILL), ::waitpid(p, nullptr, 0);
        if (!::getenv("QUENLIT_KEEP_TEST_FILES")) fs::remove_all(dir);
    }

    // Starts a game named `name` on `script`; `settings` are more NAME=VALUE settings;
    // `netns` names the network namespace it runs in (empty: this one).
    pid_t Start(const std::string& name, const std::string& script, const std::vector<std::string>& settings = {}, const std::string& netns = {}) {
        std::ofstream(dir / (name + ".script")) << script;
        std::vector<std::string> args{QUENLIT_BINARY, "--headless", "--realtime", "--script", (dir / (name + ".script")).string(),
                                      "--log", (dir / (name + ".log")).string(), "--prefs", (dir / (name + ".prefs")).string(),
                                      "--device-name", name, "--set", "bluetooth-rendezvous=" + (dir / "bluetooth").string(),
                                      "--set", "wifi-rendezvous=" + (dir / "wifi").string()};
        for (const std::string& setting : settings) {
            args.push_back("--set");
            args.push_back(setting);
        }
        // Everything the child needs is made before the fork: the test may run threads of
        // its own, and the child only makes system calls until it runs the game.
        const int err = ::open((dir / (name + ".err")).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        const int ns = netns.empty() ? -1 : ::open(("/run/netns/" + netns).c_str(), O_RDONLY | O_CLOEXEC);
        std::vector<std::string> env{"SDL_AUDIODRIVER=dummy"};
        for (char** e = environ; *e; ++e)
            if (!std::string_view(*e).starts_with("SDL_AUDIODRIVER=")) env.push_back(*e);
        std::vector<char*> argv, envp;
        for (std::string& a : args) argv.push_back(a.data());
        for (std::string& e : env) envp.push_back(e.data());
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        pid_t pid = ::fork();
        if (pid == 0) {
            if (err >= 0) ::dup2(err, STDERR_FILENO);
            if (!netns.empty() && (ns < 0 || ::setns(ns, CLONE_NEWNET) != 0)) ::_exit(126);
            ::execve(QUENLIT_BINARY, argv.data(), envp.data());
            ::_exit(127);
        }
        if (err >= 0) ::close(err);
        if (ns >= 0) ::close(ns);
        pids.push_back(pid);
        return pid;
    }
    // Ends a game at once, as a crash or a pulled battery would.
    void Kill(pid_t pid) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        std::erase(pids, pid);
    }
    std::string Read(const std::string& file) const {
        std::ifstream in(dir / file);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    bool WaitForLog(const std::string& name, const std::string& text, double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            if (Read(name + ".log").find(text) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    int Wait(pid_t pid, double seconds) {
        auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (::waitpid(pid, &status, WNOHANG) == pid) {
                std::erase(pids, pid);
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -2;
    }
    // The side events of a log, as "id:player" in log order.
    std::vector<std::string> Sides(const std::string& name) const {
        std::vector<std::string> out;
        std::istringstream in(Read(name + ".log"));
        for (std::string line; std::getline(in, line);) {
            if (line.find("\"ev\":\"side\"") == std::string::npos) continue;
            auto field = [&](const std::string& key) {
                std::size_t at = line.find("\"" + key + "\":") + key.size() + 3;
                return line.substr(at, line.find_first_of(",}", at) - at);
            };
            out.push_back(field("id") + ":" + field("player"));
        }
        return out;
    }

    // Game-time round trips of the host's own sides, in seconds: from the send of each
    // counted type 34 to the last confirmation of it (one per client).
    std::vector<double> HostRoundTrips(const std::string& host, int clients) const {
        std::map<std::string, double> sent;
        std::map<std::string, std::pair<int, double>> confirmed;
        std::istringstream in(Read(host + ".log"));
        for (std::string line; std::getline(in, line);) {
            auto field = [&](const std::string& key) {
                std::size_t at = line.find("\"" + key + "\":");
                if (at == std::string::npos) return std::string();
                at += key.size() + 3;
                if (line[at] == '"') return line.substr(at + 1, line.find('"', at + 1) - at - 1);
                return line.substr(at, line.find_first_of(",}", at) - at);
            };
            std::string text = field("text");
            auto idOf = [&](const std::string& t) {
                std::size_t a = t.find("<_i>"), b = t.find("</_i>");
                return a == std::string::npos ? std::string() : t.substr(a + 4, b - a - 4);
            };
            if (line.find("\"ev\":\"send\"") != std::string::npos && text.find("<_t>34</_t>") != std::string::npos && text.find("<_mf>") == std::string::npos)
                sent[idOf(text)] = std::stod(field("t"));
            if (line.find("\"ev\":\"recv\"") != std::string::npos && text.starts_with("<m><_t>0</_t>")) {
                std::string id = idOf(text);
                if (sent.count(id)) confirmed[id] = {confirmed[id].first + 1, std::stod(field("t"))};
            }
        }
        std::vector<double> out;
        for (auto& [id, t] : sent)
            if (confirmed[id].first >= clients) out.push_back(confirmed[id].second - t);
        std::sort(out.begin(), out.end());
        return out;
    }
    // With QUENLIT_PRINT_FIGURES set: the median and 99th percentile of those, in frames.
    void PrintRoundTrips(const std::string& what, const std::string& host, int clients) const {
        std::vector<double> rtt = HostRoundTrips(host, clients);
        EXPECT_FALSE(rtt.empty()) << what;
        if (::getenv("QUENLIT_PRINT_FIGURES")) PrintRoundTrips(what, rtt);
    }
    static void PrintRoundTrips(const std::string& what, std::vector<double> rtt) {
        if (rtt.empty()) return;
        std::sort(rtt.begin(), rtt.end());
        std::printf("%s: %zu host side round trips, median %.1f frames, p99 %.1f frames\n", what.c_str(), rtt.size(), 60 * rtt[rtt.size() / 2],
                    60 * rtt[std::min(rtt.size() - 1, rtt.size() * 99 / 100)]);
    }

    fs::path dir;
    std::vector<pid_t> pids;
};

}  // namespace quenlit::test
