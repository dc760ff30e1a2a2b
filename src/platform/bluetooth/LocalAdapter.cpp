/*
 * Keeps one adapter per device address in a process-wide map and moves it between off and on and
 * between scan modes. State and scan mode changes are made and told to the listeners under the
 * adapter's own mutex, so they are heard in the order they happened. A timed discoverable period
 * has no timer here: it ends when a call that checks for expiry comes in after the deadline.
 */
#include "platform/bluetooth/LocalAdapter.h"

#include <algorithm>
#include <map>

#include "platform/AndroidCodes.h"
#include "platform/bluetooth/Rendezvous.h"

namespace quenlit::platform {

namespace {

// The mutex guards the map and the flag together, so an adapter made during SetAllEnabled is
// either in the list to be switched or starts from the new flag.
struct Adapters {
    std::mutex mutex;
    std::map<std::string, std::shared_ptr<LocalAdapter>> byAddress;
    bool enabled = true;
};

// Never destroyed: plugin threads may still ask while the process exits.
Adapters& All() {
    static Adapters* adapters = new Adapters();
    return *adapters;
}

}  // namespace

std::shared_ptr<LocalAdapter> LocalAdapter::For(const std::string& address, bool on, int scanMode, bool needsLocationPermission) {
    Adapters& a = All();
    std::lock_guard<std::mutex> lock(a.mutex);
    auto& slot = a.byAddress[address];
    // The settings count only when the address is first seen; later callers share the existing
    // adapter whatever they pass.
    if (!slot) slot = std::make_shared<LocalAdapter>(on && a.enabled, scanMode, needsLocationPermission);
    return slot;
}

void LocalAdapter::SetAllEnabled(bool on) {
    std::vector<std::shared_ptr<LocalAdapter>> adapters;
    {
        Adapters& a = All();
        std::lock_guard<std::mutex> lock(a.mutex);
        a.enabled = on;
        for (auto& [address, adapter] : a.byAddress) adapters.push_back(adapter);
    }
    // Done after the registry lock is released, so listeners run without blocking For; the copied
    // pointers keep the adapters alive meanwhile.
    for (auto& adapter : adapters) adapter->SetEnabled(on);
}

LocalAdapter::LocalAdapter(bool on, int scanMode, bool needsLocationPermission)
    : mState(on ? BluetoothAdapter::STATE_ON : BluetoothAdapter::STATE_OFF), mScanMode(on ? scanMode : BluetoothAdapter::SCAN_MODE_NONE), mNeedsLocationPermission(needsLocationPermission) {
    // Set up as discoverable: it stays so until something changes it.
    mDiscoverableForever = on && scanMode == BluetoothAdapter::SCAN_MODE_CONNECTABLE_DISCOVERABLE;
}

int LocalAdapter::state() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mState;
}

int LocalAdapter::scanMode() {
    std::lock_guard<std::mutex> lock(mMutex);
    ExpireLocked();
    return mScanMode;
}

std::int64_t LocalAdapter::discoverableUntilMs() {
    std::lock_guard<std::mutex> lock(mMutex);
    ExpireLocked();
    if (mScanMode != BluetoothAdapter::SCAN_MODE_CONNECTABLE_DISCOVERABLE) return 0;
    // A period without end is given as a time far in the future; half the maximum leaves room to
    // add to it without overflow.
    return mDiscoverableForever ? INT64_MAX / 2 : mDiscoverableUntilMs;
}

// Does not end an expired period itself, so the time returned may already be past; a caller
// waiting for it should then call CheckDiscoverableExpired.
std::optional<std::chrono::steady_clock::time_point> LocalAdapter::discoverableDeadline() {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mScanMode != BluetoothAdapter::SCAN_MODE_CONNECTABLE_DISCOVERABLE || mDiscoverableForever) return std::nullopt;
    return mDiscoverableUntil;
}

void LocalAdapter::SetScanModeLocked(int mode) {
    int previous = mScanMode;
    mScanMode = mode;
    if (mode != BluetoothAdapter::SCAN_MODE_CONNECTABLE_DISCOVERABLE) mDiscoverableForever = false;
    for (Listener* l : mListeners) l->AdapterScanModeChanged(mode, previous);
}

void LocalAdapter::SetEnabled(bool on) {
    std::lock_guard<std::mutex> lock(mMutex);
    auto tell = [this](int state, int previous) {
        for (Listener* l : mListeners) l->AdapterStateChanged(state, previous);
    };
    // Acts only from a settled state, so a repeated request tells nobody anything. Both steps run
    // under one lock, which is why state() never returns a turning-on or turning-off value.
    if (on && mState == BluetoothAdapter::STATE_OFF) {
        mState = BluetoothAdapter::STATE_TURNING_ON;
        tell(BluetoothAdapter::STATE_TURNING_ON, BluetoothAdapter::STATE_OFF);
        mState = BluetoothAdapter::STATE_ON;
        tell(BluetoothAdapter::STATE_ON, BluetoothAdapter::STATE_TURNING_ON);
        SetScanModeLocked(BluetoothAdapter::SCAN_MODE_CONNECTABLE);
    } else if (!on && mState == BluetoothAdapter::STATE_ON) {
        mState = BluetoothAdapter::STATE_TURNING_OFF;
        tell(BluetoothAdapter::STATE_TURNING_OFF, BluetoothAdapter::STATE_ON);
        SetScanModeLocked(BluetoothAdapter::SCAN_MODE_NONE);
        mState = BluetoothAdapter::STATE_OFF;
        tell(BluetoothAdapter::STATE_OFF, BluetoothAdapter::STATE_TURNING_OFF);
    }
}

bool LocalAdapter::MakeDiscoverable(int seconds) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mState != BluetoothAdapter::STATE_ON) return false;
    mDiscoverableForever = false;
    mDiscoverableUntil = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // The steady clock decides the expiry here, while the wall clock time is for publishing to
    // other processes. 120 seconds adds 120000 ms; a new request replaces the old end instead of
    // extending it.
    mDiscoverableUntilMs = Rendezvous::NowMs() + std::int64_t{seconds} * 1000;
    // Told even when it already was discoverable: the request's outcome always arrives.
    SetScanModeLocked(BluetoothAdapter::SCAN_MODE_CONNECTABLE_DISCOVERABLE);
    return true;
}

// The caller must hold mMutex. Listeners are told from here, so even reading scanMode() can report
// a change.
void LocalAdapter::ExpireLocked() {
    if (mScanMode == BluetoothAdapter::SCAN_MODE_CONNECTABLE_DISCOVERABLE && !mDiscoverableForever && std::chrono::steady_clock::now() >= mDiscoverableUntil) SetScanModeLocked(BluetoothAdapter::SCAN_MODE_CONNECTABLE);
}

void LocalAdapter::CheckDiscoverableExpired() {
    std::lock_guard<std::mutex> lock(mMutex);
    ExpireLocked();
}

bool LocalAdapter::needsLocationPermission() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mNeedsLocationPermission;
}

void LocalAdapter::GrantLocationPermission() {
    std::lock_guard<std::mutex> lock(mMutex);
    mNeedsLocationPermission = false;
}

void LocalAdapter::AddListener(Listener* l) {
    std::lock_guard<std::mutex> lock(mMutex);
    mListeners.push_back(l);
}

void LocalAdapter::RemoveListener(Listener* l) {
    std::lock_guard<std::mutex> lock(mMutex);
    // Once this returns the listener is not called again, so its owner may destroy it.
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), l), mListeners.end());
}

}  // namespace quenlit::platform
