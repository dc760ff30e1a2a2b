#include "connectivity/BluetoothUI.h"

#include "engine/World.h"

namespace quenlit {

BluetoothUI* BluetoothUI::Instance() { return engine::World::Current().Instance<BluetoothUI>(); }
void BluetoothUI::Awake() { world().RegisterInstance(this); }
void BluetoothUI::OnDestroy() { world().UnregisterInstance(this); }
void BluetoothUI::OnEnable() {}
void BluetoothUI::OnDisable() {}
std::string BluetoothUI::PairedTitle(int) { return {}; }
std::string BluetoothUI::FoundTitle(int) { return {}; }
std::string BluetoothUI::ConnectedTitle(int) { return {}; }
void BluetoothUI::StartHost() {}
void BluetoothUI::ShowDiscoveryPanel() {}
void BluetoothUI::RequestDiscoverable() {}
void BluetoothUI::Scan() {}
void BluetoothUI::HostStartGame() {}
void BluetoothUI::OnPairedDeviceClick(int) {}
void BluetoothUI::OnFoundDeviceClick(int) {}
void BluetoothUI::Show() {}
void BluetoothUI::CancelScan() {}
void BluetoothUI::CancelHost() {}
void BluetoothUI::CancelClient() {}
void BluetoothUI::SetDiscoveryTitle(const std::string&) {}
void BluetoothUI::EnableScanButton() {}
void BluetoothUI::AddPairedDevice(const std::string&) {}
void BluetoothUI::AddFoundDevice(const std::string&) {}
void BluetoothUI::HostAddConnectedDevice(const std::string&) {}
void BluetoothUI::HostRemoveConnectedDevice(const std::string&) {}
void BluetoothUI::ClientAddConnectedDevice(const std::string&) {}
void BluetoothUI::ClientRemoveConnectedDevice(const std::string&) {}
void BluetoothUI::ShowHostPanel() {}
void BluetoothUI::HideHostPanel() {}
void BluetoothUI::HideScanPanel() {}
void BluetoothUI::ShowClientPanel() {}
void BluetoothUI::HideClientPanel() {}
void BluetoothUI::ShowDiscoverablePanel() {}
void BluetoothUI::HideDiscoverablePanel() {}
void BluetoothUI::ShowHostDiscoverableInfo() {}
void BluetoothUI::HideHostDiscoverableInfo() {}
void BluetoothUI::OnDeviceConnectFailed() {}
bool BluetoothUI::isDiscoverablePanelActive() const { return false; }
bool BluetoothUI::isScanPanelActive() const { return false; }
bool BluetoothUI::isHostPanelActive() const { return false; }
bool BluetoothUI::isClientPanelActive() const { return false; }
void BluetoothUI::ShowScanPanel() {}
void BluetoothUI::DisableScanButton() {}
void BluetoothUI::HandleScreenOrientationChanged() {}
void BluetoothUI::SetHostScrollHeight() {}

}  // namespace quenlit
