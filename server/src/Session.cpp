/*
 * Runs one client's websocket connection: it takes one JSON request at a time, hands it to a
 * handler, and queues replies and notes for sending. A frame goes from ReadNext through OnRead and
 * the rate limit to Handle, which picks the operation from a table; the reply, by Answer or
 * Refuse, starts the next read, so requests of one connection do not overlap. Hashing, storing and
 * entering rooms finish elsewhere and come back through Post to the socket's executor, where the
 * sign-in, the room link and the send queue are used without a lock. Lost, flooding, overfull and
 * stopped connections end in OnClosed, which acts once.
 */
#include "Session.h"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "Crypto.h"
#include "Log.h"
#include "Service.h"

namespace quenlit::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using nlohmann::json;

namespace {

// Wall-clock time, for values that are stored or sent, such as token expiry and unlock times.
// Waits and rate limits use the steady clock instead, so that setting the system clock does not
// stretch or cut them.
std::int64_t NowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Names are one name whatever their ASCII case.
std::string NameKey(const std::string& name) {
    std::string key = name;
    // Changes A to Z byte by byte and leaves other bytes alone, so UTF-8 sequences stay whole:
    // "ANN" and "Ann" share a key, "É" and "é" do not.
    for (char& c : key)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return key;
}

// The id goes out as a string, so a client that keeps numbers as doubles loses no digits above
// 2^53.
json PlayerJson(std::int64_t id, const std::string& name) { return {{"id", std::to_string(id)}, {"name", name}}; }

// An `unlockedAt` of 0 means still locked. A standard achievement has no steps of its own, so it
// shows 0 or 1 from that flag, and an unlocked one shows 100 percent whatever percent is stored.
json AchievementJson(const AchievementDef& def, const AchievementState& st) {
    bool unlocked = st.unlockedAt != 0;
    return {{"id", def.id},
            {"name", def.name},
            {"description", def.description},
            {"type", def.incremental ? "incremental" : "standard"},
            {"steps", def.incremental ? st.steps : (unlocked ? 1 : 0)},
            {"total_steps", def.totalSteps},
            {"percent", unlocked ? 100.0 : st.percent},
            {"unlocked", unlocked},
            {"unlocked_at", st.unlockedAt}};
}

// Increments add steps; progress raises the percent. Neither goes back, and reaching the
// end unlocks once.
AchievementState Advance(const AchievementDef& def, AchievementState st, std::int64_t steps, double percent) {
    // One of `steps` and `percent` is 0, depending on the operation that called. With 8 steps in
    // total and 1 done, 30 percent gives floor(2.4) = 2 steps, so steps become 2 and the percent
    // is worked out again as 25. With 5 already done the same request changes nothing, as max
    // keeps the 5.
    if (def.incremental) {
        std::int64_t total = def.totalSteps;
        // 100 percent maps straight to the total, so rounding in the division cannot leave the
        // last step missing.
        std::int64_t fromPercent = percent >= 100 ? total : static_cast<std::int64_t>(std::floor(percent * static_cast<double>(total) / 100));
        st.steps = std::min(total, std::max(st.steps + steps, fromPercent));
        st.percent = 100.0 * static_cast<double>(st.steps) / static_cast<double>(total);
    } else {
        st.percent = std::max(st.percent, percent);
    }
    // The time is set on the first change that reaches 100; later changes find it nonzero and keep
    // it.
    if (st.unlockedAt == 0 && st.percent >= 100) st.unlockedAt = NowSeconds();
    return st;
}

}  // namespace

// Nothing is registered or read yet: Start needs weak_from_this and shared_from_this, which work
// once a shared_ptr owns the session.
Session::Session(Service& service, beast::tcp_stream&& stream, std::string peer)
    : mService(service), mWs(std::move(stream)), mPeer(std::move(peer)) {}

Session::~Session() = default;

// The way back for code on other threads, such as the hash pool. asio::post queues the function
// and does not run it inside the call, so the caller goes on before it has run.
template <class Fn>
void Session::Post(Fn&& fn) {
    asio::post(mWs.get_executor(), std::forward<Fn>(fn));
}

// Call it once, on a session already held by a shared_ptr, with the upgrade request that has been
// read from the stream. The options are set before the accept, so that they cover the handshake
// too.
void Session::Start(http::request<http::string_body> request) {
    const Settings& s = mService.settings();
    mId = mService.AddSession(weak_from_this());
    // The bucket starts full, so a new client can send a whole burst at once.
    mTokens = static_cast<double>(s.rateBurst);
    mRefilled = std::chrono::steady_clock::now();
    websocket::stream_base::timeout timeouts{};
    timeouts.handshake_timeout = std::chrono::seconds(30);
    timeouts.idle_timeout = std::chrono::seconds(s.idleTimeoutS);
    timeouts.keep_alive_pings = true;
    mWs.set_option(timeouts);
    // Frames a little over the limit get a "too-large" reply; far over it, the connection goes.
    mWs.read_message_max(static_cast<std::size_t>(std::max<std::int64_t>(s.envelopeBytes * 4, 1 << 20)));
    mWs.set_option(websocket::stream_base::decorator([](websocket::response_type& res) { res.set(http::field::server, "quenlit-server"); }));
    // The websocket layer now keeps its own timeouts; a deadline left on the tcp_stream below
    // would fire beside them and cut a healthy connection.
    beast::get_lowest_layer(mWs).expires_never();
    Log::Event("connection", {{"conn", mId}, {"peer", mPeer}, {"state", "open"}});
    // The captured `self` keeps the session alive while the operation is pending; the other
    // asynchronous calls here do the same.
    mWs.async_accept(request, [self = shared_from_this()](beast::error_code ec) {
        if (ec) {
            self->OnClosed("handshake failed");
            return;
        }
        const Settings& limits = self->mService.settings();
        // Queued before the first read, so it goes out ahead of any reply and the client knows the
        // limits before it gets an answer.
        self->SendNote({{"note", "welcome"},
                        {"server", "quenlit-server"},
                        {"protocol", 1},
                        {"limits",
                         {{"envelope_bytes", limits.envelopeBytes},
                          {"name_chars", limits.nameChars},
                          {"password_min", limits.passwordMin},
                          {"password_bytes", limits.passwordBytes},
                          {"data_bytes", limits.dataBytes},
                          {"rate_per_s", limits.ratePerS},
                          {"rate_burst", limits.rateBurst},
                          {"room_size", limits.roomSize},
                          {"rows", limits.rows}}}});
        self->ReadNext();
    });
}

