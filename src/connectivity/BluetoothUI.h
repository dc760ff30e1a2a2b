// The screen through which devices get connected over Bluetooth before a match: one
// hosts, the others find the host among paired and newly found devices and join. It shows
// the lists (paired, found, connected to the host, in the joined match) with counted
// titles, progress marks and hints, and hands over to the match when the host starts it.
// Every list change takes effect one frame after it is asked for.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/GameObject.h"

namespace quenlit {

class BluetoothUI : public engine::Behaviour {
public:
    static BluetoothUI* Instance();
    void Awake() override;
    void OnDestroy() override;
    void OnEnable() override;
    void OnDisable() override;

    // Scene fields.
    engine::GameObject* panel = nullptr;
    engine::Prefab buttonTemplate;  // child 0 a text (the name), child 1 a progress mark (off)
    engine::Prefab textTemplate;    // a text showing a name

    static std::string PairedTitle(int n);
    static std::string FoundTitle(int n);
    static std::string ConnectedTitle(int n);
    // A device name as a list shows it: one line of plain characters, long ones cut
    // with an ellipsis (names come from other devices).
    static std::string DisplayName(const std::string& name);
    static constexpr std::size_t MAX_SHOWN_NAME = 32;  // characters
    static constexpr float HOST_LIST_HEIGHT_PORTRAIT = 750;
    static constexpr float HOST_LIST_HEIGHT_LANDSCAPE = 575;

    // Controls.
    void StartHost();
    void ShowDiscoveryPanel();
    void RequestDiscoverable();
    void Scan();
    void HostStartGame();
    void OnPairedDeviceClick(int index);
    void OnFoundDeviceClick(int index);

    // For the bridge, the back button and message handling.
    void Show();
    void CancelScan();
    void CancelHost();
    void CancelClient();
    // The back key while this screen is open; false when it is not.
    bool Back();
    void SetDiscoveryTitle(const std::string& text);
    void EnableScanButton();
    void AddPairedDevice(const std::string& name);
    void AddFoundDevice(const std::string& name);
    void HostAddConnectedDevice(const std::string& name);
    void HostRemoveConnectedDevice(const std::string& name);
    void ClientAddConnectedDevice(const std::string& name);
    void ClientRemoveConnectedDevice(const std::string& name);
    void ShowHostPanel();
    void HideHostPanel();
    void HideScanPanel();
    void ShowClientPanel();
    void HideClientPanel();
    void ShowDiscoverablePanel();
    void HideDiscoverablePanel();
    void ShowHostDiscoverableInfo();
    void HideHostDiscoverableInfo();
    void OnDeviceConnectFailed();

    bool isDiscoverablePanelActive() const;
    bool isScanPanelActive() const;
    bool isHostPanelActive() const;
    bool isClientPanelActive() const;

    // The progress mark of the entry tapped last, while that entry is still listed.
    engine::GameObject* lastDeviceButtonClicked() const;

private:
    enum class DeviceList { Paired, Found };

    void ShowScanPanel();
    void ResetScanPanel();
    void DisableScanButton();
    void HandleScreenOrientationChanged();
    void SetHostScrollHeight();
    void ResetHostPanel();
    void ResetClientPanel();
    void OnDeviceClick(DeviceList which, int index);
    void AddDeviceEntry(DeviceList which, const std::string& name);
    void ClearEntries(engine::GameObject* list);
    void SetTitle(engine::GameObject* list, const std::string& title);
    void SetPanelActive(const char* name, bool active);

    // Runs `step` one frame from now; steps asked for in one frame run in that order.
    void Defer(std::function<void()> step);
    engine::Co AfterOneFrame(std::function<void()> step);

    engine::GameObject* Child(const char* path) const;
    engine::GameObject* PairedList() const;
    engine::GameObject* FoundList() const;
    engine::GameObject* HostList() const;
    engine::GameObject* ClientList() const;
    engine::GameObject* HostScrollView() const;
    engine::GameObject* StartGameButton() const;

    // Compared with the entries' marks, never read through: an entry removed since then
    // is simply not found.
    engine::GameObject* mLastDeviceButtonClicked = nullptr;
    // The full names behind the connected lists' entries, in entry order (the entries
    // show them shortened).
    std::vector<std::string> mHostConnectedNames;
    std::vector<std::string> mClientConnectedNames;
};

}  // namespace quenlit
