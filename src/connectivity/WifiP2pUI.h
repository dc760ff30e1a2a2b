// The screen through which devices form a Wi-Fi Direct group before a match: one creates
// the group and hosts, the others search, connect and wait for the start. Built like the
// Bluetooth screen (counted lists, progress marks, every list change one frame later),
// plus an information panel (Wi-Fi switching), a host dialog that goes from creating to
// waiting, a problem panel offering a Wi-Fi restart, and entries relabelled from an
// address to a name when the peer's hello arrives.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "connectivity/DeviceLists.h"
#include "engine/Behaviour.h"
#include "engine/GameObject.h"

namespace quenlit {

class WifiP2pUI : public engine::Behaviour {
public:
    static WifiP2pUI* Instance();
    void Awake() override;
    void OnDestroy() override;

    // Scene fields.
    engine::GameObject* panel = nullptr;
    engine::Prefab buttonTemplate;  // child 0 a text (the name), child 1 a progress mark (off)
    engine::Prefab textTemplate;    // a text showing a name

    // Controls.
    void StartHost();
    void ShowDiscoveryPanel();
    void Scan();
    void HostStartGame();
    void CancelWifiEnabling();
    void RestartWifi();
    void HideProblemPanel();
    void OnFoundDeviceClick(int index);

    // For the bridge, the back button, message handling and the match.
    void Show();
    void CancelScan();
    void CancelHost();
    void CancelClient();
    // The back key while this screen is open; false when it is not.
    bool Back();
    void ShowInfoPanel(const std::string& text);
    void HideInfoPanel();
    void SetDiscoveryTitle(const std::string& text);
    void EnableScanButton();
    void AddFoundDevice(const std::string& name);
    void HostSetCreatingGroup();
    void HostSetWaitingForPlayers();
    void HostAddConnectedDevice(const std::string& name);
    void HostRemoveConnectedDevice(const std::string& name);
    void ClientAddConnectedDevice(const std::string& name);
    void ClientRemoveConnectedDevice(const std::string& name);
    void RenameParticipant(const std::string& address, const std::string& name);
    void HideScanPanel();
    void HideHostPanel();
    void ShowClientPanel();
    void HideClientPanel();
    void OnDeviceConnectFailed();
    void ShowProblemPanel();

    bool isScanPanelActive() const;
    bool isHostPanelActive() const;
    bool isClientPanelActive() const;
    bool isInfoPanelActive() const;
    bool isProblemPanelActive() const;

    // Host dialog texts, discovery titles and information texts.
    static constexpr const char* CREATING_GROUP = "Creating group...";
    static constexpr const char* WAITING_FOR_PLAYERS = DeviceLists::WAITING_FOR_PLAYERS;
    static constexpr const char* WIFI_DEVICES = "Wi-Fi devices";
    static constexpr const char* WIFI_DISABLING = "Wi-Fi is disabling...";

    // The progress mark of the entry tapped last, while a connection to it is pending.
    engine::GameObject* lastDeviceButtonClicked() const { return mLastDeviceButtonClicked; }

private:
    void SetPanelActive(const char* name, bool active);
    void ResetHostPanel();
    void ResetClientPanel();
    void ResetScanPanel();
    void DisableScanButton();
    void SetScanButtonInteractable(bool interactable);
    void AddFoundEntry(const std::string& name);
    void SetHostDialog(const char* title, bool creating);
    // Runs `step` one frame from now; steps asked for in one frame run in that order.
    void Defer(std::function<void()> step);

    engine::GameObject* Child(const char* path) const;
    engine::GameObject* HostColumn() const;
    engine::GameObject* ScanColumn() const;
    engine::GameObject* HostList() const;
    engine::GameObject* ClientList() const;
    engine::GameObject* FoundList() const;
    engine::GameObject* StartGameButton() const;
    engine::GameObject* ScanButton() const;

    // Forgotten when its entry goes, when the attempt fails or is cancelled.
    engine::GameObject* mLastDeviceButtonClicked = nullptr;
    // The full names behind the connected lists' entries, in entry order (the entries
    // show them shortened).
    std::vector<std::string> mHostConnectedNames;
    std::vector<std::string> mClientConnectedNames;
};

}  // namespace quenlit
