#include <charconv>

#include "connectivity/WifiP2p.h"
#include "connectivity/WifiP2pUI.h"
#include "engine/ParseInt.h"
#include "platform/wifip2p/LocalWifiP2p.h"
#include "scene/Operations.h"
#include "scene/OperationsKit.h"

namespace quenlit {

namespace {

using engine::ParseInt;

// The words joined again: a device name may hold spaces.
std::string Words(std::vector<std::string>::const_iterator from, std::vector<std::string>::const_iterator to) {
    std::string text;
    for (auto it = from; it != to; ++it) text += (it == from ? "" : " ") + *it;
    return text;
}

// "WifiP2pUI.AddFoundDevice Ann's phone": a screen update as the bridge asks for it.
template <void (WifiP2pUI::*Method)(const std::string&)>
Operations::Fn WithText() {
    return On<WifiP2pUI>([](WifiP2pUI& ui, const std::vector<std::string>& a) {
        if (a.empty()) return std::string("expects a text");
        (ui.*Method)(Words(a.begin(), a.end()));
        return std::string();
    });
}

}  // namespace

// The Wi-Fi Direct screen as its buttons, the bridge and the match drive it, and the
// bridge's reset.
void Operations::AddWifiOperations() {
    AddPlain<WifiP2pUI, &WifiP2pUI::Show>("WifiP2pUI.Show");
    AddPlain<WifiP2pUI, &WifiP2pUI::StartHost>("WifiP2pUI.StartHost");
    AddPlain<WifiP2pUI, &WifiP2pUI::ShowDiscoveryPanel>("WifiP2pUI.ShowDiscoveryPanel");
    AddPlain<WifiP2pUI, &WifiP2pUI::Scan>("WifiP2pUI.Scan");
    AddPlain<WifiP2pUI, &WifiP2pUI::HostStartGame>("WifiP2pUI.HostStartGame");
    AddPlain<WifiP2pUI, &WifiP2pUI::CancelScan>("WifiP2pUI.CancelScan");
    AddPlain<WifiP2pUI, &WifiP2pUI::CancelHost>("WifiP2pUI.CancelHost");
    AddPlain<WifiP2pUI, &WifiP2pUI::CancelClient>("WifiP2pUI.CancelClient");
    AddPlain<WifiP2pUI, &WifiP2pUI::CancelWifiEnabling>("WifiP2pUI.CancelWifiEnabling");
    AddPlain<WifiP2pUI, &WifiP2pUI::RestartWifi>("WifiP2pUI.RestartWifi");
    AddPlain<WifiP2pUI, &WifiP2pUI::HideProblemPanel>("WifiP2pUI.HideProblemPanel");
    // As a tap on that entry, which only exists while the list shows it.
    Add("WifiP2pUI.OnFoundDeviceClick", On<WifiP2pUI>([](WifiP2pUI& ui, const std::vector<std::string>& a) {
            int index = 0;
            if (a.size() != 1 || !ParseInt(a[0], index) || index < 0) return std::string("expects an entry index");
            if (!ui.isScanPanelActive()) return std::string("the found devices are not showing");
            if (static_cast<std::size_t>(index) >= WifiP2p::Instance().foundDevices().size()) return std::string("no device ") + a[0] + " found";
            ui.OnFoundDeviceClick(index);
            return std::string();
        }));

    // "WifiP2pUI.OnFoundDeviceClickNamed Alice": a tap on the entry that shows that name,
    // for scripts that cannot know the order in which peers were found.
    Add("WifiP2pUI.OnFoundDeviceClickNamed", On<WifiP2pUI>([](WifiP2pUI& ui, const std::vector<std::string>& a) {
            if (a.empty()) return std::string("expects a device name");
            if (!ui.isScanPanelActive()) return std::string("the found devices are not showing");
            std::string name = a[0];
            for (std::size_t i = 1; i < a.size(); ++i) name += " " + a[i];
            const auto& found = WifiP2p::Instance().foundDevices();
            for (std::size_t i = 0; i < found.size(); ++i)
                if (found[i].name == name) {
                    ui.OnFoundDeviceClick(static_cast<int>(i));
                    return std::string();
                }
            return std::string("no device named ") + name + " found";
        }));

    Add("WifiP2pUI.ShowInfoPanel", WithText<&WifiP2pUI::ShowInfoPanel>());
    AddPlain<WifiP2pUI, &WifiP2pUI::HideInfoPanel>("WifiP2pUI.HideInfoPanel");
    Add("WifiP2pUI.SetDiscoveryTitle", WithText<&WifiP2pUI::SetDiscoveryTitle>());
    AddPlain<WifiP2pUI, &WifiP2pUI::EnableScanButton>("WifiP2pUI.EnableScanButton");
    Add("WifiP2pUI.AddFoundDevice", WithText<&WifiP2pUI::AddFoundDevice>());
    AddPlain<WifiP2pUI, &WifiP2pUI::HostSetWaitingForPlayers>("WifiP2pUI.HostSetWaitingForPlayers");
    Add("WifiP2pUI.HostAddConnectedDevice", WithText<&WifiP2pUI::HostAddConnectedDevice>());
    Add("WifiP2pUI.HostRemoveConnectedDevice", WithText<&WifiP2pUI::HostRemoveConnectedDevice>());
    Add("WifiP2pUI.ClientAddConnectedDevice", WithText<&WifiP2pUI::ClientAddConnectedDevice>());
    Add("WifiP2pUI.ClientRemoveConnectedDevice", WithText<&WifiP2pUI::ClientRemoveConnectedDevice>());
    // "WifiP2pUI.RenameParticipant ADDRESS NAME...": an entry relabelled from its address.
    Add("WifiP2pUI.RenameParticipant", On<WifiP2pUI>([](WifiP2pUI& ui, const std::vector<std::string>& a) {
            if (a.size() < 2) return std::string("expects an address and a name");
            ui.RenameParticipant(a[0], Words(a.begin() + 1, a.end()));
            return std::string();
        }));
    AddPlain<WifiP2pUI, &WifiP2pUI::HideScanPanel>("WifiP2pUI.HideScanPanel");
    AddPlain<WifiP2pUI, &WifiP2pUI::HideHostPanel>("WifiP2pUI.HideHostPanel");
    AddPlain<WifiP2pUI, &WifiP2pUI::ShowClientPanel>("WifiP2pUI.ShowClientPanel");
    AddPlain<WifiP2pUI, &WifiP2pUI::HideClientPanel>("WifiP2pUI.HideClientPanel");
    AddPlain<WifiP2pUI, &WifiP2pUI::OnDeviceConnectFailed>("WifiP2pUI.OnDeviceConnectFailed");
    AddPlain<WifiP2pUI, &WifiP2pUI::ShowProblemPanel>("WifiP2pUI.ShowProblemPanel");

    Add("WifiP2p.ClearAll", [](const std::vector<std::string>& a) {
        if (!a.empty()) return std::string("takes no arguments");
        WifiP2p::Instance().ClearAll();
        return std::string();
    });

    // Plugin reports, as the plugin would deliver them (scripts without a radio reach
    // every state): "WifiP2p.OnDeviceFound 02:00:00:00:00:0a Ann's phone".
    Add("WifiP2p.OnDeviceFound", [](const std::vector<std::string>& a) {
        if (a.size() < 2) return std::string("expects an address and a name");
        WifiP2p::Instance().OnDeviceFound(a[0], Words(a.begin() + 1, a.end()));
        return std::string();
    });
    Add("WifiP2p.OnPeerConnected", [](const std::vector<std::string>& a) {
        if (a.size() != 1) return std::string("expects an address");
        WifiP2p::Instance().OnPeerConnected(a[0]);
        return std::string();
    });
    Add("WifiP2p.OnConnectedToHost", [](const std::vector<std::string>& a) {
        if (a.size() != 2) return std::string("expects the host's and this device's address");
        WifiP2p::Instance().OnConnectedToHost(a[0], a[1]);
        return std::string();
    });

    // Debug controls of the local Wi-Fi Direct stand-in: the user switching Wi-Fi, and a
    // failure of the next call of an action ("connect 2": Wi-Fi Direct busy).
    Add("WifiP2p.SetWifiEnabled", [](const std::vector<std::string>& a) {
        if (a.size() != 1 || (a[0] != "on" && a[0] != "off")) return std::string("expects on or off");
        platform::LocalWifiP2p::SetWifiEnabled(a[0] == "on");
        return std::string();
    });
    Add("WifiP2p.InjectFailure", [](const std::vector<std::string>& a) {
        int reason = 0;
        if (a.size() != 2 || !ParseInt(a[1], reason)) return std::string("expects an action and a reason");
        platform::LocalWifiP2p::InjectFailure(a[0], reason);
        return std::string();
    });
}

}  // namespace quenlit
