// Android's numeric codes that the Bluetooth and Wi-Fi Direct plugins report, under the
// names Android gives them, each grouped by the Android class that defines it. The
// plugins' stand-ins report these values and the bridges read them; the values are
// Android's and never change.
#pragma once

namespace quenlit::platform {

// android.bluetooth.BluetoothAdapter
struct BluetoothAdapter {
    static constexpr int NO_ADAPTER = -1;  // what the plugin answers without an adapter
    static constexpr int STATE_OFF = 10;
    static constexpr int STATE_TURNING_ON = 11;
    static constexpr int STATE_ON = 12;
    static constexpr int STATE_TURNING_OFF = 13;
    static constexpr int SCAN_MODE_NONE = 20;
    static constexpr int SCAN_MODE_CONNECTABLE = 21;
    static constexpr int SCAN_MODE_CONNECTABLE_DISCOVERABLE = 23;
    // What ACTION_REQUEST_DISCOVERABLE takes when its duration is missing or out of range.
    static constexpr int DEFAULT_DISCOVERABLE_SECONDS = 120;
    static constexpr int MAX_DISCOVERABLE_SECONDS = 3600;
};

// android.net.wifi.WifiManager
struct WifiManager {
    static constexpr int WIFI_STATE_DISABLING = 0;
    static constexpr int WIFI_STATE_DISABLED = 1;
    static constexpr int WIFI_STATE_ENABLING = 2;
    static constexpr int WIFI_STATE_ENABLED = 3;
    static constexpr int WIFI_STATE_UNKNOWN = 4;
};

// android.net.wifi.p2p.WifiP2pManager
struct WifiP2pManager {
    static constexpr int WIFI_P2P_STATE_DISABLED = 1;
    static constexpr int WIFI_P2P_STATE_ENABLED = 2;
    static constexpr int WIFI_P2P_DISCOVERY_STOPPED = 1;
    static constexpr int WIFI_P2P_DISCOVERY_STARTED = 2;
    // Failure reasons of its action listeners.
    static constexpr int ERROR = 0;
    static constexpr int P2P_UNSUPPORTED = 1;
    static constexpr int BUSY = 2;
};

// android.net.wifi.p2p.WifiP2pDevice (a device's status)
struct WifiP2pDevice {
    static constexpr int CONNECTED = 0;
    static constexpr int INVITED = 1;
    static constexpr int FAILED = 2;
    static constexpr int AVAILABLE = 3;
    static constexpr int UNAVAILABLE = 4;
};

}  // namespace quenlit::platform
