/*
 * Plays a set of Bluetooth devices in memory, on a simulated clock that moves only in Advance. One
 * Core, shared by the radio and the backends it hands out, holds the devices, their links and an
 * agenda of pending work. A backend call first checks that its plugin is still the device's
 * current one, then changes the device at once or puts a callback on the agenda. Callbacks that
 * touch a device look it up again by address, since much can have changed before they run. Install
 * registers the factory for these backends, and a world needs its AddDevice before its plugin is
 * created.
 */
#include "platform/bluetooth/SimulatedRadio.h"

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "platform/AndroidCodes.h"
#include "platform/bluetooth/BluetoothBackend.h"
#include "platform/bluetooth/BluetoothEvents.h"
#include "platform/bluetooth/BluetoothPlugin.h"

namespace quenlit::platform {

namespace {
constexpr const char* HIDDEN_ADDRESS = "02:00:00:00:00:00";
constexpr std::size_t MAX_MESSAGE_BYTES = 64 * 1024;  // as much as one frame on a real link
}  // namespace

// Callbacks on the agenda hold a plain pointer to the Core, not a shared one: they are stored
// inside it, and a shared pointer there would form a cycle that keeps it from being freed.
struct SimulatedRadio::Core {
    using Events = std::shared_ptr<BluetoothEvents>;

    struct Device {
        engine::World* world = nullptr;  // identifies the device's plugins; never used otherwise
        std::string address;
        std::string name;
        DeviceOptions options;
        int state = BluetoothAdapter::STATE_ON;
        int scanMode = BluetoothAdapter::SCAN_MODE_CONNECTABLE;
        bool locationGranted = false;
        std::vector<std::string> paired;  // in pairing order
        // Also marks who owns the device: a plugin whose events object is not this one has been
        // replaced or cleared.
        Events events;                    // the device's current plugin, or none
        std::string uuid;
        bool hosting = false;
        // Apart from hosting, so that a host can turn new clients away and keep the links it has.
        bool accepting = false;
        bool discovering = false;
        // Agenda entries can't be taken back, so these numbers do the cancelling. A callback
        // remembers the number it was made with and does nothing once the device's has moved on.
        // For example, a first search runs as 1 and CancelDiscovery makes it 2, so the callbacks
        // still waiting for 1 fall silent.
        std::uint64_t discoveryGen = 0;
        std::uint64_t discoverableGen = 0;
        std::uint64_t connectGen = 0;
    };
    // Ends are named by address and the id is never used again, so a message sent over a link that
    // has since been dropped and remade doesn't arrive over the new one.
    struct Link {
        std::string host;
        std::string client;
        std::uint64_t id;
    };
    struct Due {
        double time;
        // Settles equal times in the order of scheduling, which a heap alone would not keep.
        std::uint64_t seq;
        std::function<void()> run;
    };

    std::map<std::string, Device> devices;  // address order: discovery reports in it
    std::vector<Link> links;
    std::uint64_t nextLinkId = 1;
    std::vector<Due> agenda;  // a heap, earliest (then first scheduled) on top
    std::uint64_t seq = 0;
    double now = 0;
    Faults faults;
    std::uint64_t rng;
    std::uint64_t delivered = 0, dropped = 0, duplicated = 0;

    Core(std::uint64_t seed, Faults f) : faults(f), rng(seed) {}

    // The pointer stays good while other devices are added, since map nodes don't move. Null means
    // the address is unknown.
    Device* Find(const std::string& address) {
        auto it = devices.find(address);
        return it == devices.end() ? nullptr : &it->second;
    }
    Device* ForWorld(const engine::World* world) {
        for (auto& [address, d] : devices)
            if (d.world == world) return &d;
        return nullptr;
    }

