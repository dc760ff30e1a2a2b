// Records the Wi-Fi Direct plugin's callbacks as text ("onGroupFormed(true, 5A:..)"), for
// tests of the plugin and its backend.
#pragma once

#include "connectivity/WifiP2p.h"
#include "support/RecordingProxy.h"

namespace quenlit::test {

class WifiRecordingProxy : public RecordingProxy {
public:
    WifiRecordingProxy() : RecordingProxy(WifiP2p::CALLBACK_INTERFACE) {}

protected:
    bool IsBool(const std::string& method, std::size_t i) const override {
        return (method == "onInitialized" && i == 1) || (method == "onGroupFormed" && i == 0) || (method == "onThisDeviceChanged" && i == 3) ||
               method == "onConnectionChanged";
    }
};

}  // namespace quenlit::test
