#include "platform/bluetooth/BluetoothPlugin.h"


#include "engine/Uuid.h"
#include "engine/World.h"
#include "platform/bluetooth/BluetoothBackend.h"
#include "platform/bluetooth/BluetoothEvents.h"
#include "platform/net/JavaArgs.h"

namespace quenlit::platform {

namespace {

using Kind = JavaArg;

bool Matches(const std::vector<JavaValue>& args, const std::vector<Kind>& kinds) { return JavaArgsMatch(args, kinds); }

using engine::IsUuid;

void NoSuchMethod(const std::string& method) {
    JavaBridge::Throw(std::string("java.lang.NoSuchMethodError: ") + BluetoothPlugin::CLASS_NAME + "." + method);
}

}  // namespace

JavaBridge::JavaClass BluetoothPlugin::Definition(BackendFactory factory) {
    JavaBridge::JavaClass c;
    c.construct = [factory = std::move(factory)](const std::vector<JavaValue>& args) -> JavaValue::ObjectRef {
        if (!args.empty()) {
            JavaBridge::Throw(std::string("java.lang.NoSuchMethodError: ") + CLASS_NAME + ".<init>");
            return nullptr;
        }
        engine::World* world = engine::World::CurrentOrNull();
        std::unique_ptr<BluetoothBackend> backend = world ? factory(*world) : nullptr;
        if (!backend) {
            JavaBridge::Throw(std::string("java.lang.IllegalStateException: no Bluetooth for this device"));
            return nullptr;
        }
        return std::make_shared<BluetoothPlugin>(*world, std::move(backend));
    };
    return c;
}

BluetoothPlugin::BluetoothPlugin(engine::World& world, std::unique_ptr<BluetoothBackend> backend)
    : mWorld(&world), mBackend(std::move(backend)), mEvents(std::make_shared<BluetoothEvents>()) {}

BluetoothPlugin::~BluetoothPlugin() { Clear(); }

JavaValue BluetoothPlugin::Call(const std::string& method, const std::vector<JavaValue>& args) {
    if (method == "initialize") {
        if (!Matches(args, {Kind::Object, Kind::Object, Kind::String, Kind::String})) return NoSuchMethod(method), JavaValue();
        return Initialize(args);
    }
    if (method == "clear") {
        if (!args.empty()) return NoSuchMethod(method), JavaValue();
        Clear();
        return {};
    }

    // Every other method: its parameter kinds and its work.
    using A = const std::vector<JavaValue>&;
    using B = BluetoothBackend&;
    struct Entry {
        const char* name;
        std::vector<Kind> kinds;
        JavaValue (*run)(B, A);
    };
    static const Entry table[] = {
        {"isAvailable", {}, [](B b, A) { return JavaValue(b.IsAvailable()); }},
        {"getState", {}, [](B b, A) { return JavaValue(b.GetState()); }},
        {"getScanMode", {}, [](B b, A) { return JavaValue(b.GetScanMode()); }},
        {"isDiscovering", {}, [](B b, A) { return JavaValue(b.IsDiscovering()); }},
        {"getAddress", {}, [](B b, A) { return JavaValue(b.GetAddress()); }},
        {"getName", {}, [](B b, A) { return JavaValue(b.GetName()); }},
        {"requestEnable", {}, [](B b, A) { return b.RequestEnable(), JavaValue(); }},
        {"requestDiscoverable", {Kind::Plain}, [](B b, A a) { return b.RequestDiscoverable(a[0].AsInt()), JavaValue(); }},
        {"queryPairedDevices", {}, [](B b, A) { return b.QueryPairedDevices(), JavaValue(); }},
        {"discoverDevices", {}, [](B b, A) { return b.DiscoverDevices(), JavaValue(); }},
        {"cancelDiscovery", {}, [](B b, A) { return b.CancelDiscovery(), JavaValue(); }},
        {"startHost", {}, [](B b, A) { return b.StartHost(), JavaValue(); }},
        {"stopAcceptingNewConnectionsOnHost", {}, [](B b, A) { return b.StopAcceptingNewConnectionsOnHost(), JavaValue(); }},
        {"cancelHost", {}, [](B b, A) { return b.CancelHost(), JavaValue(); }},
        {"hostRemoveConnection", {Kind::String}, [](B b, A a) { return b.HostRemoveConnection(a[0].AsString()), JavaValue(); }},
        {"startClient", {Kind::String}, [](B b, A a) { return b.StartClient(a[0].AsString()), JavaValue(); }},
        {"cancelClient", {}, [](B b, A) { return b.CancelClient(), JavaValue(); }},
        {"sendMessageToAll", {Kind::String}, [](B b, A a) { return b.SendMessageToAll(a[0].AsString()), JavaValue(); }},
        {"sendMessage", {Kind::Plain, Kind::String}, [](B b, A a) { return b.SendMessage(a[0].AsStringArray(), a[1].AsString()), JavaValue(); }},
        {"doNeedLocationPermission", {}, [](B b, A) { return JavaValue(b.DoNeedLocationPermission()); }},
        {"requestLocationPermission", {}, [](B b, A) { return b.RequestLocationPermission(), JavaValue(); }},
    };
    for (const Entry& e : table) {
        if (method != e.name) continue;
        if (!Matches(args, e.kinds)) return NoSuchMethod(method), JavaValue();
        if (mPhase != Phase::Initialized) {
            JavaBridge::Throw("java.lang.IllegalStateException: " + method + (mPhase == Phase::New ? " before initialize" : " after clear"));
            return {};
        }
        return e.run(*mBackend, args);
    }
    NoSuchMethod(method);
    return {};
}

JavaValue BluetoothPlugin::Initialize(const std::vector<JavaValue>& args) {
    if (mPhase != Phase::New) {
        JavaBridge::Throw("java.lang.IllegalStateException: initialize called twice");
        return {};
    }
    const std::string uuid = args[3].AsString();
    if (!IsUuid(uuid)) {
        JavaBridge::Throw("java.lang.IllegalArgumentException: Invalid UUID string: " + uuid);
        return {};
    }
    mPhase = Phase::Initialized;
    mBackend->Initialize(mEvents, args[2].AsString(), uuid);
    JavaValue::ObjectRef callback = args[1].AsObject();
    PluginEvents::Deliver(*mWorld, mEvents, std::move(callback), "Bluetooth");
    return {};
}

void BluetoothPlugin::Clear() {
    if (mPhase == Phase::Cleared) return;
    mEvents->Close();
    if (mPhase == Phase::Initialized) mBackend->Clear();
    mPhase = Phase::Cleared;
}

}  // namespace quenlit::platform
