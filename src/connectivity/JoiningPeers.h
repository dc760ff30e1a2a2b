// The host's side of a device joining over a local radio. A device the plugin reports
// connected is only a candidate until its complete hello arrives (type 1 carrying every
// field a hello has, in a form the message layer takes); only then does it become a
// participant of the match and show on the screen. Candidates have a small quota of
// their own where a newcomer pushes out the oldest, so strangers that connect and never
// introduce themselves neither fill the match nor keep a real device out. Until it joins,
// a candidate's messages other than pings are dropped unread by the match.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quenlit {

class JoiningPeers {
public:
    static constexpr std::size_t MAX_CANDIDATES = 8;

    struct Candidate {
        std::string address;
        std::string name;
    };

    // What a message from a device does before the match sees it.
    enum class Verdict {
        Pass,  // not a candidate (or a ping, which any connected device may send)
        Join,  // a candidate's complete hello: it joins now, then the hello is handled
        Drop,  // anything else from a candidate
    };

    // A device reported connected. Answers the candidate pushed out to make room, whose
    // connection the bridge then drops.
    std::optional<std::string> Add(const std::string& address, const std::string& name);
    // Judges a message from `address`; on Join the candidate leaves the list into `joined`.
    Verdict Check(const std::string& address, const std::string& message, bool reliable, Candidate& joined);
    // A message from `address` reaches the message layer as Check judges it, a joining
    // candidate having been handed to `join` first.
    void Receive(const std::string& address, const std::string& message, const std::function<void(const Candidate&)>& join);
    // True when `address` was a candidate (it is one no more).
    bool Forget(const std::string& address);
    // The candidates that never joined, oldest first; the list is then empty.
    std::vector<Candidate> TakeAll();

    static bool IsCompleteHello(const std::string& message, bool reliable);

private:
    std::vector<Candidate> mCandidates;  // oldest first
};

}  // namespace quenlit
