// The games service as the game sees it: sign-in, real-time rooms with quick matches and
// invitations, achievements and leaderboards, and the service's own screens. Every call
// is made on the main thread and returns at once; each result and every notification
// arrives later on the main thread of the same World, one at a time, never after the
// service is closed. A failure is a result with `ok` false and a short code, never an
// exception. One instance per World; the game reaches it through Instance().
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quenlit::platform {

struct ServiceParticipant {
    std::string id;           // unique within its room
    std::string displayName;
    bool connected = true;
};

struct ServiceInvitation {
    std::string id;
    std::string inviterName;
    unsigned variant = 0;
};

struct ServiceAchievement {
    std::string id;
    std::string name;
    std::string description;
    bool incremental = false;
    int currentSteps = 0;
    int totalSteps = 0;
    bool unlocked = false;
};

struct ServiceScore {
    std::int64_t rank = 0;
    std::string playerName;
    std::int64_t value = 0;
    bool own = false;  // the signed-in player's entry
};

struct ServiceLeaderboard {
    std::string id;
    std::string name;
};

// How a request ended: `error` is the service's code ("wrong-password") or one of ours
// ("service-unavailable", "not-signed-in", "cancelled"); `why` is for people.
struct ServiceResult {
    bool ok = true;
    std::string error;
    std::string why;
    static ServiceResult Failure(std::string error, std::string why = {}) { return {false, std::move(error), std::move(why)}; }
};

// What a room tells the player who asked for it. Handlers run on the main thread.
class RoomListener {
public:
    virtual ~RoomListener() = default;
    virtual void OnRoomSetupProgress(float percent) = 0;
    virtual void OnRoomConnected(bool success) = 0;
    virtual void OnLeftRoom() = 0;
    virtual void OnParticipantLeft(const ServiceParticipant& participant) = 0;
    virtual void OnPeersConnected(const std::vector<std::string>& participantIds) = 0;
    virtual void OnPeersDisconnected(const std::vector<std::string>& participantIds) = 0;
    virtual void OnRealTimeMessageReceived(bool reliable, const std::string& senderId, const std::vector<std::uint8_t>& data) = 0;
};

class GamesService {
public:
    enum class ScoresStatus { Success, SuccessStale, Failure };
    enum class LeaderboardStart { Top, PlayerCentered };
    enum class LeaderboardCollection { Public, Friends };
    enum class LeaderboardSpan { AllTime };

    using Done = std::function<void(const ServiceResult&)>;
    using InvitationHandler = std::function<void(const ServiceInvitation& invitation, bool shouldAutoAccept)>;
    using SignInHandler = std::function<void(bool signedIn)>;

    virtual ~GamesService() = default;

    // The current World's service, or nullptr when its scene has none.
    static GamesService* Instance();

    // --- sign-in ---
    virtual bool IsSignedIn() const = 0;
    // Silent: with the session kept from an earlier start, no screen. Interactive: the
    // sign-in screen opens and `done` hears how it ended (closing it is "cancelled").
    virtual void Authenticate(bool silent, Done done) = 0;
    virtual void SignOut() = 0;
    // Each handler added is told whenever the player becomes signed in or out, including
    // a lost connection, in the order they were added.
    virtual void AddSignInHandler(SignInHandler handler) = 0;
    // Invitations that arrive while signed in.
    virtual void SetInvitationHandler(InvitationHandler handler) = 0;

    // --- rooms, one at a time; `listener` hears the room until its OnLeftRoom ---
    virtual void CreateQuickGame(int minOpponents, int maxOpponents, unsigned variant, RoomListener* listener) = 0;
    // The invitation screen: the player picks a friend, then the room is created with them.
    // Closed without a pick, `listener` hears OnLeftRoom (no room came of it).
    virtual void ShowInvitePlayers(int minOpponents, int maxOpponents, unsigned variant, RoomListener* listener) = 0;
    // The inbox screen: the invitation the player accepts joins its room; closed without
    // one, OnLeftRoom as above.
    virtual void ShowInvitationInbox(RoomListener* listener) = 0;
    virtual void AcceptInvitation(const std::string& invitationId, RoomListener* listener) = 0;
    virtual void DeclineInvitation(const std::string& invitationId) = 0;
    // Who has joined so far, with a way to cancel (which leaves the room).
    virtual void ShowWaitingRoom() = 0;
    virtual void LeaveRoom() = 0;
    // A room asked for, gathering or connected: leaving it brings the listener's OnLeftRoom.
    virtual bool IsInRoom() const = 0;
    virtual bool IsRoomConnected() const = 0;
    virtual std::optional<ServiceParticipant> GetSelf() const = 0;
    virtual std::vector<ServiceParticipant> GetConnectedParticipants() const = 0;
    // Reliable: in order and exactly once while the connection lives. Unreliable: may be lost.
    virtual void SendMessageToAll(bool reliable, const std::vector<std::uint8_t>& data) = 0;
    virtual void SendMessage(bool reliable, const std::string& participantId, const std::vector<std::uint8_t>& data) = 0;

    // --- achievements ---
    virtual void IncrementAchievement(const std::string& id, int steps, Done done) = 0;
    // 100 percent unlocks.
    virtual void ReportAchievementProgress(const std::string& id, double percent, Done done) = 0;
    virtual void LoadAchievements(std::function<void(const ServiceResult&, const std::vector<ServiceAchievement>&)> done) = 0;
    virtual void ShowAchievements() = 0;

    // --- leaderboards ---
    virtual void SubmitScore(const std::string& leaderboardId, std::int64_t score, Done done) = 0;
    virtual void LoadScores(const std::string& leaderboardId, LeaderboardStart start, int rows, LeaderboardCollection collection,
                            LeaderboardSpan span, std::function<void(ScoresStatus, const std::vector<ServiceScore>&)> done) = 0;
    virtual void ShowLeaderboards() = 0;

    // The back key, asked before the game's own rules: closes the service's screen that
    // is open and answers true, or answers false when none is.
    virtual bool OnBackKey() = 0;
};

}  // namespace quenlit::platform
