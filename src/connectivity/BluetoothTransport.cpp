/*
 * Passes the message layer's sends to the current World's Bluetooth bridge, using participant ids
 * as device addresses, and treats a silent peer just like one whose link the plugin reports as
 * lost.
 */
#include "connectivity/BluetoothTransport.h"

#include "connectivity/Bluetooth.h"

namespace quenlit {

void BluetoothTransport::SendToAll(const std::string& text) { Bluetooth::Instance().SendMessageToAll(text); }

void BluetoothTransport::SendTo(const std::string& participantId, const std::string& text) {
    Bluetooth::Instance().SendMessage(participantId, text);
}

void BluetoothTransport::SendTo(const std::vector<std::string>& participantIds, const std::string& text) {
    Bluetooth::Instance().SendMessage(participantIds, text);
}

void BluetoothTransport::OnPeerSilent(const std::string& participantId) { Bluetooth::Instance().OnDeviceDisconnected(participantId); }

}  // namespace quenlit