// A websocket stream allows one read at a time. A handler must therefore end in exactly one Answer
// or Refuse while the connection is open: with none the connection stops listening, with two there
// would be two reads at once.
void Session::ReadNext() {
    if (mClosed) return;
    mWs.async_read(mIn, [self = shared_from_this()](beast::error_code ec, std::size_t n) { self->OnRead(ec, n); });
}

void Session::OnRead(beast::error_code ec, std::size_t) {
    // The read that fails is the last one, as nothing here starts another. A failure after a local
    // close lands here too, and OnClosed then returns at once.
    if (ec) {
        OnClosed(ec == websocket::error::closed ? "closed by client" : ec == websocket::error::message_too_big ? "frame too big" : "dropped");
        return;
    }
    // The frame is decoded where it lies; every refusal empties the buffer first, as it reads on.
    if (!TakeRateToken()) {
        mIn.consume(mIn.size());
        return RateLimited();
    }
    // Beast checks that text frames are valid UTF-8 but does not check binary ones, which are
    // refused before decoding.
    if (!mWs.got_text()) {
        mIn.consume(mIn.size());
        // Id 0 stands in because the frame was not decoded, so the request's own id is not known.
        return Refuse(0, "malformed", "binary frame");
    }
    Handle();
}

// A token bucket, refilled by elapsed time when a frame arrives instead of by a timer. At 10 a
// second, 0.4 tokens left and 0.25 s gone by give 2.9 (if the burst allows as many); this request
// takes one and leaves 1.9.
bool Session::TakeRateToken() {
    const Settings& s = mService.settings();
    auto now = std::chrono::steady_clock::now();
    double elapsed = std::chrono::duration<double>(now - mRefilled).count();
    mRefilled = now;
    // The cap keeps a long quiet spell from saving up more than one burst.
    mTokens = std::min(static_cast<double>(s.rateBurst), mTokens + elapsed * static_cast<double>(s.ratePerS));
    if (mTokens >= 1) {
        mTokens -= 1;
        // Each request that passes takes back one strike, so short bursts over the rate are
        // forgiven with time while a steady flood adds up.
        mStrikes = std::max<std::int64_t>(0, mStrikes - 1);
        return true;
    }
    return false;
}

void Session::RateLimited() {
    const Settings& s = mService.settings();
    // Logs the first refusal of a run, when the strikes were still 0, so that a flood does not
    // fill the log as well.
    if (mStrikes++ == 0) Log::Event("error", {{"conn", mId}, {"error", "rate-limited"}});
    // With a burst of 20 this takes 81 strikes, counted after those that passing requests took
    // back.
    if (mStrikes > 4 * s.rateBurst) {
        // Still flooding after all those refusals: hang up politely once the queue is out.
        Log::Event("connection", {{"conn", mId}, {"state", "closing"}, {"why", "flood"}});
        // This branch does not go on to ReadNext: reading stops here, and WriteNext starts the
        // close once the queue is empty.
        mCloseWhenSent = true;
        Send(std::make_shared<const std::string>(Envelope::Failure(0, "rate-limited", "closing: too many requests")), true);
        return;
    }
    Refuse(0, "rate-limited", "over " + std::to_string(s.ratePerS) + " requests a second");
}

// The table is built on the first call and not changed after, so the returned pointer stays good.
// The flag says whether Handle must refuse the operation on a connection that is not signed in;
// "signout" is without it and answers such a connection with plain success.
const Session::Op* Session::FindOp(const std::string& name) {
    static const std::unordered_map<std::string, Op> ops = {
        {"echo", {&Session::OpEcho, false}},
        {"account.create", {&Session::OpCreateAccount, false}},
        {"signin", {&Session::OpSignIn, false}},
        {"signin.token", {&Session::OpSignInToken, false}},
        {"signout", {&Session::OpSignOut, false}},
        {"friends.add", {&Session::OpFriendsAdd, true}},
        {"friends.remove", {&Session::OpFriendsRemove, true}},
        {"friends.list", {&Session::OpFriendsList, true}},
        {"room.quick", {&Session::OpRoomQuick, true}},
        {"room.create", {&Session::OpRoomCreate, true}},
        {"invitations.list", {&Session::OpInvitationsList, true}},
        {"invitation.accept", {&Session::OpInvitationAccept, true}},
        {"invitation.decline", {&Session::OpInvitationDecline, true}},
        {"room.get", {&Session::OpRoomGet, true}},
        {"room.leave", {&Session::OpRoomLeave, true}},
        {"room.send", {&Session::OpRoomSend, true}},
        {"achievements.list", {&Session::OpAchievementsList, true}},
        {"achievement.increment", {&Session::OpAchievementIncrement, true}},
        {"achievement.progress", {&Session::OpAchievementProgress, true}},
        {"leaderboard.submit", {&Session::OpLeaderboardSubmit, true}},
        {"leaderboard.load", {&Session::OpLeaderboardLoad, true}},
        {"leaderboards.list", {&Session::OpLeaderboardsList, true}},
    };
    auto it = ops.find(name);
    return it == ops.end() ? nullptr : &it->second;
}