    // splitmix64: the same seed gives the same draws on every platform.
    double Uniform() {
        std::uint64_t z = (rng += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        // The top 53 bits fit a double exactly, and dividing by 2^53 gives a value from 0 up to
        // but not including 1. A fault rate of 0 therefore never strikes and a rate of 1 always
        // does.
        return static_cast<double>(z >> 11) * (1.0 / 9007199254740992.0);
    }
    // A maximum below the minimum counts as the minimum: 0.2 and 0.1 give 0.2. The draw is made
    // even then, so the sequence of random numbers doesn't depend on the delays set.
    double Delay() { return faults.minDelay + Uniform() * std::max(0.0, faults.maxDelay - faults.minDelay); }

    // The standard heap puts the greatest element on top, so the comparison is turned round to
    // bring up the earliest.
    static bool Later(const Due& a, const Due& b) { return a.time != b.time ? a.time > b.time : a.seq > b.seq; }
    // A negative delay counts as zero. Work added with no delay from inside a callback still runs
    // in the same Advance, after what was already due at that moment.
    void At(double delay, std::function<void()> run) {
        agenda.push_back({now + std::max(0.0, delay), seq++, std::move(run)});
        std::push_heap(agenda.begin(), agenda.end(), Later);
    }
    // Each callback sees its own due time as now, so what it schedules counts from there and runs
    // in this same call if it falls within the span. From time 0, Advance(1) with an entry at 0.4
    // that schedules another 0.5 later runs both, at 0.4 and 0.9, and ends at 1.
    void Advance(double seconds) {
        double until = now + std::max(0.0, seconds);
        while (!agenda.empty() && agenda.front().time <= until) {
            std::pop_heap(agenda.begin(), agenda.end(), Later);
            // Taken off the agenda before it runs, because the callback may push new work and move
            // the entries about.
            Due due = std::move(agenda.back());
            agenda.pop_back();
            now = due.time;
            due.run();
        }
        now = until;
    }

    // Finds the link whichever of the two is the host. The pointer goes bad as soon as links
    // changes.
    Link* FindLink(const std::string& a, const std::string& b) {
        for (Link& l : links)
            if ((l.host == a && l.client == b) || (l.host == b && l.client == a)) return &l;
        return nullptr;
    }
    bool LinkAlive(std::uint64_t id) const {
        return std::any_of(links.begin(), links.end(), [id](const Link& l) { return l.id == id; });
    }
    // Pairing is mutual and needs both devices to exist. Pairing again changes nothing, not even
    // the place in the list.
    void Pair(const std::string& a, const std::string& b) {
        Device* da = Find(a);
        Device* db = Find(b);
        if (!da || !db || da == db) return;
        if (std::find(da->paired.begin(), da->paired.end(), b) == da->paired.end()) da->paired.push_back(b);
        if (std::find(db->paired.begin(), db->paired.end(), a) == db->paired.end()) db->paired.push_back(a);
    }

    // Removes the links `which` picks; each far end (the side other than `self`) hears of it
    // a little later, as a peer notices a closed socket.
    template <class Pred>
    void DropLinks(const std::string& self, Pred which) {
        // The copies outlive the erase, and all picked links are gone from the table before the
        // first notice is scheduled.
        std::vector<Link> gone;
        for (auto it = links.begin(); it != links.end();) {
            if (which(*it)) {
                gone.push_back(*it);
                it = links.erase(it);
            } else {
                ++it;
            }
        }
        for (const Link& l : gone) {
            const std::string& peer = l.host == self ? l.client : l.host;
            if (Device* p = Find(peer); p && p->events) {
                // The notice goes to the plugin that was running when the link fell, even if the
                // device has another by the time it is due.
                Events ev = p->events;
                At(NOTICE_SECONDS, [ev, self] { ev->DeviceDisconnected(self); });
            }
        }
    }
    void DropAllLinks(const std::string& self) {
        DropLinks(self, [&](const Link& l) { return l.host == self || l.client == self; });
    }

    // A missing link or a message over the limit is reported to the sender at once; 65536 bytes
    // still pass, 65537 don't. A message lost to the fault settings is not reported, it only shows
    // in the counters.
    void Send(Device& from, const std::string& to, const std::string& message) {
        Link* link = FindLink(from.address, to);
        if (!link) {
            if (from.events) from.events->Error("Bluetooth", "sendMessage", "connection to " + to + " closed");
            return;
        }
        if (message.size() > MAX_MESSAGE_BYTES) {
            if (from.events) from.events->Error("Bluetooth", "sendMessage", "message too long: " + std::to_string(message.size()) + " bytes");
            return;
        }
        // Always four draws a message, so one fault setting does not shift the others.
        double lost = Uniform(), firstDelay = Delay(), twice = Uniform(), secondDelay = Delay();
        Device* receiver = Find(to);
        Events ev = receiver ? receiver->events : nullptr;
        std::uint64_t id = link->id;
        std::string sender = from.address;
        // The checks are made on arrival: the receiver must still run the same plugin and the very
        // same link must still stand. Otherwise the message counts as dropped, although it was
        // sent properly.
        auto deliver = [this, ev, id, sender, to, message] {
            Device* r = Find(to);
            if (ev && r && r->events == ev && LinkAlive(id)) {
                ev->MessageReceived(sender, message);
                ++delivered;
            } else {
                ++dropped;
            }
        };
        // The two copies are decided separately, so a message whose first copy is lost can still
        // arrive by its second, and differing delays can change the order of messages. Once
        // nothing is left under way, delivered plus dropped equals the messages accepted plus
        // duplicated.
        if (lost < faults.drop)
            ++dropped;
        else
            At(firstDelay, deliver);
        if (twice < faults.duplicate) {
            ++duplicated;
            At(secondDelay, deliver);
        }
    }

    // Both steps happen within one call, with no simulated time between them. The plugin hears
    // turning on, then on, then the scan mode, and each field is set before its event so that a
    // handler asking back sees the value just reported.
    void TurnOn(Device& d, bool reportWhenOn) {
        if (!d.options.available) return;
        if (d.state == BluetoothAdapter::STATE_ON) {
            // The request's outcome always arrives, even when there was nothing to do.
            if (reportWhenOn && d.events) d.events->StateChanged(BluetoothAdapter::STATE_ON, BluetoothAdapter::STATE_ON);
            return;
        }
        int previous = d.state;
        d.state = BluetoothAdapter::STATE_TURNING_ON;
        if (d.events) d.events->StateChanged(BluetoothAdapter::STATE_TURNING_ON, previous);
        d.state = BluetoothAdapter::STATE_ON;
        if (d.events) d.events->StateChanged(BluetoothAdapter::STATE_ON, BluetoothAdapter::STATE_TURNING_ON);
        int previousMode = d.scanMode;
        d.scanMode = BluetoothAdapter::SCAN_MODE_CONNECTABLE;
        if (d.events) d.events->ScanModeChanged(BluetoothAdapter::SCAN_MODE_CONNECTABLE, previousMode);
    }
    void TurnOff(Device& d) {
        if (!d.options.available || d.state == BluetoothAdapter::STATE_OFF) return;
        int previous = d.state;
        d.state = BluetoothAdapter::STATE_TURNING_OFF;
        if (d.events) d.events->StateChanged(BluetoothAdapter::STATE_TURNING_OFF, previous);
        // Links fall between the two state events. Only the far ends get a disconnect notice; this
        // device's own plugin has to conclude it from the state change.
        DropAllLinks(d.address);
        d.hosting = d.accepting = d.discovering = false;
        // Makes pending search steps, the end of a discoverable period and a connection attempt
        // void. None of them reports anything more, so a search cut off here ends without
        // DiscoveryFinished.
        ++d.discoveryGen;
        ++d.discoverableGen;
        ++d.connectGen;
        int previousMode = d.scanMode;
        d.scanMode = BluetoothAdapter::SCAN_MODE_NONE;
        if (d.events) d.events->ScanModeChanged(BluetoothAdapter::SCAN_MODE_NONE, previousMode);
        d.state = BluetoothAdapter::STATE_OFF;
        if (d.events) d.events->StateChanged(BluetoothAdapter::STATE_OFF, BluetoothAdapter::STATE_TURNING_OFF);
    }
};

namespace {

using Core = SimulatedRadio::Core;

// One plugin object's view of its device. Calls from a plugin the device has since
// replaced do nothing.
class SimulatedDevice : public BluetoothBackend {
public:
    SimulatedDevice(std::shared_ptr<Core> core, std::string address) : mCore(std::move(core)), mAddress(std::move(address)) {}
    ~SimulatedDevice() override { Clear(); }

