// A small LAN made by a test and removed with it: network namespaces "a", "b" and "c",
// each with one interface "lan0" (10.231.0.1, .2, .3) on a bridge in a fourth namespace,
// so each of them sees the others' multicast. The names carry the process id, so runs
// side by side never meet, and those a crashed run left behind are removed first. Making
// it needs root and `ip netns`; where that fails, ok() is false and why() says what went
// wrong.
#pragma once

#include <signal.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

namespace quenlit::test {

class LanNamespaces {
public:
    LanNamespaces() : mTag("quenlit-" + std::to_string(::getpid()) + "-") {
        if (::geteuid() != 0) {
            mWhy = "network namespaces need root";
            return;
        }
        RemoveLeftovers();
        const std::string hub = Name('h');
        if (!Make(hub) || !Ip("-n " + hub + " link add br0 type bridge mcast_snooping 0") || !Ip("-n " + hub + " link set br0 up")) return;
        for (char n : {'a', 'b', 'c'}) {
            const std::string ns = Name(n), port = std::string("p") + n;
            if (!Make(ns) || !Ip("-n " + ns + " link add lan0 type veth peer name " + port + " netns " + hub) ||
                !Ip("-n " + hub + " link set " + port + " master br0 up") ||
                !Ip("-n " + ns + " addr add " + Address(n) + "/24 dev lan0") || !Ip("-n " + ns + " link set lan0 up") ||
                !Ip("-n " + ns + " link set lo up"))
                return;
        }
        mOk = true;
    }
    ~LanNamespaces() {
        for (auto it = mMade.rbegin(); it != mMade.rend(); ++it) Ip("netns delete " + *it);
    }
    LanNamespaces(const LanNamespaces&) = delete;
    LanNamespaces& operator=(const LanNamespaces&) = delete;

    bool ok() const { return mOk; }
    const std::string& why() const { return mWhy; }
    std::string Name(char n) const { return mTag + n; }
    static std::string Address(char n) { return "10.231.0." + std::to_string(n - 'a' + 1); }
    // Takes that namespace's interface down (the cable pulled) or up again.
    bool SetLink(char n, bool up) { return Ip("-n " + Name(n) + " link set lan0 " + (up ? "up" : "down")); }

private:
    // quenlit-<pid>-<x> of a process that no longer runs.
    void RemoveLeftovers() {
        FILE* p = ::popen("ip netns list 2>/dev/null", "r");
        if (!p) return;
        std::vector<std::string> stale;
        std::array<char, 256> buf{};
        while (std::fgets(buf.data(), buf.size(), p)) {
            std::string name(buf.data());
            name = name.substr(0, name.find_first_of(" \n"));
            long pid = 0;
            char which = 0;
            if (std::sscanf(name.c_str(), "quenlit-%ld-%c", &pid, &which) == 2 && pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 &&
                name == "quenlit-" + std::to_string(pid) + "-" + which)
                stale.push_back(name);
        }
        ::pclose(p);
        for (const std::string& ns : stale) [[maybe_unused]] int r = std::system(("ip netns delete " + ns + " 2>/dev/null").c_str());
    }
    bool Make(const std::string& ns) {
        if (!Ip("netns add " + ns)) return false;
        mMade.push_back(ns);
        return true;
    }
    bool Ip(const std::string& args) {
        const std::string command = "ip " + args + " 2>&1";
        FILE* p = ::popen(command.c_str(), "r");
        if (!p) {
            mWhy = "cannot run ip";
            return false;
        }
        std::string out;
        std::array<char, 256> buf{};
        while (std::fgets(buf.data(), buf.size(), p)) out += buf.data();
        const int status = ::pclose(p);
        if (status != 0 && mWhy.empty()) mWhy = "'" + command + "' failed: " + out;
        return status == 0;
    }

    std::string mTag;
    std::vector<std::string> mMade;
    bool mOk = false;
    std::string mWhy;
};

}  // namespace quenlit::test
