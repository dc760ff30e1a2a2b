// The back key on a connection screen (Bluetooth, Wi-Fi Direct), the same rule on both:
// it steps back one state at a time (the search, the hosting, the joined match, in that
// order), and from the start state it lets go of the bridge's plugin and returns to the
// main menu.
#pragma once

#include "connectivity/DeviceLists.h"
#include "util/ScreenNavigator.h"

namespace quenlit {

// False when the screen is not open (the key is someone else's then).
template <class Screen, class Bridge>
bool ConnectionBack(Screen& screen, Bridge& bridge) {
    if (!DeviceLists::IsActive(screen.panel)) return false;
    if (screen.isScanPanelActive()) {
        screen.CancelScan();
    } else if (screen.isHostPanelActive()) {
        screen.CancelHost();
    } else if (screen.isClientPanelActive()) {
        screen.CancelClient();
    } else {
        bridge.ClearAll();
        if (ScreenNavigator* nav = ScreenNavigator::Instance()) nav->ShowMainMenu();
    }
    return true;
}

}  // namespace quenlit