    void Initialize(std::shared_ptr<BluetoothEvents> events, const std::string&, const std::string& serviceUuid) override {
        Core::Device* d = mCore->Find(mAddress);
        if (!d) return;
        // A device runs one plugin: an older one still around loses its links.
        if (d->events) ReleaseDevice(*d);
        // The same object is kept here and in the device, and Mine compares the two. From this
        // point the calls of an older plugin no longer match and do nothing.
        mEvents = std::move(events);
        d->events = mEvents;
        d->uuid = serviceUuid;
    }
    bool IsAvailable() override {
        Core::Device* d = Mine();
        return d && d->options.available;
    }
    int GetState() override {
        Core::Device* d = Mine();
        // A device without an adapter still has a stored state, but the plugin is told there is
        // none.
        return d && d->options.available ? d->state : BluetoothAdapter::NO_ADAPTER;
    }
    int GetScanMode() override {
        Core::Device* d = Mine();
        return d && d->options.available ? d->scanMode : BluetoothAdapter::NO_ADAPTER;
    }
    bool IsDiscovering() override {
        Core::Device* d = Mine();
        return d && d->discovering;
    }
    std::string GetAddress() override {
        Core::Device* d = Mine();
        if (!d) return {};
        // Hides the address only from the plugin asking about its own device. Links, pairings and
        // events to others keep using the real one.
        return d->options.hideAddress ? HIDDEN_ADDRESS : d->address;
    }
    std::string GetName() override {
        Core::Device* d = Mine();
        return d ? d->name : std::string();
    }

