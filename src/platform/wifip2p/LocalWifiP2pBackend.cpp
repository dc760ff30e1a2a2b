/*
 * Turns calls on one plugin object into jobs for its I/O thread: a method copies its arguments
 * into a lambda and posts it, and the matching LocalWifiP2pDevice step runs there. Answers come
 * back through the WifiP2pEvents given to Initialize, which therefore has to be called first. A
 * registry under one mutex links the objects of the process: Initialize adds an object, Clear
 * removes it, and SetAllWifi reaches those in between.
 */
#include "platform/wifip2p/LocalWifiP2pBackend.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <optional>

#include "platform/net/LocalAddress.h"
#include "platform/wifip2p/LocalWifiP2pDevice.h"
#include "platform/wifip2p/WifiP2pEvents.h"
#include "platform/wifip2p/WifiRendezvous.h"

namespace quenlit::platform {

namespace {

// Process-wide: the devices that are initialised, Wi-Fi's switch for devices made later,
// and the failures waiting for their call.
struct Registry {
    std::mutex mutex;
    // Not owned. The destructor goes through Clear, which takes the pointer out, so an entry does
    // not outlive its object.
    std::vector<LocalWifiP2pBackend*> devices;
    bool wifiEnabled = true;
    std::map<std::string, int> failures;
};

// Never destroyed: I/O threads may still ask while the process exits.
Registry& All() {
    static Registry* registry = new Registry();
    return *registry;
}

// Finds and erases under one lock, so an injected failure is used once even when two devices ask
// together. After InjectFailure("connect", 2) the next Connect answers with reason 2 and the one
// after it does real work.
std::optional<int> TakeFailure(const std::string& action) {
    Registry& r = All();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.failures.find(action);
    if (it == r.failures.end()) return std::nullopt;
    int reason = it->second;
    r.failures.erase(it);
    return reason;
}

}  // namespace


LocalWifiP2pBackend::LocalWifiP2pBackend(LocalWifiP2pOptions options) : mIo(std::make_unique<LocalWifiP2pDevice>()) {
    // The name is settled first because the address is derived from it. The options keep the name
    // as it was given, possibly empty, so the name to use is mIo->name.
    mIo->name = LocalAddress::CleanName(options.name.empty() ? LocalWifiP2p::DefaultName() : options.name, WifiRendezvous::MAX_NAME_BYTES);
    mIo->address = LocalWifiP2p::AddressFor(mIo->name);
    mIo->options = std::move(options);
}

LocalWifiP2pBackend::~LocalWifiP2pBackend() { Clear(); }

const std::string& LocalWifiP2pBackend::address() const { return mIo->address; }
const std::string& LocalWifiP2pBackend::name() const { return mIo->name; }

void LocalWifiP2pBackend::Initialize(std::shared_ptr<WifiP2pEvents> events) {
    LocalWifiP2pDevice& io = *mIo;
    // A second call while the thread runs changes nothing, and the first events object stays in
    // use. Without a wake pipe the device reports the error, starts no thread and is not
    // registered.
    if (io.running()) return;
    io.events = std::move(events);
    std::string why;
    if (!io.OpenWake(why)) {
        io.events->Error("WifiP2p", "initialize", "no wake pipe: " + why);
        return;
    }
    bool on = false;
    {
        // Reading the switch and registering share one lock. A SetAllWifi from another thread thus
        // either changes wifiEnabled before it is read here or finds this device in the list; it
        // cannot fall between the two.
        Registry& r = All();
        std::lock_guard<std::mutex> lock(r.mutex);
        on = io.options.wifiOn && r.wifiEnabled;
        r.devices.push_back(this);
    }
    io.Start([&io, on] { io.Run(on); });
}

void LocalWifiP2pBackend::Clear() {
    LocalWifiP2pDevice& io = *mIo;
    {
        // Unregistered before the thread stops, so SetAllWifi no longer posts to it. The lock is
        // released before Stop, so waiting for this thread does not hold up other devices. A
        // repeated call finds nothing to remove.
        Registry& r = All();
        std::lock_guard<std::mutex> lock(r.mutex);
        r.devices.erase(std::remove(r.devices.begin(), r.devices.end(), this), r.devices.end());
    }
    io.Stop();
}

void LocalWifiP2pBackend::SetWifi(bool on) {
    LocalWifiP2pDevice* io = mIo.get();
    io->Post([io, on] {
        if (on)
            io->SwitchOn(true);
        else
            io->SwitchOff(true);
    });
}

void LocalWifiP2pBackend::SetAllWifi(bool on) {
    Registry& r = All();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.wifiEnabled = on;
    // The lock stays held during the walk, so a device cannot finish Clear and be destroyed under
    // it. SetWifi only posts, so no socket work happens under the lock.
    for (LocalWifiP2pBackend* d : r.devices) d->SetWifi(on);
}

void LocalWifiP2pBackend::InjectFailure(const std::string& action, int reason) {
    Registry& r = All();
    std::lock_guard<std::mutex> lock(r.mutex);
    // One reason is kept per action: injecting again before the call comes replaces the earlier
    // reason.
    r.failures[action] = reason;
}

void LocalWifiP2pBackend::ResetProcessState() {
    Registry& r = All();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.failures.clear();
    r.wifiEnabled = true;
}

void LocalWifiP2pBackend::EnableWifi() {
    LocalWifiP2pDevice* io = mIo.get();
    io->Post([io] { io->Enable(); });
}

void LocalWifiP2pBackend::DiscoverPeers() {
    // An injected failure is reported from the calling thread, and no job is posted, so the
    // device's state plays no part in it.
    if (auto reason = TakeFailure("discoverPeers")) return mIo->events->Failure("discoverPeers", *reason);
    LocalWifiP2pDevice* io = mIo.get();
    io->Post([io] { io->Discover(); });
}

void LocalWifiP2pBackend::StopDiscovery() {
    LocalWifiP2pDevice* io = mIo.get();
    io->Post([io] { io->StopDiscovery(); });
}

void LocalWifiP2pBackend::Connect(const std::string& address) {
    if (auto reason = TakeFailure("connect")) return mIo->events->Failure("connect", *reason);
    LocalWifiP2pDevice* io = mIo.get();
    io->Post([io, address] { io->Connect(address); });
}

void LocalWifiP2pBackend::CreateGroup() {
    if (auto reason = TakeFailure("createGroup")) return mIo->events->Failure("createGroup", *reason);
    LocalWifiP2pDevice* io = mIo.get();
    io->Post([io] { io->CreateGroup(); });
}

void LocalWifiP2pBackend::StartHost(int port) {
    LocalWifiP2pDevice* io = mIo.get();
    io->Post([io, port] { io->StartHost(port); });
}

void LocalWifiP2pBackend::StopAcceptingNewConnectionsOnHost() {
    LocalWifiP2pDevice* io = mIo.get();
    io->Post([io] { io->StopAccepting(); });
}

void LocalWifiP2pBackend::HostRemoveConnection(const std::string& address) {
    LocalWifiP2pDevice* io = mIo.get();
    io->Post([io, address] { io->RemoveClient(address); });
}

void LocalWifiP2pBackend::StartClient(const std::string& hostAddress, int port) {
    LocalWifiP2pDevice* io = mIo.get();
    io->Post([io, hostAddress, port] { io->StartClient(hostAddress, port); });
}

void LocalWifiP2pBackend::Disconnect() {
    LocalWifiP2pDevice* io = mIo.get();
    io->Post([io] { io->Disconnect(); });
}

void LocalWifiP2pBackend::CancelConnect() {
    LocalWifiP2pDevice* io = mIo.get();
    // Ends only a negotiation we started. The group and the match connections stay, and the closed
    // link reports no failure.
    io->Post([io] { io->CloseAll({LocalWifiP2pDevice::Link::Kind::ControlOut}); });
}

void LocalWifiP2pBackend::SendMessageToAll(const std::string& message) {
    LocalWifiP2pDevice* io = mIo.get();
    io->Post([io, message] { io->Send(nullptr, message); });
}

void LocalWifiP2pBackend::SendMessage(const std::vector<std::string>& addresses, const std::string& message) {
    LocalWifiP2pDevice* io = mIo.get();
    // The lambda owns its copy of the addresses, so the pointer given to Send is valid while the
    // job runs. The null pointer in SendMessageToAll stands for every peer.
    io->Post([io, addresses, message] { io->Send(&addresses, message); });
}

void LocalWifiP2pBackend::RestartWifi() {
    LocalWifiP2pDevice* io = mIo.get();
    io->Post([io] { io->Restart(); });
}

void LocalWifiP2pBackend::SetPaused(bool paused) {
    LocalWifiP2pDevice* io = mIo.get();
    io->Post([io, paused] { io->Pause(paused); });
}

}  // namespace quenlit::platform