void Session::Handle() {
    // The view points into the read buffer, so it is good only until the consume below.
    auto data = mIn.cdata();
    Envelope e = Envelope::Decode(std::string_view(static_cast<const char*>(data.data()), data.size()),
                                  static_cast<std::size_t>(mService.settings().envelopeBytes));
    // Emptied before any reply, because a reply starts the next read and that read would append to
    // whatever was left here.
    mIn.consume(mIn.size());
    if (!e.ok()) {
        Refuse(e.id(), e.error(), e.why());
        return;
    }
    const Op* op = FindOp(e.op());
    if (!op) {
        // Cut to 64 bytes, so an overlong operation name is not sent back and logged whole.
        Refuse(e.id(), "unknown-op", "no operation " + e.op().substr(0, 64));
        return;
    }
    if (op->needsSignIn && mAccount == 0) {
        Refuse(e.id(), "not-signed-in", e.op() + " needs a signed-in connection");
        return;
    }
    // Handlers read every field before they start anything, so a bad field changes nothing.
    try {
        (this->*(op->handler))(e);
    } catch (const BadRequest& bad) {
        // Covers what a handler throws before it returns. Callbacks that it leaves for later run
        // outside this try, so they must report failure through Refuse.
        Refuse(e.id(), bad.code, bad.why);
    }
}

// Ends a request. Call it on the session's executor, as it touches the send queue and starts a
// read.
void Session::Answer(std::uint64_t id, json fields) {
    Send(std::make_shared<const std::string>(Envelope::Reply(id, std::move(fields))), true);
    ReadNext();
}

// Ends a request with an error, under the same rules as Answer. `extra` adds fields to the
// failure, such as `retry_after_ms`; if it is not an object the plain failure envelope is sent.
void Session::Refuse(std::uint64_t id, const std::string& code, const std::string& why, json extra) {
    // Rate refusals are left out here because RateLimited logs the first of each run itself.
    if (code != "rate-limited") Log::Event("error", {{"conn", mId}, {"re", id}, {"error", code}, {"why", why}});
    if (extra.is_object()) {
        // Set last, so `extra` cannot override the three fields that make this a failure reply.
        extra["re"] = id;
        extra["error"] = code;
        extra["why"] = why;
        Send(std::make_shared<const std::string>(extra.dump(-1, ' ', false, json::error_handler_t::replace)), true);
    } else {
        Send(std::make_shared<const std::string>(Envelope::Failure(id, code, why)), true);
    }
    ReadNext();
}

// A message the client did not ask for, so it carries no request id and starts no read. Bytes that
// are not valid UTF-8 become replacement characters; without that handler dump would throw.
void Session::SendNote(json note) { Send(std::make_shared<const std::string>(note.dump(-1, ' ', false, json::error_handler_t::replace)), true); }

// Queues one message and starts writing if nothing is being written. With a limit of 1000 bytes,
// an unreliable message is silently dropped once more than 500 are waiting, which keeps the other
// half for reliable ones. A message that would take the total past 1000 closes the connection.
void Session::Send(std::shared_ptr<const std::string> text, bool reliable) {
    if (mClosed) return;
    std::size_t limit = static_cast<std::size_t>(mService.settings().sendQueueBytes);
    if (!reliable && mOutBytes > limit / 2) return;
    if (mOutBytes + text->size() > limit) {
        // Losing a reliable message would break the promise; losing the connection does not.
        Log::Event("connection", {{"conn", mId}, {"state", "closing"}, {"why", "send queue full"}});
        beast::error_code ignored;
        // Closing the socket makes the pending read and write fail. Their handlers come to
        // OnClosed later and find the work done.
        beast::get_lowest_layer(mWs).socket().close(ignored);
        OnClosed("send queue full");
        return;
    }
    // Counts the message being written as well, since its bytes are taken off when the write
    // completes.
    mOutBytes += text->size();
    mOut.push_back(std::move(text));
    if (!mWriting) WriteNext();
}

// Sends the queue one message at a time, as the stream allows one write at once. It runs again
// after each successful write, and `mWriting` tells Send whether that chain is going.
void Session::WriteNext() {
    if (mOut.empty()) {
        mWriting = false;
        if (mCloseWhenSent && !mClosed) {
            // Marks the close as a write in progress, so a Send during it queues its text and does
            // not start a write beside the close.
            mWriting = true;
            mWs.async_close(websocket::close_code::policy_error, [self = shared_from_this()](beast::error_code) { self->OnClosed("flood"); });
        }
        return;
    }
    mWriting = true;
    mWs.text(true);
    mWs.async_write(asio::buffer(*mOut.front()), [self = shared_from_this()](beast::error_code ec, std::size_t) {
        // OnClosed may have emptied the queue while this write was under way; then there is
        // nothing to take off.
        if (!self->mOut.empty()) {
            self->mOutBytes -= self->mOut.front()->size();
            self->mOut.pop_front();
        }
        if (ec) {
            self->OnClosed("write failed");
            return;
        }
        self->WriteNext();
    });
}

// Can be called from any thread, as the work is posted. It cuts the TCP connection without a
// websocket close handshake, so it does not wait for the client, and messages still queued are
// lost.
void Session::Close() {
    Post([self = shared_from_this()] {
        beast::error_code ignored;
        beast::get_lowest_layer(self->mWs).socket().shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(self->mWs).socket().close(ignored);
        self->OnClosed("server stopping");
    });
}

// A failed read, a failed write, a full queue and a stop can each get here, more than one of them
// for the same connection; the flag lets the first through. It is set before the rest, so that
// nothing below can send or read again.
void Session::OnClosed(const char* why) {
    if (mClosed) return;
    mClosed = true;
    LeaveRoom();
    // Must come before `mAccount` is cleared. The session passes itself along with the account,
    // since a newer session may hold that account by now.
    if (mAccount) mService.SignOut(mAccount, this);
    mAccount = 0;
    mOut.clear();
    mOutBytes = 0;
    mService.RemoveSession(mId);
    Log::Event("connection", {{"conn", mId}, {"state", "closed"}, {"why", why}});
}

// Returns the id of the room left, or an empty string if there was none, so that callers can
// decide whether to send a "room.left" note. Once the link is reset, posts still on their way from
// that room fail their room check and are dropped.
std::string Session::LeaveRoom() {
    if (!mRoom.room) return {};
    std::string id = mRoom.room->id();
    mRoom.room->Leave(mRoom.me.id);
    mRoom = RoomLink{};
    return id;
}

