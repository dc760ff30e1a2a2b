/*
 * Drives a match by sending harness calls to the screens, then stepping simulated time until the
 * devices' own state shows the effect. Play chains Connect, ReadyAll and PlayOut, in that order
 * because each relies on the state the one before waited for. They set `phase` before acting, and
 * Wait files its timing under that name. The first failure is kept and ends the run. Divergences,
 * Errors, Dump and Trace only read the devices afterwards.
 */
#include "support/RadioMatch.h"

#include <algorithm>
#include <map>
#include <sstream>

#include "connectivity/Bluetooth.h"

namespace quenlit::test {

namespace {
// Indexed by a device's place in net->devices, so this order must match the Add calls in the
// constructor.
const char* const NAMES[] = {"Alice", "Bob", "Carol"};
}

// The xor gives the move generator another seed than the radio's, while both still follow from
// `seed`. Fewer than 3 `devices` gives two, and 3 or more gives three.
RadioMatch::RadioMatch(std::uint64_t seed, Options options) : mOptions(options), mRandom(seed ^ 0x9E3779B97F4A7C15ull) {
    net = std::make_unique<RadioNet>(seed, options.faults);
    // These pointers do not own: the net holds each device in a unique_ptr, so they stay valid
    // when a later Add regrows the vector.
    host = &net->Add(HOST, NAMES[0]);
    client = &net->Add(CLIENT, NAMES[1]);
    if (options.devices >= 3) watcher = &net->Add(THIRD, NAMES[2]);
    net->radio.Pair(HOST, CLIENT);
    // Gives 0 to 23: 0 drops the link before the first move, 5 after five. The number comes from
    // the stream that also picks random moves, so this option changes which sides a seed picks.
    if (options.disconnect) mDisconnectAfter = static_cast<int>(mRandom() % 24);
}

RadioMatch::~RadioMatch() = default;

bool RadioMatch::Fail(const std::string& why) {
    if (failure.empty()) failure = why;
    return false;
}

bool RadioMatch::Wait(const std::function<bool()>& done, double limit, const std::string& why) {
    const double start = net->seconds;
    const bool reached = net->Until(done, limit);
    double& longest = slowest[phase];
    // Recorded on a timeout too, so a stuck phase shows about its full limit.
    longest = std::max(longest, net->seconds - start);
    if (reached) return true;
    // Must come before Fail, which fills `failure` and would make this test false.
    if (failure.empty()) timedOut = true;
    return Fail(why);
}

bool RadioMatch::Connect() {
    auto run = [&](HarnessDevice& d, std::initializer_list<std::string> lines) {
        std::string failed = net->Do(d, lines);
        return failed.empty() || Fail(failed);
    };
    const Limits& lim = mOptions.limits;
    phase = "hello";
    if (!run(*host, {"call MainMenuUI.BluetoothGame", "call BluetoothUI.StartHost", "call BluetoothUI.RequestDiscoverable"})) return false;
    net->Frames(30);
    if (!run(*client, {"call MainMenuUI.BluetoothGame", "call BluetoothUI.ShowDiscoveryPanel"})) return false;
    net->Frames(30);
    // Row 0 is the host, the only device the constructor paired with the client.
    if (!run(*client, {"call BluetoothUI.OnPairedDeviceClick 0"})) return false;
    if (!Wait([&] { return RadioNet::Match(*client).myIdChecked; }, lim.hello, "Bob's hello never answered")) return false;
    int expected = 1;
    if (watcher) {
        phase = "third-hello";
        if (!run(*watcher, {"call MainMenuUI.BluetoothGame", "call BluetoothUI.ShowDiscoveryPanel", "call BluetoothUI.Scan"})) return false;
        // Bluetooth::Instance() takes no device, so On makes Carol's World current for the query.
        if (!Wait([&] { return RadioNet::On(*watcher, [] { return !Bluetooth::Instance().waitingForDiscovery(); }); }, lim.hello, "Carol's scan never finished"))
            return false;
        // Exactly one, because the next step clicks row 0 without looking at what it holds.
        if (RadioNet::On(*watcher, [] { return Bluetooth::Instance().foundDevices().size(); }) != 1u) return Fail("Carol's scan did not find the host alone");
        if (!run(*watcher, {"call BluetoothUI.OnFoundDeviceClick 0"})) return false;
        if (!Wait([&] { return RadioNet::Match(*watcher).myIdChecked && RadioNet::Match(*client).participants().size() == 2; }, lim.hello,
                  "Carol's hello never answered or Bob never heard of her"))
            return false;
        expected = 2;
    }
    // The host's own count is a separate view from the joiners' checks, and it must be complete
    // before the host starts the game.
    if (!Wait([&] { return RadioNet::Match(*host).connectedParticipantsCount() == expected; }, lim.hello, "the host never counted everyone")) return false;
    phase = "start";
    if (!run(*host, {"call BluetoothUI.HostStartGame"})) return false;
    return Wait(
        [&] {
            for (auto& d : net->devices)
                if (RadioNet::Match(*d).state != Multiplayer::State::Connected) return false;
            return true;
        },
        lim.start, "not everyone reached the setup screen");
}

bool RadioMatch::ReadyAll() {
    phase = "ready";
    for (auto& d : net->devices)
        if (std::string failed = net->Do(*d, {"call GameSetupUI.Ready"}); !failed.empty()) return Fail(failed);
    return Wait(
        [&] {
            for (auto& d : net->devices)
                if (RadioNet::Game(*d).gameState != GameController::GameState::Running) return false;
            return true;
        },
        mOptions.limits.ready, "the game never started everywhere");
}

// Whoever's turn it is draws a side still open, and the next move waits until every
// device has drawn it.
bool RadioMatch::PlayOut() {
    const Limits& lim = mOptions.limits;
    std::vector<HarnessDevice*> players{host, client};
    while (RadioNet::Game(*host).gameState == GameController::GameState::Running) {
        // Tested before a move, when `moves` of them are drawn everywhere. A game that ends sooner
        // leaves the loop first, and the link never drops.
        if (moves == mDisconnectAfter) return Leave();
        phase = "move";
        HarnessDevice* mover = nullptr;
        // Each device is asked for its own view of the turn. Should both claim it, the client,
        // last in the list, is taken.
        for (HarnessDevice* p : players)
            if (RadioNet::LocalPlayer(*p) == RadioNet::Game(*p).currentPlayer) mover = p;
        if (!mover) return Fail("move " + std::to_string(moves) + ": neither player has the turn");
        // A person cannot draw while the connection-problem dialog holds the board.
        if (!Wait([&] { return !RadioNet::Game(*mover).ignoreInput; }, lim.move, "move " + std::to_string(moves) + ": the board stayed locked")) return false;
        int id = RadioNet::On(*mover, [&] {
            GameController& gc = RadioNet::Game(*mover);
            std::vector<int> open;
            for (int s = 0; s < gc.sideCount(); ++s)
                if (!gc.side(s)->clicked()) open.push_back(s);
            // Must precede the pick: `% 0` and front() on an empty vector are undefined.
            if (open.empty()) return -1;
            // With sides 0 and 1 drawn, the first open one is 2. Only the random choice uses up a
            // number from mRandom.
            int pick = mOptions.randomMoves ? open[mRandom() % open.size()] : open.front();
            gc.side(pick)->OnClick();
            return pick;
        });
        if (id < 0) return Fail("move " + std::to_string(moves) + ": no side open on a running board");
        // Without this wait the next pass could read the turn and the open sides from a board that
        // is still behind. AllDrawn skips devices in the menu.
        if (!Wait([&] { return net->AllDrawn(id); }, lim.move, "move " + std::to_string(moves) + ": side " + std::to_string(id) + " never reached everyone"))
            return false;
        ++moves;
    }
    // The loop watched only the host, so the others may still be catching up.
    phase = "end";
    return Wait(
        [&] {
            for (auto& d : net->devices)
                if (RadioNet::Game(*d).gameState != GameController::GameState::Ended) return false;
            return true;
        },
        lim.end, "not every device showed the end");
}

// The players' link drops mid-match: Bob goes back to the Bluetooth screen; every other
// device either leaves too (nobody left to play with) or marks him as gone (a watcher
// still connected keeps the host in the match).
bool RadioMatch::Leave() {
    phase = "disconnect";
    // Set before the outcome is known: it tells that the link was cut, not that the devices
    // noticed.
    disconnected = true;
    net->radio.Disconnect(HOST, CLIENT);
    auto left = [](HarnessDevice& d) {
        return RadioNet::Match(d).state == Multiplayer::State::StandBy && RadioNet::Game(d).gameState == GameController::GameState::Menu;
    };
    return Wait(
        [&] {
            if (!left(*client)) return false;
            for (auto& d : net->devices) {
                if (d.get() == client || left(*d)) continue;
                MultiplayerParticipant* bob = RadioNet::Match(*d).GetParticipant(CLIENT);
                // A missing entry counts as not yet: a device that stays in the match must still
                // list Bob, as Disconnected.
                if (!bob || bob->status != MultiplayerParticipant::Status::Disconnected) return false;
            }
            return true;
        },
        mOptions.limits.end, "a device never learned that the link dropped");
}

// Stops at the first phase that fails. It can also return true after a dropped link, with the
// client back in the menu, which Divergences would report as a game that did not end.
bool RadioMatch::Play() { return Connect() && ReadyAll() && PlayOut(); }

std::vector<std::string> RadioMatch::Divergences() const {
    std::vector<std::string> out;
    // The host is the reference, so its own pass can only find an unfinished game or wrongly drawn
    // sides.
    GameController& ref = RadioNet::Game(*host);
    for (std::size_t i = 0; i < net->devices.size(); ++i) {
        HarnessDevice* d = net->devices[i].get();
        const std::string who = NAMES[i];
        GameController& gc = RadioNet::Game(*d);
        if (gc.gameState != GameController::GameState::Ended) out.push_back(who + ": the game did not end");
        if (gc.sideCount() != ref.sideCount()) {
            out.push_back(who + ": " + std::to_string(gc.sideCount()) + " sides, the host has " + std::to_string(ref.sideCount()));
            // The owner check below indexes the host's sides by this device's count, so it needs
            // equal counts.
            continue;
        }
        for (int s = 0; s < gc.sideCount(); ++s)
            if (gc.side(s)->owner() != ref.side(s)->owner()) out.push_back(who + ": side " + std::to_string(s) + " has another owner than on the host");
        if (gc.mPlayerFilledBoxesCount != ref.mPlayerFilledBoxesCount) out.push_back(who + ": box counts differ from the host's");
        // Counted from the log, so repeats show: on 12 sides, 11 distinct ids with one logged
        // twice gives both "drew 11 of 12" and "drawn 2 times".
        std::map<std::string, int> drawn;
        for (auto& e : d->Events("side")) ++drawn[HarnessDevice::Text(e, "id")];
        if (static_cast<int>(drawn.size()) != gc.sideCount())
            out.push_back(who + ": drew " + std::to_string(drawn.size()) + " of " + std::to_string(gc.sideCount()) + " sides");
        for (auto& [id, n] : drawn)
            if (n != 1) out.push_back(who + ": side " + id + " drawn " + std::to_string(n) + " times");
    }
    auto result = [](const HarnessDevice& d) {
        auto r = d.Events("result");
        return r.empty() ? std::string() : HarnessDevice::Text(r.back(), "text");
    };
    std::string a = result(*host), b = result(*client);
    // Two missing results are empty strings and count as a disagreement. The watcher's result is
    // not compared.
    bool agree = a == "Draw!" ? b == "Draw!" : (a == "You Won!" && b == "You Lost") || (a == "You Lost" && b == "You Won!");
    if (!agree) out.push_back("results disagree: '" + a + "' / '" + b + "'");
    return out;
}

std::vector<std::string> RadioMatch::Errors() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < net->devices.size(); ++i)
        for (auto& e : net->devices[i]->Events("error"))
            out.push_back(std::string(NAMES[i]) + ": " + HarnessDevice::Text(e, "script") + "." + HarnessDevice::Text(e, "method") + ": " +
                          HarnessDevice::Text(e, "code"));
    return out;
}

