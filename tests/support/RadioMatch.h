// One whole Bluetooth match between two or three devices on the simulated radio, through
// the real screens: the host hosts, Bob joins from his paired list and Carol (the third,
// who only watches) finds the host by a scan; setup, Ready, every move, the end. Each
// phase has its own limit of simulated seconds, so a match that stops moving is named
// by the phase it stopped in rather than hanging its caller. Everything a match does is
// drawn from its seed: the same seed gives the same match.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/bluetooth/SimulatedRadio.h"
#include "support/RadioNet.h"

namespace quenlit::test {

class RadioMatch {
public:
    static constexpr const char* HOST = "0A:00:00:00:00:01";
    static constexpr const char* CLIENT = "0A:00:00:00:00:02";
    static constexpr const char* THIRD = "0A:00:00:00:00:03";

    // Simulated seconds each phase may take before the match counts as stuck. A freeze
    // never ends; a slow phase does. At 25% loss and 25% copies one exchange (a message
    // and its confirmation) fails about a third of the time and is tried again 3 s later,
    // and a phase can hold a few exchanges in a row through the host: over the million
    // exchanges of a 20,000-match soak the slowest phase took 52 s by chance alone (the
    // soak's "slowest" shows it). 120 s is past any such chance, and a freeze still shows.
    struct Limits {
        double hello = 120;  // a joiner's hello answered
        double start = 120;  // everyone on the setup screen after the host starts
        double ready = 120;  // everyone playing after all tapped Ready
        double move = 120;   // one move drawn on every device
        double end = 120;    // every device showing the end after the last move
    };
    struct Options {
        int devices = 2;
        platform::SimulatedRadio::Faults faults{};
        bool randomMoves = false;  // a random open side (from the seed), else the first open one
        bool disconnect = false;   // the players' link drops after a random number of moves
        Limits limits{};
    };

    RadioMatch(std::uint64_t seed, Options options);
    ~RadioMatch();

    // Each phase returns false when it did not complete; `failure` then says why.
    bool Connect();
    bool ReadyAll();
    bool PlayOut();
    // All of it, then the checks of the end; true when nothing failed.
    bool Play();

    // What the devices disagree on or got wrong at the end (empty when they agree): every
    // device ended, drew every side exactly once, the same owners, boxes and results.
    std::vector<std::string> Divergences() const;
    // The errors any device reported, as "device: Script.Method: code".
    std::vector<std::string> Errors() const;
    // Where each device stands, for a failure message.
    std::string Dump() const;
    // Each device's last `n` logged events, as JSON lines, to see where a match stopped.
    std::string Trace(std::size_t n) const;

    std::string phase;    // the phase running now or the one that failed
    // The longest each phase took in this match, in simulated seconds (a move: the slowest
    // move), to choose the limits from what matches really take.
    std::map<std::string, double> slowest;
    std::string failure;  // empty while all is well
    bool timedOut = false;  // the failure is a phase that ran out of time (a stuck match)
    bool disconnected = false;
    std::unique_ptr<RadioNet> net;
    HarnessDevice* host = nullptr;
    HarnessDevice* client = nullptr;
    HarnessDevice* watcher = nullptr;
    int moves = 0;

private:
    bool Fail(const std::string& why);
    bool Wait(const std::function<bool()>& done, double limit, const std::string& why);
    bool Leave();

    Options mOptions;
    std::mt19937_64 mRandom;
    int mDisconnectAfter = -1;  // moves before the link drops
};

}  // namespace quenlit::test