// ---- from rooms and the service ----

void Session::Deliver(std::shared_ptr<const std::string> text) {
    // No room check here, unlike the room calls below: this text goes out whatever room the
    // session is in.
    Post([self = shared_from_this(), text = std::move(text)]() mutable { self->Send(std::move(text), true); });
}

// The room is compared when the posted function runs, not when the room calls. A note that was on
// its way while the client left, or moved to another room, is dropped and not shown under the
// wrong room.
void Session::RoomNote(std::shared_ptr<Room> room, std::shared_ptr<const std::string> text, bool reliable) {
    Post([self = shared_from_this(), room = std::move(room), text = std::move(text), reliable]() mutable {
        if (self->mRoom.room == room) self->Send(std::move(text), reliable);
    });
}

void Session::RoomProgress(std::shared_ptr<Room> room, json participants, std::shared_ptr<const std::string> text) {
    Post([self = shared_from_this(), room = std::move(room), participants = std::move(participants), text = std::move(text)]() mutable {
        if (self->mRoom.room != room) return;
        // Kept as well as sent, because "room.get" answers from this copy without asking the room.
        self->mRoom.participants = std::move(participants);
        self->Send(std::move(text), true);
    });
}

// The posted Entered must have run before this, since it sets the room that is compared here;
// otherwise the news would be dropped and the room would stay "waiting" for this client.
void Session::RoomConnected(std::shared_ptr<Room> room, Participant me, json participants, std::vector<std::string> peers) {
    Post([self = shared_from_this(), room = std::move(room), me = std::move(me), participants = std::move(participants),
          peers = std::move(peers)]() mutable {
        if (self->mRoom.room != room) return;
        // From here on "room.send" is accepted, and `peers` is the list its addressees are checked
        // against.
        self->mRoom.connected = true;
        self->mRoom.participants = participants;
        self->mRoom.peers = peers;
        self->SendNote({{"note", "peers.connected"}, {"room", room->id()}, {"ids", peers}});
        self->SendNote({{"note", "room.connected"}, {"room", room->id()}, {"ok", true}, {"me", me.Json()}, {"participants", participants}});
    });
}

void Session::RoomFailed(std::shared_ptr<Room> room, std::string reason) {
    Post([self = shared_from_this(), room = std::move(room), reason = std::move(reason)] {
        if (self->mRoom.room != room) return;
        // The link is dropped without calling Leave, as it is the room itself that reports the
        // failure. The client is then free to enter another one.
        self->mRoom = RoomLink{};
        self->SendNote({{"note", "room.connected"}, {"room", room->id()}, {"ok", false}, {"reason", reason}});
    });
}

void Session::PeerLeft(std::shared_ptr<Room> room, Participant gone) {
    Post([self = shared_from_this(), room = std::move(room), gone = std::move(gone)] {
        if (self->mRoom.room != room) return;
        auto& peers = self->mRoom.peers;
        // Taken from both lists, so that "room.send" refuses this addressee and "room.get" no
        // longer shows them.
        peers.erase(std::remove(peers.begin(), peers.end(), gone.id), peers.end());
        json& list = self->mRoom.participants;
        for (std::size_t i = 0; i < list.size(); ++i)
            if (list[i].value("id", "") == gone.id) {
                list.erase(i);
                break;
            }
        self->SendNote({{"note", "participant.left"}, {"room", room->id()}, {"participant", gone.Json()}});
        self->SendNote({{"note", "peers.disconnected"}, {"room", room->id()}, {"ids", {gone.id}}});
    });
}

// Called by the session that has just taken over the account. The connection stays open and may
// sign in again; the token is not revoked here.
void Session::SignedInElsewhere() {
    Post([self = shared_from_this()] {
        // The session may have signed out or closed between the call and this moment; then there
        // is nothing to take away.
        if (self->mAccount == 0 || self->mClosed) return;
        std::string left = self->LeaveRoom();
        if (!left.empty()) self->SendNote({{"note", "room.left"}, {"room", left}});
        self->mAccount = 0;
        self->mName.clear();
        self->mTokenKey.clear();
        self->SendNote({{"note", "signed-out"}, {"reason", "signed-in-elsewhere"}});
    });
}

// ---- accounts ----

std::string Session::ValidName(const std::string& name) const {
    // Returns why the name is refused, or an empty string if it is fine. Length is counted in code
    // points, not bytes, so names in other scripts get the same room as ASCII ones.
    if (name.empty()) return "a name cannot be empty";
    if (name.front() == ' ' || name.back() == ' ') return "a name cannot start or end with a space";
    std::int64_t chars = 0;
    for (std::size_t i = 0; i < name.size();) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        std::uint32_t cp = c;
        // The first byte gives the length of the sequence. For "é", bytes C3 A9, the length is 2,
        // the mask 0x7F >> 2 keeps 03 and the second byte adds 29, which makes E9: one character
        // from two bytes.
        std::size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        if (len > 1) {
            cp = c & (0x7F >> len);
            // The bound on `i + k` stops at the end of the name if a sequence is cut short.
            for (std::size_t k = 1; k < len && i + k < name.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(name[i + k]) & 0x3F);
        }
        // Needs the decoded value: the second control range, 0x80 to 0x9F, takes two bytes in
        // UTF-8, so a check of single bytes would miss it or hit parts of ordinary letters.
        if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) return "a name cannot hold control characters";
        i += len;
        ++chars;
    }
    if (chars > mService.settings().nameChars) return "a name is at most " + std::to_string(mService.settings().nameChars) + " characters";
    return {};
}

void Session::OpEcho(const Envelope& e) { Answer(e.id(), {{"data", e.Text("data", static_cast<std::size_t>(mService.settings().dataBytes))}}); }

