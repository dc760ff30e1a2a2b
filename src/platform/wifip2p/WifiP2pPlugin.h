// The Wi-Fi Direct plugin as the game's Java bridge sees it: the object of class
// "com.korvane.library.wifip2p.WifiP2p". It answers every method of the plugin's table
// with the stated argument types (a wrong call raises a Java exception, as the Java method
// lookup would) and hands the work to the local backend. The backend's reports reach the
// callback proxy given to "initialize" by name, on the main thread of the World that made
// the plugin, one at a time, in order. After "clear" (or destruction) no further callback
// arrives, even one already reported.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/JavaBridge.h"
#include "platform/JavaObject.h"

namespace engine {
class World;
}

namespace quenlit::platform {

class LocalWifiP2pBackend;
class WifiP2pEvents;

class WifiP2pPlugin : public JavaObject {
public:
    static constexpr const char* CLASS_NAME = "com.korvane.library.wifip2p.WifiP2p";

    // Makes the backend for a plugin created while `world` is current; nullptr refuses.
    using BackendFactory = std::function<std::unique_ptr<LocalWifiP2pBackend>(engine::World& world)>;
    // A registry entry whose constructor (no arguments) makes a plugin for the current World.
    static JavaBridge::JavaClass Definition(BackendFactory factory);

    WifiP2pPlugin(engine::World& world, std::unique_ptr<LocalWifiP2pBackend> backend);
    ~WifiP2pPlugin() override;
    WifiP2pPlugin(const WifiP2pPlugin&) = delete;
    WifiP2pPlugin& operator=(const WifiP2pPlugin&) = delete;

    std::string className() const override { return CLASS_NAME; }
    JavaValue Call(const std::string& method, const std::vector<JavaValue>& args) override;

    bool initialized() const { return mPhase == Phase::Initialized; }
    LocalWifiP2pBackend& backend() { return *mBackend; }

private:
    enum class Phase { New, Initialized, Cleared };

    void Clear();

    engine::World* mWorld;
    std::unique_ptr<LocalWifiP2pBackend> mBackend;
    std::shared_ptr<WifiP2pEvents> mEvents;
    Phase mPhase = Phase::New;
};

}  // namespace quenlit::platform
