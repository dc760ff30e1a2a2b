/*
 * Translates calls by Java method name into calls on a backend. Start takes the arguments of the
 * initialize call, hands the backend the event queue and connects the callback proxy; the table in
 * Methods covers the other calls. Each row pairs a name and its argument kinds with a small
 * function that unpacks the arguments and wraps the result.
 */
#include "platform/bluetooth/BluetoothPlugin.h"

#include "engine/Uuid.h"

namespace quenlit::platform {

JavaBridge::JavaClass BluetoothPlugin::Definition(BackendFactory factory) {
    return DefinitionOf<BluetoothPlugin>(std::move(factory), "no Bluetooth for this device");
}

BluetoothPlugin::BluetoothPlugin(engine::World& world, std::unique_ptr<BluetoothBackend> backend) : LocalPlugin(world, std::move(backend)) {}

// Start reads its arguments by these positions (1 the proxy, 2 the service name, 3 the UUID), so
// the two must change together.
std::vector<JavaArg> BluetoothPlugin::InitializeKinds() const { return {JavaArg::Object, JavaArg::Object, JavaArg::String, JavaArg::String}; }

bool BluetoothPlugin::Start(const Args& args) {
    const std::string uuid = args[3].AsString();
    // Checked before the backend is touched: a malformed UUID raises the Java exception and leaves
    // the backend uninitialized.
    if (!engine::IsUuid(uuid)) {
        Raise("java.lang.IllegalArgumentException: Invalid UUID string: " + uuid);
        return false;
    }
    backend().Initialize(events(), args[2].AsString(), uuid);
    Deliver(args[1].AsObject(), "Bluetooth");
    return true;
}

const std::vector<BluetoothPlugin::Method>& BluetoothPlugin::Methods() const {
    using A = const Args&;
    using B = BluetoothBackend&;
    using K = JavaArg;
    // Built once and shared by all plugin objects, so a row may keep no state and gets its backend
    // as a parameter. The kinds must cover each index the function reads: sendMessage lists two,
    // a[0] for the address array and a[1] for the text. Where the backend returns nothing, the
    // comma runs the call and then yields an empty JavaValue.
    static const std::vector<Method> table = {
        {"isAvailable", {}, [](B b, A) { return JavaValue(b.IsAvailable()); }},
        {"getState", {}, [](B b, A) { return JavaValue(b.GetState()); }},
        {"getScanMode", {}, [](B b, A) { return JavaValue(b.GetScanMode()); }},
        {"isDiscovering", {}, [](B b, A) { return JavaValue(b.IsDiscovering()); }},
        {"getAddress", {}, [](B b, A) { return JavaValue(b.GetAddress()); }},
        {"getName", {}, [](B b, A) { return JavaValue(b.GetName()); }},
        {"requestEnable", {}, [](B b, A) { return b.RequestEnable(), JavaValue(); }},
        {"requestDiscoverable", {K::Plain}, [](B b, A a) { return b.RequestDiscoverable(a[0].AsInt()), JavaValue(); }},
        {"queryPairedDevices", {}, [](B b, A) { return b.QueryPairedDevices(), JavaValue(); }},
        {"discoverDevices", {}, [](B b, A) { return b.DiscoverDevices(), JavaValue(); }},
        {"cancelDiscovery", {}, [](B b, A) { return b.CancelDiscovery(), JavaValue(); }},
        {"startHost", {}, [](B b, A) { return b.StartHost(), JavaValue(); }},
        {"stopAcceptingNewConnectionsOnHost", {}, [](B b, A) { return b.StopAcceptingNewConnectionsOnHost(), JavaValue(); }},
        {"cancelHost", {}, [](B b, A) { return b.CancelHost(), JavaValue(); }},
        {"hostRemoveConnection", {K::String}, [](B b, A a) { return b.HostRemoveConnection(a[0].AsString()), JavaValue(); }},
        {"startClient", {K::String}, [](B b, A a) { return b.StartClient(a[0].AsString()), JavaValue(); }},
        {"cancelClient", {}, [](B b, A) { return b.CancelClient(), JavaValue(); }},
        {"sendMessageToAll", {K::String}, [](B b, A a) { return b.SendMessageToAll(a[0].AsString()), JavaValue(); }},
        {"sendMessage", {K::Plain, K::String}, [](B b, A a) { return b.SendMessage(a[0].AsStringArray(), a[1].AsString()), JavaValue(); }},
        {"doNeedLocationPermission", {}, [](B b, A) { return JavaValue(b.DoNeedLocationPermission()); }},
        {"requestLocationPermission", {}, [](B b, A) { return b.RequestLocationPermission(), JavaValue(); }},
    };
    return table;
}

}  // namespace quenlit::platform
