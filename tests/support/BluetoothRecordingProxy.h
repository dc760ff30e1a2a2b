// Records the Bluetooth plugin's callbacks as text, for tests of the plugin and its backends.
#pragma once

#include "connectivity/Bluetooth.h"
#include "support/RecordingProxy.h"

namespace quenlit::test {

class BluetoothRecordingProxy : public RecordingProxy {
public:
    BluetoothRecordingProxy() : RecordingProxy(Bluetooth::CALLBACK_INTERFACE) {}
};

}  // namespace quenlit::test
