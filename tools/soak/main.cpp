// quenlit-soak: plays many seeded whole Bluetooth matches over the simulated radio, each
// device the real game with its whole scene, and checks each one: every device finished,
// drew every side exactly once and agrees on every side's owner and the scores, nobody
// reported an error, and no phase ran past its limit of simulated time. Prints one JSON
// summary and exits 1 when any match failed (2 on a bad command line). Match i plays
// seed S+i; `--seed X --matches 1` with the same settings replays a failure alone.
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine/EventLog.h"
#include "support/RadioMatch.h"

namespace {

using quenlit::test::RadioMatch;

struct Settings {
    long matches = -1;  // -1: as many as --minutes allows (100 without it)
    int devices = 2;    // 0: a mix, the seed's parity picks 2 or 3
    double loss = 0, dup = 0, delayMin = 0.01, delayMax = 0.05;
    double disconnect = 0;  // chance that a match's link drops mid-game
    std::uint64_t seed = 1;
    double minutes = 0;
    int jobs = 1;
    bool firstOpen = false;  // draw the first open side instead of a random one
    bool verbose = false;    // each failure's device states on stderr
    int trace = 0;           // and each device's last that many events
    RadioMatch::Limits limits{};
};

struct Result {
    std::uint64_t seed = 0;
    int devices = 2;
    std::string kind;  // "" passed; stuck, divergent, error or broken
    std::string phase;
    std::string detail;
    bool disconnected = false;
    double seconds = 0;
    std::map<std::string, double> slowest;  // phase -> its longest wait, simulated seconds
};

const char* USAGE =
    "usage: quenlit-soak [--matches N] [--devices 2|3|mix] [--loss P] [--dup P] [--delay-min S] [--delay-max S]\n"
    "                    [--disconnect P] [--seed S] [--minutes M] [--jobs J] [--first-open] [--verbose]\n"
    "                    [--phase-limit S] [--move-limit S] [--trace N]\n"
    "P is a chance from 0 to 1, S simulated seconds; --minutes bounds the wall time (and with no\n"
    "--matches, runs until it is up); --jobs runs that many worker processes; --verbose shows\n"
    "each failure's devices on stderr and --trace N their last N events too.\n";

bool Number(const std::string& text, double lo, double hi, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0' && out >= lo && out <= hi;
}

// Returns "" or what is wrong with the command line.
std::string Parse(int argc, char** argv, Settings& s) {
    for (int i = 1; i < argc; ++i) {
        std::string flag = argv[i];
        if (flag == "--first-open") {
            s.firstOpen = true;
            continue;
        }
        if (flag == "--verbose") {
            s.verbose = true;
            continue;
        }
        if (i + 1 >= argc) return flag + " needs a value";
        std::string v = argv[++i];
        double d = 0;
        auto need = [&](double lo, double hi) { return Number(v, lo, hi, d) ? "" : flag + " takes a number from " + engine::ValueText(engine::LogValue{lo}) + " to " + engine::ValueText(engine::LogValue{hi}) + ", got '" + v + "'"; };
        std::string bad;
        if (flag == "--matches") {
            if ((bad = need(1, 1e9)).empty()) s.matches = static_cast<long>(d);
        } else if (flag == "--devices") {
            if (v == "mix") s.devices = 0;
            else if (v == "2" || v == "3") s.devices = v[0] - '0';
            else bad = "--devices takes 2, 3 or mix, got '" + v + "'";
        } else if (flag == "--loss") {
            if ((bad = need(0, 0.9)).empty()) s.loss = d;
        } else if (flag == "--dup") {
            if ((bad = need(0, 0.9)).empty()) s.dup = d;
        } else if (flag == "--delay-min") {
            if ((bad = need(0, 10)).empty()) s.delayMin = d;
        } else if (flag == "--delay-max") {
            if ((bad = need(0, 10)).empty()) s.delayMax = d;
        } else if (flag == "--disconnect") {
            if ((bad = need(0, 1)).empty()) s.disconnect = d;
        } else if (flag == "--seed") {
            if ((bad = need(0, 9e15)).empty()) s.seed = static_cast<std::uint64_t>(d);
        } else if (flag == "--minutes") {
            if ((bad = need(0, 1e5)).empty()) s.minutes = d;
        } else if (flag == "--jobs") {
            if ((bad = need(1, 256)).empty()) s.jobs = static_cast<int>(d);
        } else if (flag == "--trace") {
            if ((bad = need(1, 1e6)).empty()) {
                s.verbose = true;
                s.trace = static_cast<int>(d);
            }
        } else if (flag == "--phase-limit") {
            if ((bad = need(1, 1e5)).empty()) s.limits.hello = s.limits.start = s.limits.ready = s.limits.end = d;
        } else if (flag == "--move-limit") {
            if ((bad = need(1, 1e5)).empty()) s.limits.move = d;
        } else {
            bad = "unknown flag '" + flag + "'";
        }
        if (!bad.empty()) return bad;
    }
    if (s.delayMax < s.delayMin) return "--delay-max is below --delay-min";
    if (s.matches < 0) s.matches = s.minutes > 0 ? 1000000000L : 100;
    return "";
}

Result PlayOne(const Settings& s, std::uint64_t seed) {
    Result r;
    r.seed = seed;
    r.devices = s.devices ? s.devices : 2 + static_cast<int>(seed % 2);
    // Whether the link drops comes from the seed too, apart from the radio's own draws.
    std::mt19937_64 draw(seed * 0x2545F4914F6CDD1Dull + 1);
    bool drop = s.disconnect > 0 && std::uniform_real_distribution<double>(0, 1)(draw) < s.disconnect;
    RadioMatch m(seed, RadioMatch::Options{.devices = r.devices,
                                           .faults = {.drop = s.loss, .duplicate = s.dup, .minDelay = s.delayMin, .maxDelay = s.delayMax},
                                           .randomMoves = !s.firstOpen,
                                           .disconnect = drop,
                                           .limits = s.limits});
    bool played = m.Play();
    r.phase = m.phase;
    r.disconnected = m.disconnected;
    r.seconds = m.net->seconds;
    r.slowest = m.slowest;
    std::vector<std::string> wrong = played && !m.disconnected ? m.Divergences() : std::vector<std::string>{};
    std::vector<std::string> errors = m.Errors();
    if (!played) {
        r.kind = m.timedOut ? "stuck" : "broken";
        r.detail = m.failure;
    } else if (!wrong.empty()) {
        r.kind = "divergent";
        r.detail = wrong.front() + (wrong.size() > 1 ? " (and " + std::to_string(wrong.size() - 1) + " more)" : "");
    } else if (!errors.empty()) {
        // A dropped link is no fault of the game: the devices leave or carry on without a
        // report (one shown then, as the host ending the match with a watcher still there,
        // was a fault of its own).
        r.kind = "error";
        r.detail = errors.front() + (errors.size() > 1 ? " (and " + std::to_string(errors.size() - 1) + " more)" : "");
    }
    if (!r.kind.empty() && s.verbose) std::cerr << "seed " << seed << " (" << r.devices << " devices) " << r.kind << " in " << r.phase << ": " << r.detail << m.Dump() << "\n"
                                             << (s.trace > 0 ? m.Trace(static_cast<std::size_t>(s.trace)) : std::string());
    return r;
}

// One result a line between worker and parent: fields apart by tabs, none holds a tab.
std::string Line(const Result& r) {
    auto clean = [](std::string t) {
        std::replace(t.begin(), t.end(), '\t', ' ');
        std::replace(t.begin(), t.end(), '\n', ' ');
        return t;
    };
    std::ostringstream out;
    std::string slowest;
    for (auto& [phase, seconds] : r.slowest) slowest += (slowest.empty() ? "" : " ") + phase + "=" + std::to_string(seconds);
    out << r.seed << '\t' << r.devices << '\t' << (r.kind.empty() ? "-" : r.kind) << '\t' << clean(r.phase) << '\t' << r.disconnected << '\t' << r.seconds << '\t'
        << (slowest.empty() ? "-" : slowest) << '\t' << clean(r.detail) << '\n';
    return out.str();
}

bool FromLine(const std::string& line, Result& r) {
    std::istringstream in(line);
    std::string seed, devices, kind, disconnected, seconds, slowest;
    if (!std::getline(in, seed, '\t') || !std::getline(in, devices, '\t') || !std::getline(in, kind, '\t') || !std::getline(in, r.phase, '\t') ||
        !std::getline(in, disconnected, '\t') || !std::getline(in, seconds, '\t') || !std::getline(in, slowest, '\t'))
        return false;
    std::istringstream phases(slowest == "-" ? std::string() : slowest);
    for (std::string item; phases >> item;)
        if (std::size_t eq = item.find('='); eq != std::string::npos) r.slowest[item.substr(0, eq)] = std::stod(item.substr(eq + 1));
    std::getline(in, r.detail);
    r.seed = std::stoull(seed);
    r.devices = std::stoi(devices);
    r.kind = kind == "-" ? "" : kind;
    r.disconnected = disconnected == "1";
    r.seconds = std::stod(seconds);
    return true;
}

// Worker `job` of `jobs` plays the pairs of matches job, job + jobs, ... until they or the
// time run out. Pairs, because a seed's parity picks the devices of a mix: so every worker
// plays both kinds, and a run cut short by --minutes still holds about as many of each.
template <class Emit>
void Work(const Settings& s, int job, std::chrono::steady_clock::time_point deadline, Emit emit) {
    for (long pair = job; pair * 2 < s.matches; pair += s.jobs)
        for (long i = pair * 2; i < std::min(pair * 2 + 2, s.matches); ++i) {
            if (s.minutes > 0 && std::chrono::steady_clock::now() >= deadline) return;
            emit(PlayOne(s, s.seed + static_cast<std::uint64_t>(i)));
        }
}

// Runs the workers as child processes (the game keeps per-process state: the current
// World, the plugin registry) and gathers their lines; false when a worker died.
bool RunJobs(const Settings& s, std::chrono::steady_clock::time_point deadline, std::vector<Result>& results) {
    std::vector<pollfd> pipes;
    std::vector<pid_t> children;
    std::vector<std::string> pending;
    std::cout.flush();
    for (int j = 0; j < s.jobs; ++j) {
        int fd[2];
        if (pipe(fd) != 0) return false;
        pid_t pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            for (auto& p : pipes) close(p.fd);
            close(fd[0]);
            Work(s, j, deadline, [&](const Result& r) {
                std::string line = Line(r);
                for (std::size_t off = 0; off < line.size();) {
                    ssize_t n = write(fd[1], line.data() + off, line.size() - off);
                    if (n <= 0) _exit(3);
                    off += static_cast<std::size_t>(n);
                }
            });
            close(fd[1]);
            _exit(0);
        }
        close(fd[1]);
        pipes.push_back({fd[0], POLLIN, 0});
        children.push_back(pid);
        pending.emplace_back();
    }
    std::size_t open = pipes.size();
    while (open > 0) {
        if (poll(pipes.data(), pipes.size(), -1) < 0) continue;
        for (std::size_t j = 0; j < pipes.size(); ++j) {
            if (pipes[j].fd < 0 || !(pipes[j].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            ssize_t n = read(pipes[j].fd, buf, sizeof buf);
            if (n <= 0) {
                close(pipes[j].fd);
                pipes[j].fd = -1;
                --open;
                continue;
            }
            pending[j].append(buf, static_cast<std::size_t>(n));
            for (std::size_t nl; (nl = pending[j].find('\n')) != std::string::npos; pending[j].erase(0, nl + 1)) {
                Result r;
                if (FromLine(pending[j].substr(0, nl), r)) results.push_back(r);
            }
        }
    }
    bool allWell = true;
    for (pid_t pid : children) {
        int status = 0;
        waitpid(pid, &status, 0);
        allWell &= WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return allWell;
}

std::string Summary(const Settings& s, const std::vector<Result>& results, double wallSeconds, bool workersWell) {
    long finished = 0, divergent = 0, stuck = 0, errors = 0, broken = 0, disconnected = 0;
    std::map<int, std::pair<long, long>> byDevices;  // devices -> (matches, failures)
    std::map<std::string, std::pair<double, std::uint64_t>> slowest;  // phase -> (seconds, seed)
    double simulated = 0;
    for (const Result& r : results) {
        simulated += r.seconds;
        for (auto& [phase, seconds] : r.slowest) {
            auto& [most, seed] = slowest[phase];
            if (seconds > most) most = seconds, seed = r.seed;
        }
        auto& [n, failed] = byDevices[r.devices];
        ++n;
        failed += !r.kind.empty();
        finished += r.kind.empty();
        disconnected += r.disconnected;
        divergent += r.kind == "divergent";
        stuck += r.kind == "stuck";
        errors += r.kind == "error";
        broken += r.kind == "broken";
    }
    std::ostringstream out;
    out << "{\"matches\":" << results.size() << ",\"finished\":" << finished << ",\"divergent\":" << divergent << ",\"stuck\":" << stuck
        << ",\"errors\":" << errors << ",\"broken\":" << broken << ",\"disconnected\":" << disconnected << ",\"workers_ok\":" << (workersWell ? "true" : "false");
    out << ",\"by_devices\":{";
    bool first = true;
    for (auto& [d, counts] : byDevices) {
        out << (first ? "" : ",") << "\"" << d << "\":{\"matches\":" << counts.first << ",\"failures\":" << counts.second << "}";
        first = false;
    }
    out << "},\"settings\":{\"devices\":\"" << (s.devices ? std::to_string(s.devices) : "mix") << "\",\"loss\":" << s.loss << ",\"dup\":" << s.dup
        << ",\"delay_min\":" << s.delayMin << ",\"delay_max\":" << s.delayMax << ",\"disconnect\":" << s.disconnect << ",\"seed\":" << s.seed
        << ",\"random_moves\":" << (s.firstOpen ? "false" : "true") << "}";
    out << ",\"slowest\":{";
    first = true;
    for (auto& [phase, most] : slowest) {
        out << (first ? "" : ",") << "\"" << engine::JsonEscape(phase) << "\":{\"s\":" << static_cast<long long>(most.first * 10 + 0.5) / 10.0
            << ",\"seed\":" << most.second << "}";
        first = false;
    }
    out << "}";
    out << ",\"simulated_s\":" << static_cast<long long>(simulated) << ",\"wall_s\":" << static_cast<long long>(wallSeconds);
    out << ",\"failures\":[";
    first = true;
    for (const Result& r : results) {
        if (r.kind.empty()) continue;
        out << (first ? "" : ",") << "{\"seed\":" << r.seed << ",\"devices\":" << r.devices << ",\"kind\":\"" << r.kind << "\",\"phase\":\""
            << engine::JsonEscape(r.phase) << "\",\"detail\":\"" << engine::JsonEscape(r.detail) << "\"}";
        first = false;
    }
    out << "]}";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    Settings s;
    if (std::string bad = Parse(argc, argv, s); !bad.empty()) {
        std::cerr << "quenlit-soak: " << bad << "\n" << USAGE;
        return 2;
    }
    auto start = std::chrono::steady_clock::now();
    auto deadline = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s.minutes * 60));
    std::vector<Result> results;
    bool workersWell = true;
    if (s.jobs > 1)
        workersWell = RunJobs(s, deadline, results);
    else
        Work(s, 0, deadline, [&](const Result& r) { results.push_back(r); });
    std::sort(results.begin(), results.end(), [](const Result& a, const Result& b) { return a.seed < b.seed; });
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::cout << Summary(s, results, wall, workersWell) << std::endl;
    bool failed = !workersWell || std::any_of(results.begin(), results.end(), [](const Result& r) { return !r.kind.empty(); });
    return failed ? 1 : 0;
}
