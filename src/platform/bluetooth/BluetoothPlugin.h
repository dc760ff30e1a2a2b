// The Bluetooth plugin as the game's Java bridge sees it: the object of class
// "com.korvane.library.bluetooth.Bluetooth". It answers every method of the plugin's
// table with the stated argument and result types (a wrong call raises a Java exception,
// as the Java method lookup would) and hands the work to a backend. The backend's reports
// reach the callback proxy given to "initialize" by name, on the main thread of the World
// that made the plugin, one at a time, in order. After "clear" (or destruction) no further
// callback arrives, even one already reported.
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

class BluetoothBackend;
class BluetoothEvents;

class BluetoothPlugin : public JavaObject {
public:
    static constexpr const char* CLASS_NAME = "com.korvane.library.bluetooth.Bluetooth";

    // Makes the backend for a plugin created while `world` is current; nullptr refuses.
    using BackendFactory = std::function<std::unique_ptr<BluetoothBackend>(engine::World& world)>;
    // A registry entry whose constructor (no arguments) makes a plugin for the current World.
    static JavaBridge::JavaClass Definition(BackendFactory factory);

    BluetoothPlugin(engine::World& world, std::unique_ptr<BluetoothBackend> backend);
    ~BluetoothPlugin() override;
    BluetoothPlugin(const BluetoothPlugin&) = delete;
    BluetoothPlugin& operator=(const BluetoothPlugin&) = delete;

    std::string className() const override { return CLASS_NAME; }
    JavaValue Call(const std::string& method, const std::vector<JavaValue>& args) override;

    bool initialized() const { return mPhase == Phase::Initialized; }
    bool cleared() const { return mPhase == Phase::Cleared; }
    BluetoothBackend& backend() { return *mBackend; }

private:
    enum class Phase { New, Initialized, Cleared };

    JavaValue Initialize(const std::vector<JavaValue>& args);
    void Clear();

    engine::World* mWorld;
    std::unique_ptr<BluetoothBackend> mBackend;
    std::shared_ptr<BluetoothEvents> mEvents;
    Phase mPhase = Phase::New;
};

}  // namespace quenlit::platform
