// The Bluetooth adapter of one local device (a game on this machine, known by its
// address): on or off, its scan mode and until when it stays discoverable, and whether
// the location permission was granted. It outlives the plugin objects, which all share it
// and hear its changes. Thread-safe; listeners are told under its lock, so they must not
// call back into it.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quenlit::platform {

class LocalAdapter {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void AdapterStateChanged(int state, int previousState) = 0;
        virtual void AdapterScanModeChanged(int scanMode, int previousScanMode) = 0;
    };

    // The adapter of that device, made on first use with these settings (an adapter starts
    // off while SetAllEnabled(false) holds).
    static std::shared_ptr<LocalAdapter> For(const std::string& address, bool on, int scanMode, bool needsLocationPermission);
    // Every adapter of this process on or off (13 then 10, or 11 then 12), and the start
    // state of those made later.
    static void SetAllEnabled(bool on);

    LocalAdapter(bool on, int scanMode, bool needsLocationPermission);

    int state();
    int scanMode();
    // Wall clock (ms since the epoch) until which the device is discoverable; 0 when not.
    std::int64_t discoverableUntilMs();
    // When the discoverable period ends, if it is running and ends at all.
    std::optional<std::chrono::steady_clock::time_point> discoverableDeadline();
    void SetEnabled(bool on);
    // Scan mode 23 for that many seconds; false while the adapter is off.
    bool MakeDiscoverable(int seconds);
    // Ends a discoverable period that is over (23 -> 21, listeners told).
    void CheckDiscoverableExpired();
    bool needsLocationPermission();
    void GrantLocationPermission();

    void AddListener(Listener* l);
    void RemoveListener(Listener* l);

private:
    void ExpireLocked();
    void SetScanModeLocked(int mode);

    std::mutex mMutex;
    int mState;
    int mScanMode;
    bool mDiscoverableForever = false;
    std::chrono::steady_clock::time_point mDiscoverableUntil{};
    std::int64_t mDiscoverableUntilMs = 0;
    bool mNeedsLocationPermission;
    std::vector<Listener*> mListeners;
};

}  // namespace quenlit::platform