// Reads and checks a name and password for both creating and signing in. On false the refusal has
// been sent already, so the caller must just return.
bool Session::Credentials(const Envelope& e, std::string& name, std::string& password, bool creating) {
    const Settings& s = mService.settings();
    // Read without a size cap, so that an overlong name or password gets its own error code from
    // the checks below.
    name = e.Text("name", SIZE_MAX);
    password = e.Text("password", SIZE_MAX);
    std::int64_t length = static_cast<std::int64_t>(password.size());
    // The minimum length counts for new accounts alone: raising it later does not lock out
    // accounts with shorter passwords.
    if (mAccount) Refuse(e.id(), "already-signed-in", "sign out first");
    else if (std::string why = ValidName(name); !why.empty()) Refuse(e.id(), "bad-name", why);
    else if ((creating && length < s.passwordMin) || length > s.passwordBytes)
        Refuse(e.id(), "bad-password", "a password has " + std::to_string(s.passwordMin) + " to " + std::to_string(s.passwordBytes) + " bytes");
    else return true;
    return false;
}

void Session::OpCreateAccount(const Envelope& e) {
    std::string name, password;
    if (!Credentials(e, name, password, true)) return;
    std::uint64_t id = e.id();
    // Hashing is slow on purpose, so it runs on the pool and not on the socket's executor. The
    // pool works on copies and shared services; the session's own fields are left to the functions
    // it posts back.
    asio::post(mService.hashPool(), [self = shared_from_this(), id, name, password, key = NameKey(name)]() {
        std::optional<std::string> hash = Crypto::HashPassword(password, Crypto::CostNamed(self->mService.settings().pwhash));
        if (!hash) return self->Post([self, id] { self->Refuse(id, "storage", "cannot hash the password"); });
        self->mService.store().CreateAccount(name, key, *hash, [self, id, name](Store::Outcome o, std::int64_t account) {
            // The account exists from here on, even if storing the token then fails; the client
            // can still sign in with the password.
            if (o == Store::Outcome::Ok) return self->IssueToken(id, account, name);
            self->Post([self, id, o] {
                // The conflict shows up in the store and not by a lookup beforehand, so of two
                // clients creating the same name at once, the second learns it here.
                if (o == Store::Outcome::Conflict) self->Refuse(id, "name-taken", "that name is taken");
                else self->Refuse(id, "storage", "the account could not be stored");
            });
        });
    });
}

// Runs on whichever thread the store or the hash pool calls from, so it touches no session fields
// before it posts. The store gets the key made from the token, while the client gets the token
// itself.
void Session::IssueToken(std::uint64_t id, std::int64_t account, std::string name) {
    std::string token = Crypto::NewToken();
    std::string key = Crypto::TokenKey(token);
    std::int64_t expires = NowSeconds() + mService.settings().tokenTtlS;
    mService.store().AddToken(key, account, expires, [self = shared_from_this(), id, account, name, token, key, expires](Store::Outcome o) {
        self->Post([=] {
            // The token goes to the client once it has been stored, so a client does not hold one
            // that was not recorded.
            if (o != Store::Outcome::Ok) return self->Refuse(id, "storage", "the sign-in could not be stored");
            self->SignedIn(id, account, name, token, key, expires);
        });
    });
}

void Session::SignedIn(std::uint64_t id, std::int64_t account, std::string name, std::string token, std::string tokenKey,
                       std::int64_t expires) {
    // The connection may have closed while the token was being stored. Its OnClosed has run
    // already, so signing in now would leave an entry for a dead session that nothing takes out.
    if (mClosed) return;
    mAccount = account;
    mName = name;
    mTokenKey = tokenKey;
    // An account is signed in on one session at a time: the one it replaces is told, and clears
    // its own state on its own executor.
    if (auto previous = mService.SignIn(account, shared_from_this())) previous->SignedInElsewhere();
    Log::Event("signin", {{"conn", mId}, {"player", account}, {"name", name}});
    Answer(id, {{"player", PlayerJson(account, name)}, {"token", token}, {"expires", expires}});
}

void Session::OpSignIn(const Envelope& e) {
    std::string name, password;
    if (!Credentials(e, name, password, false)) return;
    std::string key = NameKey(name);
    // Asked before any hashing, so a try that comes too soon costs almost nothing.
    if (auto wait = mService.SigninWait(key))
        return Refuse(e.id(), "try-later", "too many wrong passwords for this name", {{"retry_after_ms", *wait}});
    std::uint64_t id = e.id();
    asio::post(mService.hashPool(), [self = shared_from_this(), id, password, key]() {
        std::optional<Account> account = self->mService.store().AccountByName(key);
        // The comma discards the result of the dummy check, so an unknown name fails even if the
        // password happened to match it.
        bool ok = account ? Crypto::VerifyPassword(account->passwordHash, password)
                          : (Crypto::VerifyPassword(self->mService.DummyHash(), password), false);
        // Counted under the name as typed, in its key form, whether or not an account exists, so
        // the waiting does not tell which names are taken.
        self->mService.SigninResult(key, ok);
        // Passes on the stored spelling: someone who signs in as "ANN" is still shown as "Ann" if
        // the account was created that way.
        if (ok) return self->IssueToken(id, account->id, account->name);
        self->Post([self, id] {
            Log::Event("signin", {{"conn", self->mId}, {"ok", false}});
            self->Refuse(id, "wrong-name-or-password", "no account with that name and password");
        });
    });
}

