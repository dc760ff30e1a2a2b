// The games service over its WebSocket protocol: the GamesService the game calls, plus the
// finer calls the service's own screens make (accounts, friends, the inbox). It lives on
// the scene's managers object; every frame it takes what the connection's I/O thread
// received and hands results and notifications on one at a time, in order, on the main
// thread. It connects when first asked for something and again after the connection is
// lost (every request in flight then fails with "service-unavailable" and a room ends).
// The session token for a silent sign-in is kept in a file of its own beside the
// preferences (owner-only), never logged. Each answer and notification is logged as a
// "service" event with its op or note, ok and error, and nothing secret.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/Behaviour.h"
#include "platform/gamesservice/GamesService.h"
#include "platform/gamesservice/ServiceUrl.h"

namespace quenlit::platform {

class ServiceConnection;
class ServiceScreen;

class GamesServiceClient : public engine::Behaviour, public GamesService {
public:
    using Json = nlohmann::json;
    // A reply's fields (empty on failure).
    using Reply = std::function<void(const ServiceResult&, const Json& body)>;

    GamesServiceClient();
    ~GamesServiceClient() override;

    static GamesServiceClient* Instance();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    // Stops the connection: no result or notification arrives after this.
    void Close();
    bool closed() const { return mClosed; }

    // Where the session token lives; empty keeps it in memory (no preferences file).
    void SetTokenPath(std::string path) { mTokenPath = std::move(path); }
    const std::string& tokenPath() const { return mTokenPath; }
    // The token file that goes with a preferences file.
    static std::string TokenPathFor(const std::string& prefsPath);
    // Where the service listens (a ws:// address); the game passes its setting in. A bad
    // one fails each request with "bad-service-url".
    void SetServiceUrl(std::string url) { mServiceUrl = std::move(url); }

    // --- GamesService ---
    bool IsSignedIn() const override { return mSignedIn; }
    void Authenticate(bool silent, Done done) override;
    void SignOut() override;
    void AddSignInHandler(SignInHandler handler) override { mSignInHandlers.push_back(std::move(handler)); }
    void SetInvitationHandler(InvitationHandler handler) override { mInvitationHandler = std::move(handler); }
    void CreateQuickGame(int minOpponents, int maxOpponents, unsigned variant, RoomListener* listener) override;
    void ShowInvitePlayers(int minOpponents, int maxOpponents, unsigned variant, RoomListener* listener) override;
    void ShowInvitationInbox(RoomListener* listener) override;
    void AcceptInvitation(const std::string& invitationId, RoomListener* listener) override;
    void DeclineInvitation(const std::string& invitationId) override;
    void ShowWaitingRoom() override;
    void LeaveRoom() override;
    bool IsInRoom() const override { return mRoom.has_value(); }
    bool IsRoomConnected() const override { return mRoom && mRoom->connected; }
    std::optional<ServiceParticipant> GetSelf() const override;
    std::vector<ServiceParticipant> GetConnectedParticipants() const override;
    void SendMessageToAll(bool reliable, const std::vector<std::uint8_t>& data) override;
    void SendMessage(bool reliable, const std::string& participantId, const std::vector<std::uint8_t>& data) override;
    void IncrementAchievement(const std::string& id, int steps, Done done) override;
    void ReportAchievementProgress(const std::string& id, double percent, Done done) override;
    void LoadAchievements(std::function<void(const ServiceResult&, const std::vector<ServiceAchievement>&)> done) override;
    void ShowAchievements() override;
    void SubmitScore(const std::string& leaderboardId, std::int64_t score, Done done) override;
    void LoadScores(const std::string& leaderboardId, LeaderboardStart start, int rows, LeaderboardCollection collection, LeaderboardSpan span,
                    std::function<void(ScoresStatus, const std::vector<ServiceScore>&)> done) override;
    void ShowLeaderboards() override;
    bool OnBackKey() override;

