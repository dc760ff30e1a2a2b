#include "connectivity/Bluetooth.h"

#include "engine/World.h"

namespace quenlit {

Bluetooth& Bluetooth::Instance() { return engine::World::Current().Local<Bluetooth>(); }
platform::JavaValue Bluetooth::Callback::Call(const std::string&, const std::vector<platform::JavaValue>&) { return {}; }
void Bluetooth::Initialize() {}
void Bluetooth::RequestEnable() {}
void Bluetooth::RequestDiscoverable() {}
void Bluetooth::QueryPairedDevices() {}
void Bluetooth::DiscoverDevices() {}
void Bluetooth::CancelDiscovery() {}
std::string Bluetooth::GetPairedDeviceAddress(int) const { return {}; }
std::string Bluetooth::GetFoundDeviceAddress(int) const { return {}; }
void Bluetooth::StartHost() {}
void Bluetooth::StopAcceptingNewConnetionsOnHost() {}
void Bluetooth::CancelHost() {}
void Bluetooth::StartClient(const std::string&) {}
void Bluetooth::CancelClient() {}
void Bluetooth::SendMessageToAll(const std::string&) {}
void Bluetooth::SendMessage(const std::string&, const std::string&) {}
void Bluetooth::SendMessage(const std::vector<std::string>&, const std::string&) {}
bool Bluetooth::DoNeedLocationPermission() { return false; }
void Bluetooth::RequestLocationPermission() {}
void Bluetooth::OnDeviceDisconnected(const std::string&) {}
void Bluetooth::LeaveMatch() {}
void Bluetooth::Clear() {}
void Bluetooth::ClearAll() {}
void Bluetooth::OnStateChanged(int, int) {}
void Bluetooth::OnScanModeChanged(int, int) {}
void Bluetooth::OnDiscoveryStarted() {}
void Bluetooth::OnDiscoveryFinished() {}
void Bluetooth::OnDeviceFound(const std::string&, const std::string&) {}
void Bluetooth::OnQueryPairedDevice(const std::string&, const std::string&) {}
void Bluetooth::OnDeviceConnected(const std::string&, const std::string&) {}
void Bluetooth::OnConnectedToHost(const std::string&, const std::string&) {}
void Bluetooth::OnMessageReceived(const std::string&, const std::string&) {}
void Bluetooth::OnConnectFailed(const std::string&) {}
void Bluetooth::OnError(const std::string&, const std::string&, const std::string&) {}
platform::JavaValue Bluetooth::CallPlugin(const std::string&, const std::vector<platform::JavaValue>&) { return {}; }

}  // namespace quenlit