void Session::OpSignInToken(const Envelope& e) {
    const Settings& s = mService.settings();
    std::string token = e.Text("token", 256);
    if (mAccount) return Refuse(e.id(), "already-signed-in", "sign out first");
    auto now = std::chrono::steady_clock::now();
    // This wait belongs to the connection, as an unknown token gives no name to count under. The
    // cast to milliseconds cuts off the fraction, so 1 is added: 2.4 ms left is reported as 3, and
    // a client that waits as told is not too early.
    if (now < mNextTokenTry)
        return Refuse(e.id(), "try-later", "too many bad tokens",
                      {{"retry_after_ms", std::chrono::duration_cast<std::chrono::milliseconds>(mNextTokenTry - now).count() + 1}});
    std::string key = Crypto::TokenKey(token);
    auto row = mService.store().TokenAccount(key, NowSeconds());
    // A stored token whose account cannot be found gets the same refusal as an unknown token.
    std::optional<Account> account = row ? mService.store().AccountById(row->first) : std::nullopt;
    if (!account) {
        // With 5 free failures, a backoff of 1000 ms and a maximum of 60000, the fifth failure
        // sets a wait of 1000 ms, the sixth 2000, and the eleventh would be 64000 but is held at
        // 60000. Stopping at 30 doublings keeps the shift from running past 64 bits.
        if (++mTokenFailures >= s.signinFreeFailures) {
            std::int64_t doublings = std::min<std::int64_t>(mTokenFailures - s.signinFreeFailures, 30);
            mNextTokenTry = now + std::chrono::milliseconds(std::min<std::int64_t>(s.signinBackoffMs << doublings, s.signinBackoffMaxMs));
        }
        return Refuse(e.id(), "bad-token", "the token is unknown, expired or revoked");
    }
    mTokenFailures = 0;
    // Goes on with the same token and its stored expiry, so signing in this way does not extend
    // it.
    SignedIn(e.id(), account->id, account->name, token, key, row->second);
}

// The token is revoked first and the session cleared after that has been stored; if storing fails,
// the client is still signed in and can try again.
void Session::OpSignOut(const Envelope& e) {
    if (!mAccount) return Answer(e.id(), json::object());
    std::uint64_t id = e.id();
    mService.store().RevokeToken(mTokenKey, [self = shared_from_this(), id](Store::Outcome o) {
        self->Post([self, id, o] {
            if (o != Store::Outcome::Ok) return self->Refuse(id, "storage", "the sign-out could not be stored");
            if (!self->mAccount) return self->Answer(id, json::object());  // taken over meanwhile
            std::string left = self->LeaveRoom();
            self->mService.SignOut(self->mAccount, self.get());
            Log::Event("signout", {{"conn", self->mId}, {"player", self->mAccount}});
            self->mAccount = 0;
            self->mName.clear();
            self->mTokenKey.clear();
            // The reply is queued before the note, so the client sees its request answered first.
            self->Answer(id, json::object());
            if (!left.empty()) self->SendNote({{"note", "room.left"}, {"room", left}});
        });
    });
}

// ---- friends ----

void Session::OpFriendsAdd(const Envelope& e) {
    std::string name = e.Text("name", SIZE_MAX);
    if (std::string why = ValidName(name); !why.empty()) return Refuse(e.id(), "bad-name", why);
    std::optional<Account> other = mService.store().AccountByName(NameKey(name));
    if (!other) return Refuse(e.id(), "unknown-player", "no player is called " + name);
    if (other->id == mAccount) return Refuse(e.id(), "self", "you cannot be your own friend");
    std::vector<Account> friends = mService.store().Friends(mAccount);
    json friendJson = PlayerJson(other->id, other->name);
    // Adding a friend again succeeds without storing anything. It is checked before the limit, so
    // it works on a full list too.
    for (const Account& f : friends)
        if (f.id == other->id) return Answer(e.id(), {{"friend", friendJson}});
    if (static_cast<std::int64_t>(friends.size()) >= mService.settings().maxFriends)
        return Refuse(e.id(), "too-many-friends", "the friends list is full");
    std::uint64_t id = e.id();
    mService.store().AddFriend(mAccount, other->id, [self = shared_from_this(), id, friendJson](Store::Outcome o) {
        self->Post([=] {
            if (o != Store::Outcome::Ok) return self->Refuse(id, "storage", "the friend could not be stored");
            self->Answer(id, {{"friend", friendJson}});
        });
    });
}

// An unknown name and a known player who is not a friend get the same answer. The second case is
// found by the store, which reports it as a conflict.
void Session::OpFriendsRemove(const Envelope& e) {
    std::string name = e.Text("name", SIZE_MAX);
    if (std::string why = ValidName(name); !why.empty()) return Refuse(e.id(), "bad-name", why);
    std::optional<Account> other = mService.store().AccountByName(NameKey(name));
    if (!other) return Refuse(e.id(), "not-a-friend", name + " is not on your list");
    std::uint64_t id = e.id();
    mService.store().RemoveFriend(mAccount, other->id, [self = shared_from_this(), id, name](Store::Outcome o) {
        self->Post([=] {
            if (o == Store::Outcome::Conflict) return self->Refuse(id, "not-a-friend", name + " is not on your list");
            if (o != Store::Outcome::Ok) return self->Refuse(id, "storage", "the change could not be stored");
            self->Answer(id, json::object());
        });
    });
}

void Session::OpFriendsList(const Envelope& e) {
    json list = json::array();
    for (const Account& f : mService.store().Friends(mAccount)) {
        json p = PlayerJson(f.id, f.name);
        // Asked afresh for every listing; the session does not keep who is online.
        p["online"] = mService.Online(f.id);
        list.push_back(p);
    }
    Answer(e.id(), {{"friends", list}});
}

// ---- rooms ----

void Session::Entered(std::uint64_t id, std::shared_ptr<Room> room, std::optional<Participant> who, json extra, const char* failCode) {
    // The common end of quick match, create and accept, run on the session's executor. No
    // participant means that the room could not be entered, and `failCode` names that in the terms
    // of the operation.
    if (!who) return Refuse(id, failCode, "the room no longer takes anyone");
    if (mClosed || !mAccount) {
        // Gone (or taken over) while the room was being entered: step back out.
        room->Leave(who->id);
        // A session that was taken over is still connected and waits for its reply, which also
        // starts reading again; a closed one needs neither.
        if (!mClosed) Refuse(id, "not-signed-in", "signed out meanwhile");
        return;
    }
    // Starts from an empty link, so that `connected`, peers and participants wait for news from
    // the new room.
    mRoom = RoomLink{};
    mRoom.room = room;
    mRoom.me = *who;
    extra["room"] = room->id();
    extra["me"] = who->Json();
    Answer(id, std::move(extra));
}