    void RequestEnable() override {
        Core::Device* d = Mine();
        if (!d || !d->options.available) return;
        Core* core = mCore.get();
        std::string address = mAddress;
        auto ev = mEvents;
        // The enable dialog goes with the plugin that asked.
        mCore->At(SimulatedRadio::GRANT_SECONDS, [core, address, ev] {
            Core::Device* dev = core->Find(address);
            if (dev && dev->events == ev) core->TurnOn(*dev, true);
        });
    }
    void RequestDiscoverable(int seconds) override {
        Core::Device* d = Mine();
        if (!d || !d->options.available) return;
        // As Android reads the extra: out of range means the default.
        int duration = seconds <= 0 || seconds > BluetoothAdapter::MAX_DISCOVERABLE_SECONDS ? BluetoothAdapter::DEFAULT_DISCOVERABLE_SECONDS : seconds;
        Core* core = mCore.get();
        std::string address = mAddress;
        auto ev = mEvents;
        // The state is looked at when consent comes, not when it is asked for, so a request made
        // while Bluetooth is off succeeds if it is on by then.
        mCore->At(SimulatedRadio::GRANT_SECONDS, [core, address, ev, duration] {
            Core::Device* dev = core->Find(address);
            if (!dev || dev->events != ev || dev->state != BluetoothAdapter::STATE_ON) return;
            int previous = dev->scanMode;
            dev->scanMode = BluetoothAdapter::SCAN_MODE_CONNECTABLE_DISCOVERABLE;
            // A newer grant makes the older end timer void: 100 seconds granted at 0 and 120
            // seconds granted at 60 end at 180, not at 100.
            std::uint64_t gen = ++dev->discoverableGen;
            ev->ScanModeChanged(BluetoothAdapter::SCAN_MODE_CONNECTABLE_DISCOVERABLE, previous);
            // Counts from the grant, since now is that moment while the outer callback runs.
            core->At(duration, [core, address, gen] {
                Core::Device* later = core->Find(address);
                if (!later || later->discoverableGen != gen || later->scanMode != BluetoothAdapter::SCAN_MODE_CONNECTABLE_DISCOVERABLE) return;
                later->scanMode = BluetoothAdapter::SCAN_MODE_CONNECTABLE;
                if (later->events) later->events->ScanModeChanged(BluetoothAdapter::SCAN_MODE_CONNECTABLE, BluetoothAdapter::SCAN_MODE_CONNECTABLE_DISCOVERABLE);
            });
        });
    }
    // Answers from within the call, in pairing order, unlike the searches, which answer through
    // the agenda.
    void QueryPairedDevices() override {
        Core::Device* d = Mine();
        if (!d || d->state != BluetoothAdapter::STATE_ON) return;
        for (const std::string& p : d->paired) {
            Core::Device* other = mCore->Find(p);
            mEvents->QueryPairedDevice(p, other ? other->name : p);
        }
    }
    void DiscoverDevices() override {
        Core::Device* d = Mine();
        if (!d || !d->options.available) return;
        Core* core = mCore.get();
        auto ev = mEvents;
        if (d->state != BluetoothAdapter::STATE_ON) {
            // Nothing can be found, but the screen still hears that the search is over.
            core->At(SimulatedRadio::NOTICE_SECONDS, [ev] { ev->DiscoveryFinished(); });
            return;
        }
        std::string address = mAddress;
        std::uint64_t gen = ++d->discoveryGen;
        d->discovering = true;
        // The generation is enough of a check here: ReleaseDevice raises it too, so the search of
        // a replaced plugin stops without comparing events. Starting again midway likewise
        // silences the earlier search, and only the new one reports its finish.
        core->At(SimulatedRadio::NOTICE_SECONDS, [core, address, gen, ev] {
            Core::Device* dev = core->Find(address);
            if (dev && dev->discoveryGen == gen) ev->DiscoveryStarted();
        });
        core->At(SimulatedRadio::DISCOVERY_FOUND_SECONDS, [core, address, gen, ev] {
            Core::Device* dev = core->Find(address);
            if (!dev || dev->discoveryGen != gen) return;
            // Who is found depends on this one moment: a device that becomes discoverable later in
            // the search is missed, and one whose period has just ended is not reported.
            for (auto& [a, other] : core->devices)
                if (a != address && other.options.available && other.state == BluetoothAdapter::STATE_ON && other.scanMode == BluetoothAdapter::SCAN_MODE_CONNECTABLE_DISCOVERABLE) ev->DeviceFound(a, other.name);
        });
        core->At(SimulatedRadio::DISCOVERY_SECONDS, [core, address, gen, ev] {
            Core::Device* dev = core->Find(address);
            if (!dev || dev->discoveryGen != gen) return;
            dev->discovering = false;
            ev->DiscoveryFinished();
        });
    }
    void CancelDiscovery() override {
        Core::Device* d = Mine();
        if (!d || !d->discovering) return;
        ++d->discoveryGen;
        d->discovering = false;
        auto ev = mEvents;
        // Carries no generation, so the finish arrives even if a new search starts in the
        // meantime.
        mCore->At(SimulatedRadio::NOTICE_SECONDS, [ev] { ev->DiscoveryFinished(); });
    }
    void StartHost() override {
        Core::Device* d = Mine();
        if (!d) return;
        if (d->state != BluetoothAdapter::STATE_ON) {
            mEvents->Error("Bluetooth", "startHost", "Bluetooth is off");
            return;
        }
        d->hosting = d->accepting = true;
    }
    void StopAcceptingNewConnectionsOnHost() override {
        if (Core::Device* d = Mine()) d->accepting = false;
    }
    // Ends only the links this device hosts; one it holds as a client of somebody else stays.
    void CancelHost() override {
        Core::Device* d = Mine();
        if (!d) return;
        d->hosting = d->accepting = false;
        mCore->DropLinks(mAddress, [&](const Core::Link& l) { return l.host == mAddress; });
    }
    void HostRemoveConnection(const std::string& address) override {
        if (!Mine()) return;
        mCore->DropLinks(mAddress, [&](const Core::Link& l) { return l.host == mAddress && l.client == address; });
    }
    void StartClient(const std::string& hostAddress) override {
        Core::Device* d = Mine();
        if (!d) return;
        Core* core = mCore.get();
        std::string address = mAddress;
        auto ev = mEvents;
        // A newer attempt replaces one still under way.
        std::uint64_t gen = ++d->connectGen;
        // Everything is judged when the connection time is up, so a host that starts within that
        // time can still be joined and one that stops can't.
        core->At(SimulatedRadio::CONNECT_SECONDS, [core, address, hostAddress, ev, gen] {
            Core::Device* c = core->Find(address);
            // An attempt that was replaced or cancelled ends silently, without ConnectFailed.
            if (!c || c->events != ev || c->connectGen != gen) return;
            Core::Device* h = core->Find(hostAddress);
            // A device can be the client of one host at a time. Links it hosts itself don't count
            // here.
            bool clientFree = std::none_of(core->links.begin(), core->links.end(), [&](const Core::Link& l) { return l.client == address; });
            // Both sides must be switched on and use the same service uuid, and the host must be
            // connectable and still accepting. The last test catches two devices already linked
            // the other way round, which clientFree doesn't see.
            bool ok = c->state == BluetoothAdapter::STATE_ON && clientFree && h && h != c && h->options.available && h->state == BluetoothAdapter::STATE_ON && h->hosting && h->accepting &&
                      h->events && (h->scanMode == BluetoothAdapter::SCAN_MODE_CONNECTABLE || h->scanMode == BluetoothAdapter::SCAN_MODE_CONNECTABLE_DISCOVERABLE) && h->uuid == c->uuid && !core->FindLink(address, hostAddress);
            if (!ok) {
                ev->ConnectFailed(hostAddress);
                return;
            }
            // The link stands before either plugin hears of it, so a handler can send right away.
            // The host is told first.
            core->links.push_back({hostAddress, address, core->nextLinkId++});
            core->Pair(address, hostAddress);
            h->events->DeviceConnected(address, c->name);
            ev->ConnectedToHost(hostAddress, h->name);
        });
    }
    void CancelClient() override {
        Core::Device* d = Mine();
        if (!d) return;
        ++d->connectGen;
        mCore->DropLinks(mAddress, [&](const Core::Link& l) { return l.client == mAddress; });
    }
    void SendMessageToAll(const std::string& message) override {
        Core::Device* d = Mine();
        if (!d) return;
        // The receivers are gathered first because Send may call the plugin's Error handler, and a
        // handler that drops a link would change the list being walked.
        std::vector<std::string> peers;
        for (const Core::Link& l : mCore->links) {
            if (l.host == mAddress) peers.push_back(l.client);
            if (l.client == mAddress) peers.push_back(l.host);
        }
        for (const std::string& p : peers) mCore->Send(*d, p, message);
    }
    void SendMessage(const std::vector<std::string>& addresses, const std::string& message) override {
        Core::Device* d = Mine();
        if (!d) return;
        // Each address stands alone: one without a link gives an error and the others still get
        // the message. An address listed twice gets it twice.
        for (const std::string& a : addresses) mCore->Send(*d, a, message);
    }
    bool DoNeedLocationPermission() override {
        Core::Device* d = Mine();
        return d && d->options.needsLocationPermission && !d->locationGranted;
    }
    void RequestLocationPermission() override {
        if (!Mine()) return;
        Core* core = mCore.get();
        std::string address = mAddress;
        core->At(SimulatedRadio::GRANT_SECONDS, [core, address] {
            // The permission belongs to the device, so it is granted even if the plugin that asked
            // is gone, and a later plugin finds it granted. No event is sent;
            // DoNeedLocationPermission shows the change.
            if (Core::Device* d = core->Find(address)) d->locationGranted = true;
        });
    }
    void Clear() override {
        Core::Device* d = Mine();
        // A plugin that was replaced has no device here, so clearing or destroying it late leaves
        // its successor's links alone.
        if (d) ReleaseDevice(*d);
        mEvents.reset();
    }

private:
    // The device, while this plugin is the one it runs.
    Core::Device* Mine() {
        Core::Device* d = mCore->Find(mAddress);
        // The test for null matters: before Initialize and after Clear there are no events, and
        // two null pointers would otherwise match on a device with no plugin.
        return d && mEvents && d->events == mEvents ? d : nullptr;
    }
    // Adapter state and scan mode stay, as they are the device's and not the plugin's. The
    // discoverable generation is left alone for the same reason: a period already running still
    // ends by its timer.
    void ReleaseDevice(Core::Device& d) {
        mCore->DropAllLinks(d.address);
        d.hosting = d.accepting = d.discovering = false;
        ++d.discoveryGen;
        ++d.connectGen;
        d.events.reset();
    }

