// One WebSocket connection to the games service. It reads one request at a time, answers
// it (replies therefore come in request order), and writes everything through one queue:
// replies, notifications and relayed messages. All of its state lives on the one thread of
// its io_context; others reach it only through the posting calls below. A connection acts only for the
// account it signed in as and only in the room it is in.
#pragma once

#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Envelope.h"
#include "Room.h"

namespace quenlit::server {

class Service;

class Session : public std::enable_shared_from_this<Session> {
public:
    Session(Service& service, boost::beast::tcp_stream&& stream, std::string peer);
    ~Session();
    // Completes the WebSocket upgrade of this request and starts reading.
    void Start(boost::beast::http::request<boost::beast::http::string_body> request);

    // Thread-safe: each posts onto the session's thread.
    void Deliver(std::shared_ptr<const std::string> text);
    // From a room: dropped when this connection is no longer in that room.
    void RoomNote(std::shared_ptr<Room> room, std::shared_ptr<const std::string> text, bool reliable);
    void RoomProgress(std::shared_ptr<Room> room, nlohmann::json participants, std::shared_ptr<const std::string> text);
    void RoomConnected(std::shared_ptr<Room> room, Participant me, nlohmann::json participants, std::vector<std::string> peers);
    void RoomFailed(std::shared_ptr<Room> room, std::string reason);
    void PeerLeft(std::shared_ptr<Room> room, Participant gone);
    void SignedInElsewhere();
    void Close();

private:
    using Handler = void (Session::*)(const Envelope&);
    struct Op {
        Handler handler;
        bool needsSignIn;
    };
    struct RoomLink {
        std::shared_ptr<Room> room;
        Participant me;
        bool connected = false;
        nlohmann::json participants = nlohmann::json::array();
        std::vector<std::string> peers;
    };

    template <class Fn>
    void Post(Fn&& fn);
    void ReadNext();
    void OnRead(boost::beast::error_code ec, std::size_t bytes);
    // Answers the text frame in mIn.
    void Handle();
    // False when the connection is over its rate; RateLimited() then refuses (or hangs up).
    bool TakeRateToken();
    void RateLimited();
    // Every request ends in exactly one of these; both resume reading.
    void Answer(std::uint64_t id, nlohmann::json fields);
    void Refuse(std::uint64_t id, const std::string& code, const std::string& why, nlohmann::json extra = {});
    void Send(std::shared_ptr<const std::string> text, bool reliable);
    void SendNote(nlohmann::json note);
    void WriteNext();
    void OnClosed(const char* why);
    // Leaves the room (if any) and returns its id, or "" when there was none.
    std::string LeaveRoom();
    void Entered(std::uint64_t id, std::shared_ptr<Room> room, std::optional<Participant> who, nlohmann::json extra,
                 const char* failCode);
    void SignedIn(std::uint64_t id, std::int64_t account, std::string name, std::string token, std::string tokenKey, std::int64_t expires);
    void IssueToken(std::uint64_t id, std::int64_t account, std::string name);
    std::string ValidName(const std::string& name) const;
    // Reads name and password; false once it has refused the request.
    bool Credentials(const Envelope& e, std::string& name, std::string& password, bool creating);

    void OpEcho(const Envelope& e);
    void OpCreateAccount(const Envelope& e);
    void OpSignIn(const Envelope& e);
    void OpSignInToken(const Envelope& e);
    void OpSignOut(const Envelope& e);
    void OpFriendsAdd(const Envelope& e);
    void OpFriendsRemove(const Envelope& e);
    void OpFriendsList(const Envelope& e);
    void OpRoomQuick(const Envelope& e);
    void OpRoomCreate(const Envelope& e);
    void OpInvitationsList(const Envelope& e);
    void OpInvitationAccept(const Envelope& e);
    void OpInvitationDecline(const Envelope& e);
    void OpRoomGet(const Envelope& e);
    void OpRoomLeave(const Envelope& e);
    void OpRoomSend(const Envelope& e);
    void OpAchievementsList(const Envelope& e);
    void OpAchievementIncrement(const Envelope& e);
    void OpAchievementProgress(const Envelope& e);
    void ChangeAchievement(std::uint64_t id, const std::string& achievement, std::int64_t steps, double percent);
    void OpLeaderboardSubmit(const Envelope& e);
    void OpLeaderboardLoad(const Envelope& e);
    void OpLeaderboardsList(const Envelope& e);
    static const Op* FindOp(const std::string& name);

    Service& mService;
    boost::beast::websocket::stream<boost::beast::tcp_stream> mWs;
    std::string mPeer;
    std::uint64_t mId = 0;
    boost::beast::flat_buffer mIn;
    std::deque<std::shared_ptr<const std::string>> mOut;
    std::size_t mOutBytes = 0;
    bool mWriting = false;
    bool mClosed = false;
    bool mCloseWhenSent = false;

    double mTokens = 0;
    std::chrono::steady_clock::time_point mRefilled;
    std::int64_t mStrikes = 0;
    std::int64_t mTokenFailures = 0;
    std::chrono::steady_clock::time_point mNextTokenTry{};

    std::int64_t mAccount = 0;  // 0: signed out
    std::string mName;
    std::string mTokenKey;
    RoomLink mRoom;
};

}  // namespace quenlit::server
