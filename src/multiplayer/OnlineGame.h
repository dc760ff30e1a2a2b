// Online play through the games service: signs the player in and out (silently at start
// when they were signed in last time), starts a quick game or a game with invited friends,
// takes, accepts and declines invitations, follows the room's life and carries the match's
// message text both ways. It is the listener of every room it asks for. Messages go
// peer-to-peer on the service's reliable delivery: nothing is relayed or confirmed by our
// layer. Text that arrives for a room we are no longer in, or from someone who is not in
// ours, is refused with an error before the match sees it. Each step of its life is noted
// as an `online` event. One per World, made on first use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gamesservice/GamesService.h"

namespace quenlit {

class OnlineGame final : public platform::RoomListener {
public:
    // Preference: 1 when the player was signed in last time.
    static constexpr const char* GOOGLE_PLUS_AUTO_SIGN_IN = "google_plus_auto_sign_in";

    static OnlineGame& Instance();

    bool Authenticated() const;
    bool Authenticating() const { return mAuthenticating; }
    bool authOnStart() const { return mAuthOnStart; }
    const std::string& invitationId() const { return mInvitationId; }
    bool waitingRoomUIShowed() const { return mWaitingRoomUIShowed; }
    bool isQuickGame() const { return mIsQuickGame; }

    void Authenticate(bool silent);
    void SignOut();
    void QuickGame(unsigned variant);
    void InviteFriends();
    void ShowInvitations();
    void AcceptInvitation();
    void DeclineInvitation();
    // Opens one of the service's own screens (achievements, leaderboards) when signed in;
    // false when not, and nothing opens.
    bool ShowServiceScreen(void (platform::GamesService::*open)());

    void SendMessageToAll(bool reliable, const std::vector<std::uint8_t>& message);
    void SendMessage(bool reliable, const std::string& participantId, const std::vector<std::uint8_t>& message);
    // One send per id, in order.
    void SendMessage(bool reliable, const std::vector<std::string>& participantIds, const std::vector<std::uint8_t>& message);

    // This device in the room; the empty string (reported) when the service has none.
    std::string GetMyId();
    std::string GetMyName();
    std::vector<platform::ServiceParticipant> GetParticipants() const;
    void LeaveRoom();
    void Clear();

    // --- what the room tells us ---
    void OnInvitationReceived(const platform::ServiceInvitation& invitation, bool shouldAutoAccept);
    void OnRoomSetupProgress(float percent) override;
    void OnRoomConnected(bool success) override;
    void OnLeftRoom() override;
    void OnParticipantLeft(const platform::ServiceParticipant& participant) override;
    void OnPeersConnected(const std::vector<std::string>& participantIds) override;
    void OnPeersDisconnected(const std::vector<std::string>& participantIds) override;
    void OnRealTimeMessageReceived(bool reliable, const std::string& senderId, const std::vector<std::uint8_t>& data) override;

private:
    // The first use: the silent sign-in when the player was signed in last time.
    void Start();
    void ListenForInvitations();
    void OnAuthenticated(bool silent, const platform::ServiceResult& result);
    // The service signed us out by itself (lost connection, signed in elsewhere).
    void OnServiceSignIn(bool signedIn);
    // A new room is asked for: its waiting room has not been shown yet.
    void BeginRoom();
    // Whether text from `senderId` may reach the match now; reports why not.
    bool MayReceiveFrom(const std::string& senderId) const;
    void HandleReceived(const std::string& senderId, const std::vector<std::uint8_t>& data);

    bool mStarted = false;
    bool mAuthOnStart = false;
    bool mAuthenticating = false;
    bool mSigningOut = false;  // our own sign-out, told apart from the service's
    std::string mInvitationId;
    bool mWaitingRoomUIShowed = false;
    bool mIsQuickGame = false;
};

}  // namespace quenlit
