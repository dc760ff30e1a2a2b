// The Wi-Fi Direct plugin as the game's Java bridge sees it: the object of class
// "com.korvane.library.wifip2p.WifiP2p", answering every method of the plugin's table
// with the stated argument types (see LocalPlugin) and handing the work to the local
// backend. "initialize" takes the activity and the callback proxy.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/net/LocalPlugin.h"
#include "platform/wifip2p/LocalWifiP2pBackend.h"
#include "platform/wifip2p/WifiP2pEvents.h"

namespace quenlit::platform {

class WifiP2pPlugin : public LocalPlugin<LocalWifiP2pBackend, WifiP2pEvents> {
public:
    static constexpr const char* CLASS_NAME = "com.korvane.library.wifip2p.WifiP2p";

    // A registry entry whose constructor (no arguments) makes a plugin for the current World.
    static JavaBridge::JavaClass Definition(BackendFactory factory);

    WifiP2pPlugin(engine::World& world, std::unique_ptr<LocalWifiP2pBackend> backend);

    std::string className() const override { return CLASS_NAME; }

private:
    std::vector<JavaArg> InitializeKinds() const override;
    bool Start(const Args& args) override;
    const std::vector<Method>& Methods() const override;
};

}  // namespace quenlit::platform
