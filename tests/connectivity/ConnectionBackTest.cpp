/*
 * Presses the back key in each listed state of the two connection screens and checks where the
 * player lands. One typed test body serves both screens: a struct supplies the screen class, panel
 * name, technology and table of states, and the body walks that table with a fresh device per row.
 * Back leaves the start state and the discoverable request for the main menu, while a scan, host
 * or client panel only gives way to the start panel.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connectivity/Bluetooth.h"
#include "connectivity/BluetoothUI.h"
#include "connectivity/WifiP2p.h"
#include "connectivity/WifiP2pUI.h"
#include "multiplayer/Multiplayer.h"
#include "support/ShellDevice.h"
#include "ui/UIController.h"

namespace quenlit::test {
namespace {

struct BackCase {
    const char* state;
    const char* enter;  // the harness line that reaches it; nullptr: the start
    bool screenStaysOpen;
};

struct BluetoothScreens {
    using Screen = BluetoothUI;
    static constexpr const char* NAME = "BluetoothUI";
    static constexpr auto TECHNOLOGY = Multiplayer::Technology::Bluetooth;
    static bool BridgeInitialized() { return Bluetooth::Instance().isInitialized(); }
    static std::vector<BackCase> Cases() {
        return {{"start", nullptr, false},
                {"discoverable request", "call BluetoothUI.ShowDiscoverablePanel", false},
                {"scanning", "call BluetoothUI.ShowDiscoveryPanel", true},
                {"hosting", "call BluetoothUI.ShowHostPanel", true},
                {"joined", "call BluetoothUI.ShowClientPanel", true}};
    }
};

struct WifiScreens {
    using Screen = WifiP2pUI;
    static constexpr const char* NAME = "WifiP2pUI";
    static constexpr auto TECHNOLOGY = Multiplayer::Technology::Wifi;
    static bool BridgeInitialized() { return WifiP2p::Instance().isInitialized(); }
    static std::vector<BackCase> Cases() {
        return {{"start", nullptr, false},
                {"scanning", "call WifiP2pUI.ShowDiscoveryPanel", true},
                {"hosting", "call WifiP2pUI.StartHost", true},
                {"joined", "call WifiP2pUI.ShowClientPanel", true}};
    }
};

// Each connection screen opened as the navigation opens it, apart from any radio.
template <class Screens>
class ConnectionBack : public ::testing::Test {};

using BothScreens = ::testing::Types<BluetoothScreens, WifiScreens>;
// The test body reads nothing but the static members and Screen, so a further screen needs only
// one more struct of the same shape in this list.
TYPED_TEST_SUITE(ConnectionBack, BothScreens);

TYPED_TEST(ConnectionBack, TheBackKeyStepsOutOfTheScreenOneStateAtATime) {
    using S = TypeParam;
    for (const BackCase& c : S::Cases()) {
        SCOPED_TRACE(c.state);
        ShellDevice d;
        d.Run({"frames 1"});
        auto* ui = S::Screen::Instance();
        ASSERT_NE(ui, nullptr);
        Multiplayer::Instance()->technology = S::TECHNOLOGY;
        UIController::Instance()->ShowPanel(ui->panel);
        d.Run({"frames 1"});
        // The start row has a null line, so back is pressed on the screen just as ShowPanel left
        // it.
        if (c.enter) d.Run({c.enter});
        d.Run({"key back", "frames 1"});
        EXPECT_FALSE(ui->isScanPanelActive());
        EXPECT_FALSE(ui->isHostPanelActive());
        EXPECT_FALSE(ui->isClientPanelActive());
        EXPECT_EQ(d.IsOpen(S::NAME), c.screenStaysOpen);
        // The start panel is a child of the screen, so the two agree: scanning expects open, open
        // and no main menu; start expects closed, closed and the main menu.
        EXPECT_EQ(d.IsOpen(std::string(S::NAME) + "/StartPanel"), c.screenStaysOpen);
        EXPECT_EQ(d.IsOpen("MainMenuUI"), !c.screenStaysOpen);
        EXPECT_FALSE(d.IsOpen("QuitGameUI"));
        if (!c.screenStaysOpen) {
            EXPECT_FALSE(S::BridgeInitialized());
        }
    }
}

}  // namespace
}  // namespace quenlit::test
