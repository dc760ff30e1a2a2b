/*
 * Runs the same checks on the connected lists of the Bluetooth and the Wi-Fi screen. Two small
 * structs hold what differs between the screens, and a templated fixture uses them to open a
 * screen and find its lists. The tests keep two things in step by hand: the participants of the
 * match, which the titles count, and the entries of the list, which the names come from. List
 * changes are checked after a frame has run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "connectivity/BluetoothUI.h"
#include "connectivity/DeviceLists.h"
#include "connectivity/WifiP2pUI.h"
#include "engine/Widgets.h"
#include "multiplayer/Multiplayer.h"
#include "support/ShellDevice.h"
#include "ui/UIController.h"

namespace quenlit::test {
namespace {

using engine::GameObject;
using L = DeviceLists;

// What the fixture needs to know about a screen: its type, where its host list sits, its
// technology and how to open its waiting room. Another screen joins the tests with a struct of the
// same four members and a place in BothScreens.
struct BluetoothScreens {
    using Screen = BluetoothUI;
    // Here the list lies inside a scroll view, two levels below it; the Wi-Fi column holds its
    // list directly.
    static GameObject* HostList(GameObject* column) { return column->Find("ScrollView")->GetChild(0)->GetChild(0)->Find("ConnectedDevices"); }
    static constexpr auto TECHNOLOGY = Multiplayer::Technology::Bluetooth;
    static void OpenHost(Screen& ui) { ui.ShowHostPanel(); }
};

struct WifiScreens {
    using Screen = WifiP2pUI;
    static GameObject* HostList(GameObject* column) { return column->Find("ConnectedDevices"); }
    static constexpr auto TECHNOLOGY = Multiplayer::Technology::Wifi;
    // This screen needs two steps: hosting is started first, then the panel is told to wait for
    // players.
    static void OpenHost(Screen& ui) {
        ui.StartHost();
        ui.HostSetWaitingForPlayers();
    }
};

// The connected lists of either connection screen, opened as the navigation opens it and
// fed by hand, apart from any radio.
template <class Screens>
class ConnectedLists : public ::testing::Test {
protected:
    using Screen = typename Screens::Screen;

    // Same sequence as a visit through the menu, but with the technology taken from the struct, so
    // the match and the open screen agree.
    void SetUp() override {
        d.Run({"frames 1"});
        ui = Screen::Instance();
        ASSERT_NE(ui, nullptr);
        Multiplayer::Instance()->technology = Screens::TECHNOLOGY;
        UIController::Instance()->ShowPanel(ui->panel);
        d.Run({"frames 1"});
    }

    // Returns the column inside the panel, not the panel itself, which is what the structs'
    // HostList expects.
    GameObject* HostPanel() const { return ui->panel->Find("HostPanel")->GetChild(0); }
    GameObject* HostList() const { return Screens::HostList(HostPanel()); }
    GameObject* ClientList() const { return ui->panel->Find("ClientPanel")->GetChild(0)->Find("ConnectedDevices"); }
    GameObject* StartGameButton() const { return HostPanel()->Find("Buttons")->GetChild(1); }
    static std::string Title(GameObject* go) { return go->GetComponent<engine::Text>()->text; }
    static std::vector<std::string> Names(GameObject* list) {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < list->childCount(); ++i) out.push_back(Title(list->GetChild(i)));
        return out;
    }
    static void Connect(const std::string& id, const std::string& name) { Multiplayer::Instance()->OnParticipantConnected(id, name); }
    // Takes the participant out of the match by id without telling the screen. The list entry
    // stays until the test removes it by name.
    static void Forget(const std::string& id) {
        std::erase_if(Multiplayer::Instance()->participants(), [&](const MultiplayerParticipant& p) { return p.id == id; });
    }

    ShellDevice d;
    Screen* ui = nullptr;
};

using BothScreens = ::testing::Types<BluetoothScreens, WifiScreens>;
// Each test below runs once per struct, so two tests give four runs.
TYPED_TEST_SUITE(ConnectedLists, BothScreens);

TYPED_TEST(ConnectedLists, TheHostsListCountsTheMatchsOtherParticipantsAndHidesStartWhenTheLastLeaves) {
    // The fixture is a template, so its members are reached through this; without it the names
    // would not be found.
    auto& screen = *this->ui;
    TypeParam::OpenHost(screen);
    this->d.Run({"frames 1"});
    EXPECT_FALSE(this->StartGameButton()->activeSelf());
    // The participant joins before its entry is added, so the title's count already includes it
    // when the list is updated.
    this->Connect("AA", "Ann");
    screen.HostAddConnectedDevice("Ann");
    this->Connect("BB", "Bob");
    screen.HostAddConnectedDevice("Bob");
    this->d.Run({"frames 1"});
    EXPECT_EQ(this->Names(this->HostList()), (std::vector<std::string>{"Ann", "Bob"}));
    EXPECT_EQ(this->Title(this->HostList()), L::ConnectedTitle(2));
    EXPECT_TRUE(this->StartGameButton()->activeSelf());

    // Ann leaves the match first and the list second. The title then counts one remaining
    // participant, and the start button stays because Bob can still play.
    this->Forget("AA");
    screen.HostRemoveConnectedDevice("Ann");
    this->d.Run({"frames 1"});
    EXPECT_EQ(this->Names(this->HostList()), std::vector<std::string>{"Bob"});
    EXPECT_EQ(this->Title(this->HostList()), L::ConnectedTitle(1));
    EXPECT_TRUE(this->StartGameButton()->activeSelf());

    screen.HostRemoveConnectedDevice("Nobody");  // only the title follows
    this->d.Run({"frames 1"});
    EXPECT_EQ(this->Names(this->HostList()), std::vector<std::string>{"Bob"});

    // With the last participant gone, the count falls to 0 and the start button is hidden again.
    this->Forget("BB");
    screen.HostRemoveConnectedDevice("Bob");
    this->d.Run({"frames 1"});
    EXPECT_EQ(this->HostList()->childCount(), 0u);
    EXPECT_EQ(this->Title(this->HostList()), L::ConnectedTitle(0));
    EXPECT_FALSE(this->StartGameButton()->activeSelf());
}

TYPED_TEST(ConnectedLists, TheClientsListCountsItselfAsYou) {
    auto& screen = *this->ui;
    screen.ShowClientPanel();
    // Only Hal is a participant here. The client adds itself to the count, so the title says 2,
    // and 3 once Cy has connected.
    this->Connect("HOST", "Hal");
    screen.ClientAddConnectedDevice("You");
    screen.ClientAddConnectedDevice("Hal");
    this->d.Run({"frames 1"});
    EXPECT_EQ(this->Names(this->ClientList()), (std::vector<std::string>{"You", "Hal"}));
    EXPECT_EQ(this->Title(this->ClientList()), L::ConnectedTitle(2));
    this->Connect("CC", "Cy");
    screen.ClientAddConnectedDevice("Cy");
    this->d.Run({"frames 1"});
    EXPECT_EQ(this->Names(this->ClientList()), (std::vector<std::string>{"You", "Hal", "Cy"}));
    EXPECT_EQ(this->Title(this->ClientList()), L::ConnectedTitle(3));
    // Cy is taken off the list but remains a participant, so only the names are checked here and
    // not the title.
    screen.ClientRemoveConnectedDevice("Cy");
    this->d.Run({"frames 1"});
    EXPECT_EQ(this->Names(this->ClientList()), (std::vector<std::string>{"You", "Hal"}));
}

}  // namespace
}  // namespace quenlit::test
