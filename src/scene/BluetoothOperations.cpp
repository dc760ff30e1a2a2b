/*
 * Registers the text commands that drive the Bluetooth screen and feed the bridge reports as if
 * from the plugin. Each handler gets the command's arguments as words and returns an empty string
 * once it has made its call, or a short complaint if it refused them, in which case the call is
 * not made. Small factories build handlers for each shape of arguments, and AddBluetoothOperations
 * binds them to names: those starting with BluetoothUI act on the screen, those starting with
 * Bluetooth on the bridge object.
 */
#include <charconv>
#include <utility>

#include "connectivity/Bluetooth.h"
#include "connectivity/BluetoothUI.h"
#include "engine/ParseInt.h"
#include "scene/Operations.h"
#include "scene/OperationsKit.h"

namespace quenlit {

namespace {

using engine::ParseInt;

// Needs exactly one word holding a number of at least 0. "-1" parses but is refused, which lets
// DeviceClick cast the index to an unsigned type.
bool ParseIndex(const std::vector<std::string>& a, int& out) { return a.size() == 1 && ParseInt(a[0], out) && out >= 0; }

// The words joined again: a device name may hold spaces.
std::string Words(const std::vector<std::string>& a) {
    // The space goes before each word but the first, so "Ann's" and "phone" give "Ann's phone"; an
    // empty list gives an empty text.
    std::string text;
    for (std::size_t i = 0; i < a.size(); ++i) text += (i > 0 ? " " : "") + a[i];
    return text;
}

// "BluetoothUI.OnPairedDeviceClick 1": as a tap on that entry, which only exists while
// the list shows it.
Operations::Fn DeviceClick(bool paired) {
    // paired is captured by value because the handler outlives this call.
    return On<BluetoothUI>([paired](BluetoothUI& ui, const std::vector<std::string>& a) {
        int index = 0;
        if (!ParseIndex(a, index)) return std::string("expects an entry index");
        bool open = ui.isScanPanelActive();
        const auto& devices = paired ? Bluetooth::Instance().pairedDevices() : Bluetooth::Instance().foundDevices();
        // A closed list is reported before a bad index, so a script learns the first cause. The
        // index counts from 0: with two devices, 2 is answered with "no device 2 in that list".
        if (!open) return std::string("the device lists are not showing");
        if (static_cast<std::size_t>(index) >= devices.size()) return std::string("no device ") + a[0] + " in that list";
        // The click has to go to the same list the index was checked against, as the two can
        // differ in length.
        paired ? ui.OnPairedDeviceClick(index) : ui.OnFoundDeviceClick(index);
        return std::string();
    });
}

// "BluetoothUI.AddFoundDevice Ann's phone": a list update as the bridge asks for it.
template <void (BluetoothUI::*Method)(const std::string&)>
Operations::Fn WithName() {
    // Method is a template argument, so the lambda needs no capture and each method gets a handler
    // of its own.
    return On<BluetoothUI>([](BluetoothUI& ui, const std::vector<std::string>& a) {
        if (a.empty()) return std::string("expects a name");
        (ui.*Method)(Words(a));
        return std::string();
    });
}

// "Bluetooth.OnDeviceFound 00:11:22:33:44:55 Ann's phone": a plugin report of an address
// and a name, as the plugin would deliver it (scripts without a radio reach every state).
template <void (Bluetooth::*Callback)(const std::string&, const std::string&)>
Operations::Fn Report() {
    return [](const std::vector<std::string>& a) {
        // The name may take several words, so two is a minimum and not an exact count; it also
        // keeps a.begin() + 1 in range. The address is passed on without a check of its form.
        if (a.size() < 2) return std::string("expects an address and a name");
        (Bluetooth::Instance().*Callback)(a[0], Words({a.begin() + 1, a.end()}));
        return std::string();
    };
}

// The new value comes first: "12 10" calls back with now 12 and before 10. If either word is not a
// number, the callback is not called.
template <void (Bluetooth::*Callback)(int, int)>
Operations::Fn ReportChange() {
    return [](const std::vector<std::string>& a) {
        int now = 0, before = 0;
        if (a.size() != 2 || !ParseInt(a[0], now) || !ParseInt(a[1], before)) return std::string("expects the new and the previous value");
        (Bluetooth::Instance().*Callback)(now, before);
        return std::string();
    };
}

}  // namespace

// The Bluetooth screen as its buttons and the bridge drive it, and the bridge's reset.
void Operations::AddBluetoothOperations() {
    AddPlain<BluetoothUI, &BluetoothUI::Show>("BluetoothUI.Show");
    AddPlain<BluetoothUI, &BluetoothUI::StartHost>("BluetoothUI.StartHost");
    AddPlain<BluetoothUI, &BluetoothUI::ShowDiscoveryPanel>("BluetoothUI.ShowDiscoveryPanel");
    AddPlain<BluetoothUI, &BluetoothUI::RequestDiscoverable>("BluetoothUI.RequestDiscoverable");
    AddPlain<BluetoothUI, &BluetoothUI::Scan>("BluetoothUI.Scan");
    AddPlain<BluetoothUI, &BluetoothUI::HostStartGame>("BluetoothUI.HostStartGame");
    AddPlain<BluetoothUI, &BluetoothUI::CancelScan>("BluetoothUI.CancelScan");
    AddPlain<BluetoothUI, &BluetoothUI::CancelHost>("BluetoothUI.CancelHost");
    AddPlain<BluetoothUI, &BluetoothUI::CancelClient>("BluetoothUI.CancelClient");
    Add("BluetoothUI.OnPairedDeviceClick", DeviceClick(true));
    Add("BluetoothUI.OnFoundDeviceClick", DeviceClick(false));

    Add("BluetoothUI.SetDiscoveryTitle", WithName<&BluetoothUI::SetDiscoveryTitle>());
    Add("BluetoothUI.AddPairedDevice", WithName<&BluetoothUI::AddPairedDevice>());
    Add("BluetoothUI.AddFoundDevice", WithName<&BluetoothUI::AddFoundDevice>());
    Add("BluetoothUI.HostAddConnectedDevice", WithName<&BluetoothUI::HostAddConnectedDevice>());
    Add("BluetoothUI.HostRemoveConnectedDevice", WithName<&BluetoothUI::HostRemoveConnectedDevice>());
    Add("BluetoothUI.ClientAddConnectedDevice", WithName<&BluetoothUI::ClientAddConnectedDevice>());
    Add("BluetoothUI.ClientRemoveConnectedDevice", WithName<&BluetoothUI::ClientRemoveConnectedDevice>());
    AddPlain<BluetoothUI, &BluetoothUI::EnableScanButton>("BluetoothUI.EnableScanButton");
    AddPlain<BluetoothUI, &BluetoothUI::ShowHostPanel>("BluetoothUI.ShowHostPanel");
    AddPlain<BluetoothUI, &BluetoothUI::HideScanPanel>("BluetoothUI.HideScanPanel");
    AddPlain<BluetoothUI, &BluetoothUI::ShowClientPanel>("BluetoothUI.ShowClientPanel");
    AddPlain<BluetoothUI, &BluetoothUI::HideClientPanel>("BluetoothUI.HideClientPanel");
    AddPlain<BluetoothUI, &BluetoothUI::ShowDiscoverablePanel>("BluetoothUI.ShowDiscoverablePanel");
    AddPlain<BluetoothUI, &BluetoothUI::ShowHostDiscoverableInfo>("BluetoothUI.ShowHostDiscoverableInfo");
    AddPlain<BluetoothUI, &BluetoothUI::HideHostDiscoverableInfo>("BluetoothUI.HideHostDiscoverableInfo");
    AddPlain<BluetoothUI, &BluetoothUI::OnDeviceConnectFailed>("BluetoothUI.OnDeviceConnectFailed");

    Add("Bluetooth.OnDeviceFound", Report<&Bluetooth::OnDeviceFound>());
    Add("Bluetooth.OnQueryPairedDevice", Report<&Bluetooth::OnQueryPairedDevice>());
    Add("Bluetooth.OnDeviceConnected", Report<&Bluetooth::OnDeviceConnected>());
    Add("Bluetooth.OnConnectedToHost", Report<&Bluetooth::OnConnectedToHost>());
    Add("Bluetooth.OnStateChanged", ReportChange<&Bluetooth::OnStateChanged>());
    Add("Bluetooth.OnScanModeChanged", ReportChange<&Bluetooth::OnScanModeChanged>());
    // Both callbacks have the same signature, so the two pairs have one type and can share a
    // braced list; a callback with other parameters would not compile here.
    for (const auto& entry : {std::pair{"Bluetooth.OnDeviceDisconnected", &Bluetooth::OnDeviceDisconnected},
                              std::pair{"Bluetooth.OnConnectFailed", &Bluetooth::OnConnectFailed}}) {
        // The handler keeps its own copy of the pointer, since the list and its entries are gone
        // once the loop ends.
        auto callback = entry.second;
        Add(entry.first, [callback](const std::vector<std::string>& a) {
            if (a.size() != 1) return std::string("expects an address");
            (Bluetooth::Instance().*callback)(a[0]);
            return std::string();
        });
    }
    // Extra words are refused, so a mistyped line does not reset the bridge.
    Add("Bluetooth.ClearAll", [](const std::vector<std::string>& a) {
        if (!a.empty()) return std::string("takes no arguments");
        Bluetooth::Instance().ClearAll();
        return std::string();
    });
}

}  // namespace quenlit
