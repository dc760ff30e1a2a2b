// The record and lifecycle of one networked match: the technology that carries it, this
// device's architecture, role and match state, its own participant and the others (names,
// player numbers, colours, message counters, readiness). It starts the match setup and
// the match, resolves player-number and colour conflicts, asks for rematches, shows the
// connection-problem dialog and the host connection info panel, and is the one way out
// of a match (LeaveMatch).
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/GameObject.h"
#include "multiplayer/MessageTransport.h"
#include "multiplayer/MultiplayerParticipant.h"

namespace quenlit {

class Multiplayer : public engine::Behaviour {
public:
    enum class State { StandBy = 0, Connected = 1, MatchSetup = 2, LeavingMatch = 3 };
    enum class Technology { Online = 0, Bluetooth = 1, Wifi = 2 };
    enum class CommunicationArchitecture { ClientServer = 0, PeerToPeer = 1 };
    enum class CommunicationRole { Client = 0, Server = 1, None = 2 };

    // The placeholder a phone reports instead of its own address.
    static constexpr const char* HIDDEN_ADDRESS = "02:00:00:00:00:00";
    // Names come from peers and may be of any length; screens show at most this many
    // characters of one (the record keeps the whole name).
    static constexpr std::size_t MAX_SHOWN_NAME_LENGTH = 32;
    // A name as screens show it: malformed bytes dropped, cut to MAX_SHOWN_NAME_LENGTH.
    static std::string ShownName(const std::string& name);
    // A peer's name is kept to at most this many characters.
    static constexpr std::size_t MAX_NAME_LENGTH = 64;
    // A peer's name as its record keeps it: malformed bytes dropped, control characters
    // as spaces, cut to MAX_NAME_LENGTH.
    static std::string PeerName(const std::string& name);

    static Multiplayer* Instance();
    void Awake() override;
    void OnDestroy() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    // Scene fields: the dialog's first child holds "Text"; the info panel's first child
    // holds "Participants", one row per participant made from the template (a text with
    // "Spinner" and "Image" children).
    engine::GameObject* connectionProblemPanel = nullptr;
    engine::GameObject* hostConnectionInfoPanel = nullptr;
    engine::Prefab participantInfoTemplate;

    Technology technology = Technology::Online;
    CommunicationArchitecture communicationArchitecture = CommunicationArchitecture::ClientServer;
    CommunicationRole communicationRole = CommunicationRole::None;
    State state = State::StandBy;
    bool myIdChecked = false;

    // The transport that carries this match's messages: the one set for its technology,
    // or nullptr when none is. The scene sets one per technology; tests may put their own.
    MessageTransport* transport() const;
    void SetTransport(Technology t, std::unique_ptr<MessageTransport> transport);

    // This device's participant; reports "myParticipant-null" and gives nullptr when none.
    MultiplayerParticipant* myParticipant();
    // The same without the report, for code that only asks whether there is one.
    MultiplayerParticipant* myParticipantOrNull() { return mMyParticipant.get(); }
    // Replaces this device's participant (match setup; tests).
    void SetMyParticipant(const MultiplayerParticipant& p);
    // The host's id: mine as server, otherwise the first participant's; empty when unknown
    // (reported).
    std::string hostId();
    const std::vector<MultiplayerParticipant>& participants() const { return mParticipants; }
    std::vector<MultiplayerParticipant>& participants() { return mParticipants; }
    int connectedParticipantsCount() const { return mConnectedParticipantsCount; }
    bool allParticipantsReadyToPlay();
    bool isConnectionProblemDialogActive() const;
    bool isHostConnectionInfoPanelActive() const;

    void StartMatchSetup();
    void CreateMyParticipant(const std::string& id, const std::string& name);
    void StartMatch();
    void SetMyParticipantReadyToPlay();
    void SetMyParticipantName(const std::string& name);
    void SetMyParticipantSelectedId(int id);
    void SetMyParticipantColor(int colorIndex, bool informOthers);
    static int GetDefaultColorIndex(int player);
    void InformAboutMyParticipantName();
    void InformAboutMyParticipantColor();
    void SetParticipantSelectedPlayer(const std::string& participantId, int selectedPlayerId);
    void ParticipantSelectedPlayerConflict(const std::string& participantId, int selectedPlayerId);
    void SetParticipantName(const std::string& participantId, const std::string& name);
    void SetParticipantColorIndex(const std::string& participantId, int selectedPlayerId, int index);
    void ParticipantColorConflict(const std::string& participantId);
    void RematchRequest();
    void OnParticipantConnected(const std::string& participantId, const std::string& name, int lastMessageId = 0);
    void OnParticipantReady(const std::string& participantId);
    void OnParticipantDisconnected(const std::string& participantId);
    // The participant with that id, or mine when the id is mine, or nullptr.
    MultiplayerParticipant* GetParticipant(const std::string& participantId);

    void ShowConnectionProblemDialog(const std::string& text);
    void HideConnectionProblemDialog();
    void ShowHostConnectionInfoPanel();
    void SetHostConnectionInfoPanelParticipantConnected(const MultiplayerParticipant& participant);
    void HideHostConnectionInfoPanel();
    void InformAfterNewConnect(const std::string& participantId);

    void LeaveMatch();
    void Clear();

    // Notes a `participant` event in the log for that record (every change goes through here).
    void LogParticipant(const MultiplayerParticipant& p) const;

private:
    // False when too few participants are left and the match was left.
    bool CheckMinParticipantsCount();
    void DisableParticipantsColors();
    // One of the other participants (never mine), or nullptr.
    MultiplayerParticipant* FindOther(const std::string& participantId);
    engine::GameObject* HostParticipantsRoot() const;
    std::string HostConnectionInfoText() const;
    void LogParticipant(const MultiplayerParticipant& p, const char* status) const;

    std::array<std::unique_ptr<MessageTransport>, 3> mTransports;
    std::unique_ptr<MultiplayerParticipant> mMyParticipant;
    std::vector<MultiplayerParticipant> mParticipants;
    int mConnectedParticipantsCount = 0;
};

}  // namespace quenlit
