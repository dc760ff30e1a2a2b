/*
 * Turns the game's Java calls into calls on the local Wi-Fi Direct backend. Definition makes the
 * class entry around a backend factory, Start links the backend to the event queue and that queue
 * to the game's callback proxy, and Methods lists the callable names. As the table answers void
 * throughout, outcomes travel back as events.
 */
#include "platform/wifip2p/WifiP2pPlugin.h"

namespace quenlit::platform {

JavaBridge::JavaClass WifiP2pPlugin::Definition(BackendFactory factory) {
    return DefinitionOf<WifiP2pPlugin>(std::move(factory), "no Wi-Fi Direct for this device");
}

WifiP2pPlugin::WifiP2pPlugin(engine::World& world, std::unique_ptr<LocalWifiP2pBackend> backend) : LocalPlugin(world, std::move(backend)) {}

std::vector<JavaArg> WifiP2pPlugin::InitializeKinds() const { return {JavaArg::Object, JavaArg::Object}; }

bool WifiP2pPlugin::Start(const Args& args) {
    // args[1] is the callback proxy; the activity in args[0] is not used. The index rests on the
    // two Object kinds that InitializeKinds declares.
    backend().Initialize(events());
    Deliver(args[1].AsObject(), "Wi-Fi Direct");
    return true;
}

// A row's kinds state how many arguments its handler may index, so change both together:
// sendMessage lists two and reads a[0] and a[1]. The comma runs the void backend call, then yields
// an empty JavaValue. Handlers capture nothing, since the static table is shared by all plugin
// objects; the backend comes in as a parameter.
const std::vector<WifiP2pPlugin::Method>& WifiP2pPlugin::Methods() const {
    using A = const Args&;
    using B = LocalWifiP2pBackend&;
    using K = JavaArg;
    // Every method answers void.
    static const std::vector<Method> table = {
        {"enableWifi", {}, [](B b, A) { return b.EnableWifi(), JavaValue(); }},
        {"discoverPeers", {}, [](B b, A) { return b.DiscoverPeers(), JavaValue(); }},
        {"stopDiscovery", {}, [](B b, A) { return b.StopDiscovery(), JavaValue(); }},
        {"connect", {K::String}, [](B b, A a) { return b.Connect(a[0].AsString()), JavaValue(); }},
        {"createGroup", {}, [](B b, A) { return b.CreateGroup(), JavaValue(); }},
        {"removeGroup", {}, [](B b, A) { return b.Disconnect(), JavaValue(); }},
        {"startHost", {K::Plain}, [](B b, A a) { return b.StartHost(a[0].AsInt()), JavaValue(); }},
        {"stopAcceptingNewConnectionsOnHost", {}, [](B b, A) { return b.StopAcceptingNewConnectionsOnHost(), JavaValue(); }},
        {"hostRemoveConnection", {K::String}, [](B b, A a) { return b.HostRemoveConnection(a[0].AsString()), JavaValue(); }},
        {"startClient", {K::String, K::Plain}, [](B b, A a) { return b.StartClient(a[0].AsString(), a[1].AsInt()), JavaValue(); }},
        {"disconnect", {}, [](B b, A) { return b.Disconnect(), JavaValue(); }},
        {"cancelConnect", {}, [](B b, A) { return b.CancelConnect(), JavaValue(); }},
        {"sendMessageToAll", {K::String}, [](B b, A a) { return b.SendMessageToAll(a[0].AsString()), JavaValue(); }},
        {"sendMessage", {K::Plain, K::String}, [](B b, A a) { return b.SendMessage(a[0].AsStringArray(), a[1].AsString()), JavaValue(); }},
        {"restartWifi", {}, [](B b, A) { return b.RestartWifi(), JavaValue(); }},
        {"onPause", {}, [](B b, A) { return b.SetPaused(true), JavaValue(); }},
        {"onResume", {}, [](B b, A) { return b.SetPaused(false), JavaValue(); }},
    };
    return table;
}

}  // namespace quenlit::platform
