#include "platform/wifip2p/WifiP2pPlugin.h"

#include "engine/World.h"
#include "platform/net/JavaArgs.h"
#include "platform/wifip2p/LocalWifiP2pBackend.h"
#include "platform/wifip2p/WifiP2pEvents.h"

namespace quenlit::platform {

namespace {

void NoSuchMethod(const std::string& method) {
    JavaBridge::Throw(std::string("java.lang.NoSuchMethodError: ") + WifiP2pPlugin::CLASS_NAME + "." + method);
}

}  // namespace

JavaBridge::JavaClass WifiP2pPlugin::Definition(BackendFactory factory) {
    JavaBridge::JavaClass c;
    c.construct = [factory = std::move(factory)](const std::vector<JavaValue>& args) -> JavaValue::ObjectRef {
        if (!args.empty()) {
            NoSuchMethod("<init>");
            return nullptr;
        }
        engine::World* world = engine::World::CurrentOrNull();
        std::unique_ptr<LocalWifiP2pBackend> backend = world ? factory(*world) : nullptr;
        if (!backend) {
            JavaBridge::Throw("java.lang.IllegalStateException: no Wi-Fi Direct for this device");
            return nullptr;
        }
        return std::make_shared<WifiP2pPlugin>(*world, std::move(backend));
    };
    return c;
}

WifiP2pPlugin::WifiP2pPlugin(engine::World& world, std::unique_ptr<LocalWifiP2pBackend> backend)
    : mWorld(&world), mBackend(std::move(backend)), mEvents(std::make_shared<WifiP2pEvents>()) {}

WifiP2pPlugin::~WifiP2pPlugin() { Clear(); }

JavaValue WifiP2pPlugin::Call(const std::string& method, const std::vector<JavaValue>& args) {
    using K = JavaArg;
    if (method == "initialize") {
        if (!JavaArgsMatch(args, {K::Object, K::Object})) return NoSuchMethod(method), JavaValue();
        if (mPhase != Phase::New) {
            JavaBridge::Throw("java.lang.IllegalStateException: initialize called twice");
            return {};
        }
        mPhase = Phase::Initialized;
        mBackend->Initialize(mEvents);
        PluginEvents::Deliver(*mWorld, mEvents, args[1].AsObject(), "Wi-Fi Direct");
        return {};
    }
    if (method == "clear") {
        if (!args.empty()) return NoSuchMethod(method), JavaValue();
        Clear();
        return {};
    }

    // Every other method: its parameter kinds and its work.
    using A = const std::vector<JavaValue>&;
    using B = LocalWifiP2pBackend&;
    struct Entry {
        const char* name;
        std::vector<JavaArg> kinds;
        void (*run)(B, A);
    };
    static const Entry table[] = {
        {"enableWifi", {}, [](B b, A) { b.EnableWifi(); }},
        {"discoverPeers", {}, [](B b, A) { b.DiscoverPeers(); }},
        {"stopDiscovery", {}, [](B b, A) { b.StopDiscovery(); }},
        {"connect", {K::String}, [](B b, A a) { b.Connect(a[0].AsString()); }},
        {"createGroup", {}, [](B b, A) { b.CreateGroup(); }},
        {"removeGroup", {}, [](B b, A) { b.Disconnect(); }},
        {"startHost", {K::Plain}, [](B b, A a) { b.StartHost(a[0].AsInt()); }},
        {"stopAcceptingNewConnectionsOnHost", {}, [](B b, A) { b.StopAcceptingNewConnectionsOnHost(); }},
        {"hostRemoveConnection", {K::String}, [](B b, A a) { b.HostRemoveConnection(a[0].AsString()); }},
        {"startClient", {K::String, K::Plain}, [](B b, A a) { b.StartClient(a[0].AsString(), a[1].AsInt()); }},
        {"disconnect", {}, [](B b, A) { b.Disconnect(); }},
        {"cancelConnect", {}, [](B b, A) { b.CancelConnect(); }},
        {"sendMessageToAll", {K::String}, [](B b, A a) { b.SendMessageToAll(a[0].AsString()); }},
        {"sendMessage", {K::Plain, K::String}, [](B b, A a) { b.SendMessage(a[0].AsStringArray(), a[1].AsString()); }},
        {"restartWifi", {}, [](B b, A) { b.RestartWifi(); }},
        {"onPause", {}, [](B b, A) { b.SetPaused(true); }},
        {"onResume", {}, [](B b, A) { b.SetPaused(false); }},
    };
    for (const Entry& e : table) {
        if (method != e.name) continue;
        if (!JavaArgsMatch(args, e.kinds)) return NoSuchMethod(method), JavaValue();
        if (mPhase != Phase::Initialized) {
            JavaBridge::Throw("java.lang.IllegalStateException: " + method + (mPhase == Phase::New ? " before initialize" : " after clear"));
            return {};
        }
        e.run(*mBackend, args);
        return {};
    }
    NoSuchMethod(method);
    return {};
}

void WifiP2pPlugin::Clear() {
    if (mPhase == Phase::Cleared) return;
    mEvents->Close();
    if (mPhase == Phase::Initialized) mBackend->Clear();
    mPhase = Phase::Cleared;
}

}  // namespace quenlit::platform