    // --- the screens' calls ---
    void CreateAccount(const std::string& name, const std::string& password, Done done);
    void SignInWithPassword(const std::string& name, const std::string& password, Done done);
    // The sign-in screen closed without signing in.
    void SignInCancelled();
    void LoadFriends(std::function<void(const ServiceResult&, const std::vector<std::string>&)> done);
    void AddFriend(const std::string& name, Done done);
    // Creates the room the invitation screen was opened for, inviting `names`.
    void InviteToNewRoom(const std::vector<std::string>& names);
    void DeclineInvitation(const std::string& invitationId, Done done);
    void LoadInvitations(std::function<void(const ServiceResult&, const std::vector<ServiceInvitation>&)> done);
    // Accepts for the room the inbox was opened for.
    void AcceptFromInbox(const std::string& invitationId);
    // The invitation screen or the inbox closed without a room: the listener they were
    // opened for hears that none came of it (OnLeftRoom).
    void RoomScreenCancelled();
    void LoadLeaderboards(std::function<void(const ServiceResult&, const std::vector<ServiceLeaderboard>&)> done);
    // Everyone in the room so far (joined or not yet), for the waiting room.
    std::vector<ServiceParticipant> RoomParticipants() const;
    // Who was invited to the room and has not joined it yet.
    std::vector<std::string> RoomInvitees() const;
    bool InRoom() const { return mRoom.has_value(); }
    const std::string& playerName() const { return mPlayerName; }

    // Sends one request; `reply` runs when its answer (or a failure) arrives.
    void Request(const std::string& op, Json fields, Reply reply);

    // The service screen showing, if any (the back key closes it).
    ServiceScreen* OpenScreen() const;

private:
    struct Pending {
        std::string op;
        Reply reply;
    };
    struct Room {
        RoomListener* listener = nullptr;
        std::string id;
        std::string selfId;
        std::vector<ServiceParticipant> participants;  // including this player
        std::vector<std::string> invited;              // names, as the service confirmed them
        bool connected = false;
        std::uint64_t serial = 0;  // tells a late reply for an earlier room apart
    };

    // Runs `f` at the next Update (results must not arrive inside the call that asked).
    void Later(std::function<void()> f);
    void Handle(const std::string& text);
    void HandleNote(const Json& note);
    void HandleRoomNote(const std::string& note, const Json& body);
    void ConnectionLost(const std::string& why);
    void SignedIn(const Json& body);
    void PasswordSignIn(const char* op, const std::string& name, const std::string& password, Done done);
    std::optional<std::string> LoadToken() const;
    void ForgetToken();
    // Out of the room without telling its listener (signing out, taken over).
    void LeaveRoomAtOnce();
    void SetSignedIn(bool signedIn);
    void JoinRoom(const std::string& op, Json fields, RoomListener* listener);
    void Send(bool reliable, const std::vector<std::string>* to, const std::vector<std::uint8_t>& data);
    void ReadParticipants(const Json& body);
    void LogAnswer(const std::string& op, const ServiceResult& r);
    template <class T>
    T* FindScreen() const;

    std::unique_ptr<ServiceConnection> mConnection;
    std::uint64_t mAttempt = 0;  // of the connection in use; 0 when none
    bool mClosed = false;
    std::int64_t mNextId = 1;
    std::map<std::int64_t, Pending> mPending;
    std::vector<std::function<void()>> mLater;

    std::string mTokenPath;
    std::string mServiceUrl;
    std::string mMemoryToken;  // without a token file
    bool mSignedIn = false;
    bool mAuthenticating = false;
    std::string mPlayerName;
    Done mInteractiveDone;  // the interactive sign-in under way
    std::vector<SignInHandler> mSignInHandlers;
    InvitationHandler mInvitationHandler;

    std::optional<Room> mRoom;
    std::uint64_t mRoomSerial = 0;
    // What the invitation and inbox screens were opened for.
    unsigned mInviteVariant = 0;
    RoomListener* mScreenListener = nullptr;
};

}  // namespace quenlit::platform