void Session::OpRoomQuick(const Envelope& e) {
    std::uint32_t variant = static_cast<std::uint32_t>(e.Integer("variant", 0, UINT32_MAX, 0));
    // Enough to stop a second room: while the match is being made no further request is read, so
    // none can slip in before Entered sets the link.
    if (mRoom.room) return Refuse(e.id(), "in-room", "leave the room first");
    std::uint64_t id = e.id();
    mService.QuickMatch(shared_from_this(), variant, mAccount, mName, [self = shared_from_this(), id](std::shared_ptr<Room> room, std::optional<Participant> who) {
        self->Post([=] { self->Entered(id, room, who, json::object(), "storage"); });
    });
}

void Session::OpRoomCreate(const Envelope& e) {
    const Settings& s = mService.settings();
    // One seat is the inviter's, so a room of 4 takes 3 names. Each may have four bytes per
    // character, the longest form in UTF-8.
    std::vector<std::string> names = e.TextList("invite", static_cast<std::size_t>(s.roomSize - 1), static_cast<std::size_t>(s.nameChars * 4));
    std::uint32_t variant = static_cast<std::uint32_t>(e.Integer("variant", 0, UINT32_MAX, 0));
    if (names.empty()) throw BadRequest{"malformed", "invite: name at least one friend"};
    if (mRoom.room) return Refuse(e.id(), "in-room", "leave the room first");
    std::vector<Account> friends = mService.store().Friends(mAccount);
    std::vector<Service::Invitee> invitees;
    for (const std::string& name : names) {
        std::string key = NameKey(name);
        if (key == NameKey(mName)) return Refuse(e.id(), "self", "you cannot invite yourself");
        auto f = std::find_if(friends.begin(), friends.end(), [&](const Account& a) { return NameKey(a.name) == key; });
        if (f == friends.end()) return Refuse(e.id(), "not-a-friend", name + " is not on your friends list");
        // Compared by account, so "Ann" and "ANN" count as the same friend named twice.
        for (const Service::Invitee& already : invitees)
            if (already.account == f->id) throw BadRequest{"malformed", "invite: " + name + " named twice"};
        invitees.push_back({f->id, f->name});
    }
    std::uint64_t id = e.id();
    // Nothing has been created before this point, so a bad name anywhere in the list leaves no
    // room or invitation behind.
    mService.CreateInvited(shared_from_this(), mAccount, mName, invitees, variant,
                           [self = shared_from_this(), id](std::shared_ptr<Room> room, std::optional<Participant> who, json sent) {
                               self->Post([=] { self->Entered(id, room, who, {{"invitations", sent}}, "storage"); });
                           });
}

void Session::OpInvitationsList(const Envelope& e) { Answer(e.id(), {{"invitations", mService.InvitationsFor(mAccount)}}); }

void Session::OpInvitationAccept(const Envelope& e) {
    std::string invitation = e.Text("invitation", 64);
    if (mRoom.room) return Refuse(e.id(), "in-room", "leave the room first");
    std::uint64_t id = e.id();
    // If this returns false the refusal is sent below, and if true the reply comes from the
    // callback. Both must not happen for one request, as each would start a read.
    bool found = mService.Accept(shared_from_this(), mAccount, mName, invitation,
                                 [self = shared_from_this(), id](std::shared_ptr<Room> room, std::optional<Participant> who) {
                                     self->Post([=] { self->Entered(id, room, who, json::object(), "unknown-invitation"); });
                                 });
    if (!found) Refuse(id, "unknown-invitation", "no such invitation for you");
}

void Session::OpInvitationDecline(const Envelope& e) {
    std::string invitation = e.Text("invitation", 64);
    if (!mService.Decline(mAccount, invitation)) return Refuse(e.id(), "unknown-invitation", "no such invitation for you");
    Answer(e.id(), json::object());
}

void Session::OpRoomGet(const Envelope& e) {
    if (!mRoom.room) return Refuse(e.id(), "not-in-room", "not in a room");
    // Answered from what the session has been told, without asking the room, so it matches the
    // notes the client has received.
    Answer(e.id(), {{"room", mRoom.room->id()},
                    {"me", mRoom.me.Json()},
                    {"state", mRoom.connected ? "connected" : "waiting"},
                    {"participants", mRoom.participants}});
}

void Session::OpRoomLeave(const Envelope& e) {
    std::string left = LeaveRoom();
    // Leaving when in no room is no error; the reply then says `left` is false.
    Answer(e.id(), {{"left", !left.empty()}});
    if (!left.empty()) SendNote({{"note", "room.left"}, {"room", left}});
}

void Session::OpRoomSend(const Envelope& e) {
    std::string data = e.Text("data", static_cast<std::size_t>(mService.settings().dataBytes));
    bool reliable = e.Flag("reliable", true);
    std::vector<std::string> to = e.TextList("to", 64, 64, true);
    // Leaving out `to` and giving an empty list would look the same further on, so the second is
    // refused here.
    if (e.Has("to") && to.empty()) throw BadRequest{"malformed", "to: name at least one participant, or leave it out"};
    if (!mRoom.room) return Refuse(e.id(), "not-in-room", "not in a room");
    if (!mRoom.connected) return Refuse(e.id(), "not-connected", "the room is not connected yet");
    // Checked in full before anything is relayed, so one wrong addressee means that the message
    // goes to nobody.
    for (const std::string& p : to)
        if (std::find(mRoom.peers.begin(), mRoom.peers.end(), p) == mRoom.peers.end())
            return Refuse(e.id(), "unknown-participant", "no other participant " + p + " in this room");
    // Put together as text once and shared by pointer. Each value from outside goes through dump,
    // which quotes and escapes it; a message comes out like
    // {"note":"message","room":"r7","from":"p1","reliable":true,"data":"hi"}.
    std::string note = R"({"note":"message","room":)" + json(mRoom.room->id()).dump() + R"(,"from":)" + json(mRoom.me.id).dump() +
                       R"(,"reliable":)" + (reliable ? "true" : "false") + R"(,"data":)" + json(data).dump() + "}";
    mRoom.room->Relay(mRoom.me.id, std::move(to), std::make_shared<const std::string>(std::move(note)), reliable);
    // Says that the message was handed to the room, not that anyone has received it.
    Answer(e.id(), json());
}

