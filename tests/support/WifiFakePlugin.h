// A stand-in for the Wi-Fi Direct plugin that records every call the bridge makes.
// Registered under the plugin's class name for the life of a WifiFakePluginClass; each
// construction makes a new fake.
#pragma once

#include "connectivity/WifiP2p.h"
#include "support/FakePlugin.h"
#include "support/FakePluginClass.h"

namespace quenlit::test {

class WifiFakePlugin : public FakePlugin {
public:
    WifiFakePlugin() : FakePlugin(WifiP2p::PLUGIN_CLASS, 2) {}
};

class WifiFakePluginClass : public FakePluginClass<WifiFakePlugin> {
public:
    WifiFakePluginClass() : FakePluginClass(WifiP2p::PLUGIN_CLASS) {}
};

}  // namespace quenlit::test
