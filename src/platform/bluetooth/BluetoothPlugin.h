// The Bluetooth plugin as the game's Java bridge sees it: the object of class
// "com.korvane.library.bluetooth.Bluetooth", answering every method of the plugin's table
// with the stated argument and result types (see LocalPlugin) and handing the work to a
// backend. "initialize" takes the activity, the callback proxy, the service name and the
// service UUID, which must be a UUID.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/bluetooth/BluetoothBackend.h"
#include "platform/bluetooth/BluetoothEvents.h"
#include "platform/net/LocalPlugin.h"

namespace quenlit::platform {

class BluetoothPlugin : public LocalPlugin<BluetoothBackend, BluetoothEvents> {
public:
    static constexpr const char* CLASS_NAME = "com.korvane.library.bluetooth.Bluetooth";

    // A registry entry whose constructor (no arguments) makes a plugin for the current World.
    static JavaBridge::JavaClass Definition(BackendFactory factory);

    BluetoothPlugin(engine::World& world, std::unique_ptr<BluetoothBackend> backend);

    std::string className() const override { return CLASS_NAME; }

private:
    std::vector<JavaArg> InitializeKinds() const override;
    bool Start(const Args& args) override;
    const std::vector<Method>& Methods() const override;
};

}  // namespace quenlit::platform