// ---- achievements and leaderboards ----

void Session::OpAchievementsList(const Envelope& e) {
    std::vector<AchievementState> states = mService.store().Achievements(mAccount);
    json list = json::array();
    // The settings decide what is listed and in what order. One the player has not touched shows
    // zeros, and a stored state that is no longer defined is left out.
    for (const AchievementDef& def : mService.settings().achievements) {
        AchievementState st{def.id, 0, 0, 0};
        for (const AchievementState& s : states)
            if (s.id == def.id) st = s;
        list.push_back(AchievementJson(def, st));
    }
    Answer(e.id(), {{"achievements", list}});
}

void Session::OpAchievementIncrement(const Envelope& e) {
    std::string achievement = e.Text("achievement", 256);
    std::int64_t steps = e.Integer("steps", 1, 1000000000, 1);
    const AchievementDef* def = mService.settings().Achievement(achievement);
    if (!def) return Refuse(e.id(), "unknown-achievement", "no achievement " + achievement);
    if (!def->incremental) return Refuse(e.id(), "not-incremental", achievement + " is unlocked, not incremented");
    // Percent 0 lets the steps alone decide in Advance; the progress operation passes 0 steps for
    // the same reason.
    ChangeAchievement(e.id(), achievement, steps, 0);
}

void Session::OpAchievementProgress(const Envelope& e) {
    std::string achievement = e.Text("achievement", 256);
    double percent = e.Number("percent", 0, 100);
    if (!mService.settings().Achievement(achievement)) return Refuse(e.id(), "unknown-achievement", "no achievement " + achievement);
    ChangeAchievement(e.id(), achievement, 0, percent);
}

void Session::ChangeAchievement(std::uint64_t id, const std::string& achievement, std::int64_t steps, double percent) {
    // The name must be a defined achievement, as the result is used without a check; both callers
    // have looked it up. The definition is copied so that the callbacks own theirs.
    const AchievementDef def = *mService.settings().Achievement(achievement);
    // The change is passed as a function of the stored state, not as a finished value worked out
    // from an earlier read here.
    mService.store().ChangeAchievement(
        mAccount, achievement, [def, steps, percent](const AchievementState& st) { return Advance(def, st, steps, percent); },
        [self = shared_from_this(), id, def](Store::Outcome o, AchievementState before, AchievementState after) {
            self->Post([=] {
                if (o != Store::Outcome::Ok) return self->Refuse(id, "storage", "the achievement could not be stored");
                // Compares the states before and after this change, so "newly_unlocked" is true
                // for the change that unlocks it and false for later ones.
                self->Answer(id, {{"achievement", AchievementJson(def, after)}, {"newly_unlocked", before.unlockedAt == 0 && after.unlockedAt != 0}});
            });
        });
}

void Session::OpLeaderboardsList(const Envelope& e) {
    json list = json::array();
    for (const LeaderboardDef& def : mService.settings().leaderboards)
        list.push_back({{"id", def.id}, {"name", def.name}, {"order", def.largerIsBetter ? "larger" : "smaller"}});
    Answer(e.id(), {{"leaderboards", list}});
}

void Session::OpLeaderboardSubmit(const Envelope& e) {
    std::string board = e.Text("leaderboard", 256);
    std::int64_t score = e.Integer("score", INT64_MIN, INT64_MAX);
    const LeaderboardDef* def = mService.settings().Leaderboard(board);
    if (!def) return Refuse(e.id(), "unknown-leaderboard", "no leaderboard " + board);
    std::uint64_t id = e.id();
    // The direction goes along with the score, because for some boards the smaller value is the
    // better one.
    mService.store().SubmitScore(board, mAccount, score, def->largerIsBetter,
                                 [self = shared_from_this(), id](Store::Outcome o, std::int64_t best, bool improved) {
                                     self->Post([=] {
                                         if (o != Store::Outcome::Ok) return self->Refuse(id, "storage", "the score could not be stored");
                                         self->Answer(id, {{"best", best}, {"improved", improved}});
                                     });
                                 });
}

void Session::OpLeaderboardLoad(const Envelope& e) {
    std::string board = e.Text("leaderboard", 256);
    std::string start = e.Choice("start", {"top", "player"});
    // The default is held to the maximum as well: if the settings allow 5 rows, leaving the field
    // out asks for 5 and not 10.
    std::int64_t rows = e.Integer("rows", 1, mService.settings().rows, std::min<std::int64_t>(10, mService.settings().rows));
    std::string collection = e.Choice("collection", {"public", "friends"});
    // The value is not kept, since one span is accepted; the call is there for its check.
    e.Choice("span", {"all-time"});
    const LeaderboardDef* def = mService.settings().Leaderboard(board);
    if (!def) return Refuse(e.id(), "unknown-leaderboard", "no leaderboard " + board);
    ScoreQuery q;
    q.board = board;
    q.largerIsBetter = def->largerIsBetter;
    q.aroundMe = start == "player";
    q.me = mAccount;
    q.rows = rows;
    if (collection == "friends") {
        // The player's own account is added, as the friends list does not hold it and the player
        // would be missing from the ranking. For the public board `only` stays empty.
        q.only.push_back(mAccount);
        for (const Account& f : mService.store().Friends(mAccount)) q.only.push_back(f.id);
    }
    ScorePage page = mService.store().Scores(q);
    json scores = json::array();
    for (const ScoreEntry& s : page.rows)
        scores.push_back({{"rank", s.rank}, {"player", PlayerJson(s.account, s.name)}, {"score", s.score}, {"mine", s.account == mAccount}});
    // When the store is degraded the rows are still sent, marked "stale" so that the client can
    // tell.
    Answer(e.id(), {{"status", mService.store().Degraded() ? "stale" : "success"}, {"scores", scores}, {"total", page.total}});
}

}  // namespace quenlit::server
