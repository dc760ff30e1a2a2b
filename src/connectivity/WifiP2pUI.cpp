#include "connectivity/WifiP2pUI.h"

#include "engine/World.h"

namespace quenlit {

WifiP2pUI* WifiP2pUI::Instance() { return engine::World::Current().Instance<WifiP2pUI>(); }
void WifiP2pUI::Awake() { world().RegisterInstance(this); }
void WifiP2pUI::OnDestroy() { world().UnregisterInstance(this); }
void WifiP2pUI::StartHost() {}
void WifiP2pUI::ShowDiscoveryPanel() {}
void WifiP2pUI::Scan() {}
void WifiP2pUI::HostStartGame() {}
void WifiP2pUI::CancelWifiEnabling() {}
void WifiP2pUI::RestartWifi() {}
void WifiP2pUI::HideProblemPanel() {}
void WifiP2pUI::OnFoundDeviceClick(int) {}
void WifiP2pUI::Show() {}
void WifiP2pUI::CancelScan() {}
void WifiP2pUI::CancelHost() {}
void WifiP2pUI::CancelClient() {}
void WifiP2pUI::ShowInfoPanel(const std::string&) {}
void WifiP2pUI::HideInfoPanel() {}
void WifiP2pUI::SetDiscoveryTitle(const std::string&) {}
void WifiP2pUI::EnableScanButton() {}
void WifiP2pUI::AddFoundDevice(const std::string&) {}
void WifiP2pUI::HostSetCreatingGroup() {}
void WifiP2pUI::HostSetWaitingForPlayers() {}
void WifiP2pUI::HostAddConnectedDevice(const std::string&) {}
void WifiP2pUI::HostRemoveConnectedDevice(const std::string&) {}
void WifiP2pUI::ClientAddConnectedDevice(const std::string&) {}
void WifiP2pUI::ClientRemoveConnectedDevice(const std::string&) {}
void WifiP2pUI::RenameParticipant(const std::string&, const std::string&) {}
void WifiP2pUI::HideScanPanel() {}
void WifiP2pUI::HideHostPanel() {}
void WifiP2pUI::ShowClientPanel() {}
void WifiP2pUI::HideClientPanel() {}
void WifiP2pUI::OnDeviceConnectFailed() {}
void WifiP2pUI::ShowProblemPanel() {}
bool WifiP2pUI::isScanPanelActive() const { return false; }
bool WifiP2pUI::isHostPanelActive() const { return false; }
bool WifiP2pUI::isClientPanelActive() const { return false; }
bool WifiP2pUI::isInfoPanelActive() const { return false; }
bool WifiP2pUI::isProblemPanelActive() const { return false; }

}  // namespace quenlit