std::string RadioMatch::Dump() const {
    std::ostringstream out;
    for (auto& d : net->devices) {
        Multiplayer& mp = RadioNet::Match(*d);
        out << "\n" << (mp.myParticipantOrNull() ? mp.myParticipantOrNull()->name : "?") << " state=" << static_cast<int>(mp.state)
            << " game=" << static_cast<int>(RadioNet::Game(*d).gameState);
        for (auto& p : mp.participants()) out << " [" << p.name << " ready=" << p.readyToPlay << " status=" << static_cast<int>(p.status) << "]";
        for (auto& e : d->Events("error")) out << " error:" << HarnessDevice::Text(e, "code");
    }
    return out.str();
}

}  // namespace quenlit::test

namespace quenlit::test {

std::string RadioMatch::Trace(std::size_t n) const {
    std::string out;
    for (std::size_t i = 0; i < net->devices.size(); ++i) {
        const auto& events = net->devices[i]->events;
        out += std::string("-- ") + NAMES[i] + "'s last events\n";
        // Compared before subtracting, since the unsigned difference would wrap: with n = 4, 10
        // events start at 6 and 3 events at 0.
        for (std::size_t k = events.size() > n ? events.size() - n : 0; k < events.size(); ++k) out += events[k].ToJson() + "\n";
    }
    return out;
}

}  // namespace quenlit::test
