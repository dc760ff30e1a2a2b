#include "connectivity/WifiP2p.h"

#include "engine/World.h"

namespace quenlit {

WifiP2p& WifiP2p::Instance() { return engine::World::Current().Local<WifiP2p>(); }
platform::JavaValue WifiP2p::Callback::Call(const std::string&, const std::vector<platform::JavaValue>&) { return {}; }
platform::JavaValue WifiP2p::CallPlugin(const std::string&, const std::vector<platform::JavaValue>&) { return {}; }
int WifiP2p::Port() { return PORT; }
void WifiP2p::Initialize() {}
void WifiP2p::EnableWifi() {}
void WifiP2p::DiscoverDevices() {}
void WifiP2p::CancelDiscovery() {}
bool WifiP2p::DeviceAlreadyAdded(const std::string&) const { return false; }
std::string WifiP2p::GetFoundDeviceAddress(int) const { return {}; }
void WifiP2p::Connect(const std::string&) {}
void WifiP2p::CreateGroup() {}
void WifiP2p::RemoveGroup() {}
void WifiP2p::StartHost() {}
void WifiP2p::StopAcceptingNewConnetionsOnHost() {}
void WifiP2p::HostRemoveConnection(const std::string&) {}
void WifiP2p::StartClient(const std::string&) {}
void WifiP2p::Disconnect() {}
void WifiP2p::CancelConnect() {}
void WifiP2p::SendMessageToAll(const std::string&) {}
void WifiP2p::SendMessage(const std::string&, const std::string&) {}
void WifiP2p::SendMessage(const std::vector<std::string>&, const std::string&) {}
void WifiP2p::RestartWifi() {}
void WifiP2p::OnPeerDisconnected(const std::string&) {}
void WifiP2p::OnPauseStatusChanged(bool) {}
void WifiP2p::LeaveMatch() {}
void WifiP2p::Clear() {}
void WifiP2p::ClearAll() {}
void WifiP2p::OnInitialized(int) {}
void WifiP2p::OnInitialized(int, bool) {}
void WifiP2p::OnWifiStateChanged(int, int) {}
void WifiP2p::OnStateChanged(int) {}
void WifiP2p::OnPeersChanged() {}
void WifiP2p::OnThisDeviceChanged(int, const std::string&, const std::string&, bool) {}
void WifiP2p::OnDiscoveryChanged(int) {}
void WifiP2p::OnDeviceFound(const std::string&, const std::string&) {}
void WifiP2p::OnGroupFormed(bool, const std::string&) {}
void WifiP2p::OnPeerConnected(const std::string&) {}
void WifiP2p::OnConnectedToHost(const std::string&, const std::string&) {}
void WifiP2p::OnMessageReceived(const std::string&, const std::string&) {}
void WifiP2p::OnConnectFailed(const std::string&) {}
void WifiP2p::OnFailure(const std::string&, int) {}
void WifiP2p::OnError(const std::string&, const std::string&, const std::string&) {}
void WifiP2p::CountProblem() {}

}  // namespace quenlit
