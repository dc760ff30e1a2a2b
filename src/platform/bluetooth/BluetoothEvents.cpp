/*
 * Buffers named events under one mutex, so a push on one thread and a take on another cannot
 * interleave; after Close, later pushes are dropped.
 */
#include "platform/bluetooth/BluetoothEvents.h"

namespace quenlit::platform {

void BluetoothEvents::Push(std::string method, std::vector<JavaValue> args) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mClosed) return;
    mEvents.push_back({std::move(method), std::move(args)});
}

std::vector<BluetoothEvents::Event> BluetoothEvents::Take() {
    std::lock_guard<std::mutex> lock(mMutex);
    std::vector<Event> out;
    // The swap hands over the batch in push order and leaves the buffer empty.
    out.swap(mEvents);
    return out;
}

void BluetoothEvents::Close() {
    std::lock_guard<std::mutex> lock(mMutex);
    mClosed = true;
    mEvents.clear();
}

bool BluetoothEvents::closed() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mClosed;
}

}  // namespace quenlit::platform