    std::shared_ptr<Core> mCore;
    std::string mAddress;
    std::shared_ptr<BluetoothEvents> mEvents;
};

}  // namespace

SimulatedRadio::SimulatedRadio(std::uint64_t seed) : SimulatedRadio(seed, Faults{}) {}

SimulatedRadio::SimulatedRadio(std::uint64_t seed, Faults faults) : mCore(std::make_shared<Core>(seed, faults)) {}

// Backends still in use keep the Core alive through their own shared pointer.
SimulatedRadio::~SimulatedRadio() { Uninstall(); }

void SimulatedRadio::AddDevice(engine::World& world, std::string address, std::string name) {
    AddDevice(world, std::move(address), std::move(name), DeviceOptions{});
}

void SimulatedRadio::AddDevice(engine::World& world, std::string address, std::string name, DeviceOptions o) {
    Core::Device d;
    d.world = &world;
    d.address = address;
    d.name = std::move(name);
    d.options = o;
    d.state = o.adapterState;
    d.scanMode = o.scanMode;
    // Adding an address again puts a fresh device in place of the old one, without its pairings or
    // its plugin.
    mCore->devices[std::move(address)] = std::move(d);
}

void SimulatedRadio::Pair(const std::string& a, const std::string& b) { mCore->Pair(a, b); }

void SimulatedRadio::Install() {
    // The factory holds the Core and not this object, so it stays valid however long the bridge
    // keeps it.
    std::shared_ptr<Core> core = mCore;
    auto previous = JavaBridge::Register(BluetoothPlugin::CLASS_NAME, BluetoothPlugin::Definition([core](engine::World& world) -> std::unique_ptr<BluetoothBackend> {
        Core::Device* d = core->ForWorld(&world);
        if (!d) return nullptr;
        return std::make_unique<SimulatedDevice>(core, d->address);
    }));
    // Installing twice keeps what was there before the first time.
    if (!mInstalled) mPrevious = std::move(previous);
    mInstalled = true;
}

// Without an Install before it this does nothing, so the destructor can follow an explicit
// Uninstall.
void SimulatedRadio::Uninstall() {
    if (!mInstalled) return;
    if (mPrevious)
        JavaBridge::Register(BluetoothPlugin::CLASS_NAME, *mPrevious);
    else
        JavaBridge::Unregister(BluetoothPlugin::CLASS_NAME);
    mPrevious.reset();
    mInstalled = false;
}

void SimulatedRadio::Advance(double seconds) { mCore->Advance(seconds); }

void SimulatedRadio::Disconnect(const std::string& a, const std::string& b) {
    Core::Link* l = mCore->FindLink(a, b);
    if (!l) return;
    // Copied because the pointer leads into the vector that the erase is about to shift.
    std::uint64_t id = l->id;
    mCore->links.erase(std::remove_if(mCore->links.begin(), mCore->links.end(), [id](const Core::Link& x) { return x.id == id; }), mCore->links.end());
    // Both ends hear of it at once, unlike a link dropped by one side, where the far end alone
    // hears and only later. The link is already gone by now, so handlers see the two as
    // unconnected.
    if (Core::Device* da = mCore->Find(a); da && da->events) da->events->DeviceDisconnected(b);
    if (Core::Device* db = mCore->Find(b); db && db->events) db->events->DeviceDisconnected(a);
}

// The change is reported within the call. Switching on an adapter that is on stays silent, as no
// request waits for an outcome.
void SimulatedRadio::SetAdapterState(const std::string& address, bool on) {
    Core::Device* d = mCore->Find(address);
    if (!d) return;
    if (on)
        mCore->TurnOn(*d, false);
    else
        mCore->TurnOff(*d);
}

void SimulatedRadio::SetScanMode(const std::string& address, int mode) {
    Core::Device* d = mCore->Find(address);
    if (!d) return;
    int previous = d->scanMode;
    d->scanMode = mode;
    // Makes a running discoverable timer void, so the mode set here isn't undone when that period
    // would have ended.
    ++d->discoverableGen;
    if (d->events) d->events->ScanModeChanged(mode, previous);
}

// Applies to messages sent from now on; those under way keep the delays and copies already drawn.
void SimulatedRadio::SetFaults(Faults f) { mCore->faults = f; }
std::uint64_t SimulatedRadio::delivered() const { return mCore->delivered; }
std::uint64_t SimulatedRadio::dropped() const { return mCore->dropped; }
std::uint64_t SimulatedRadio::duplicated() const { return mCore->duplicated; }
double SimulatedRadio::now() const { return mCore->now; }

bool SimulatedRadio::Connected(const std::string& a, const std::string& b) const { return mCore->FindLink(a, b) != nullptr; }

bool SimulatedRadio::IsHosting(const std::string& address) const {
    Core::Device* d = mCore->Find(address);
    return d && d->hosting;
}

// Reads the stored state even for a device without an adapter, where GetState says there is none.
// An unknown address gives -1.
int SimulatedRadio::AdapterState(const std::string& address) const {
    Core::Device* d = mCore->Find(address);
    return d ? d->state : -1;
}

int SimulatedRadio::ScanMode(const std::string& address) const {
    Core::Device* d = mCore->Find(address);
    return d ? d->scanMode : -1;
}

}  // namespace quenlit::platform
