// The screen through which devices get connected over Bluetooth before a match: one
// hosts, the others find the host among paired and newly found devices and join. It shows
// the lists (paired, found, connected to the host, in the joined match) with counted
// titles, progress marks and hints, and hands over to the match when the host starts it.
// Every list change takes effect one frame after it is asked for.
#pragma once

#include <string>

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

private:
    void ShowScanPanel();
    void DisableScanButton();
    void HandleScreenOrientationChanged();
    void SetHostScrollHeight();

    engine::GameObject* mLastDeviceButtonClicked = nullptr;
};

}  // namespace quenlit
