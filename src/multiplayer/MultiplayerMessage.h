// One message of a networked match: an ordered list of key/value text pairs written as a
// tiny XML document. Build() gives the exact wire text; Parse() accepts only a well-formed
// document of that shape and names what is wrong with anything else, never throwing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "multiplayer/MessagePairs.h"

namespace quenlit {

class MultiplayerMessage {
public:
    // Root name and header keys.
    static constexpr const char* MESSAGE = "m";
    static constexpr const char* MESSAGE_ID = "_i";
    static constexpr const char* MESSAGE_TYPE = "_t";
    static constexpr const char* MESSAGE_FROM = "_mf";
    static constexpr const char* MESSAGE_TO = "_mt";

    // Payload keys.
    static constexpr const char* PARTICIPANT_ID = "pi";
    static constexpr const char* PARTICIPANT_NAME = "pn";
    static constexpr const char* PARTICIPANT_SELECTED_PLAYER_ID = "pspi";
    static constexpr const char* PARTICIPANT_COLOR_INDEX = "pci";
    static constexpr const char* PARTICIPANT_LAST_MESSAGE_ID = "plmi";
    static constexpr const char* YOUR_PARTICIPANT_ID = "ypi";
    static constexpr const char* CHAT_MESSAGE = "chm";
    static constexpr const char* APP_VERSION = "av";
    static constexpr const char* REQUESTED_BOARD_SIZE = "rbs";
    static constexpr const char* BOARD_SIZE_PREVENT_FURTHER_CHANGES = "bspfch";
    static constexpr const char* SIDE_CLICKED_ID = "sdi";

    // Type codes (18 to 30 are unassigned; -1 means "not defined").
    static constexpr int TYPE_NOT_DEFINED = -1;
    static constexpr int TYPE_MESSAGE_CONFIRMATION = 0;
    static constexpr int TYPE_HELLO_MESSAGE = 1;
    static constexpr int TYPE_BYE_MESSAGE = 2;
    static constexpr int TYPE_PING_MESSAGE = 3;
    static constexpr int TYPE_PING_MESSAGE_CONFIRMATION = 4;
    static constexpr int TYPE_PARTICIPANT_CONNECTED = 5;
    static constexpr int TYPE_PARTICIPANT_READY = 6;
    static constexpr int TYPE_PARTICIPANT_DISCONNECTED = 7;
    static constexpr int TYPE_PARTICIPANT_SELECTED_PLAYER_ID = 8;
    static constexpr int TYPE_PARTICIPANT_SELECTED_PLAYER_ID_CONFLICT = 9;
    static constexpr int TYPE_PARTICIPANT_NAME = 10;
    static constexpr int TYPE_PARTICIPANT_COLOR = 11;
    static constexpr int TYPE_PARTICIPANT_COLOR_CONFLICT = 12;
    static constexpr int TYPE_PARTICIPANTS_INFO = 13;
    static constexpr int TYPE_HOST_STARTS_MATCH = 14;
    static constexpr int TYPE_REMATCH_REQUEST = 15;
    static constexpr int TYPE_CHAT_MESSAGE = 16;
    static constexpr int TYPE_APP_VERSION = 17;
    static constexpr int TYPE_REQUEST_BOARD_SIZE_CHANGE = 31;
    static constexpr int TYPE_BOARD_SIZE_CHANGE_ACCEPTED = 32;
    static constexpr int TYPE_BOARD_SIZE_CHANGE_REJECTED = 33;
    static constexpr int TYPE_SIDE_CLICKED = 34;

    // Peer text above this many bytes is refused unread: no real message comes near it, and
    // it bounds what one peer can make us allocate.
    static constexpr std::size_t MAX_MESSAGE_BYTES = 64 * 1024;

    // Parse failure codes. A malformed-XML code is this prefix plus a short description.
    static constexpr const char* ERROR_LOAD_XML = "load-xml-exception-";
    static constexpr const char* ERROR_ROOT_NULL = "root-null";
    static constexpr const char* ERROR_TYPE_PARSE = "messageType-parse-error";
    static constexpr const char* ERROR_TYPE_NOT_DEFINED = "messageType-not-defined";
    static constexpr const char* ERROR_ID_PARSE = "messageId-parse-error";

    // The wire text of the pairs, in order. Keys must be valid XML names (all of ours are).
    // XML cannot carry NUL, so a value ends at its first NUL; other control characters are
    // written as character references and read back as they were.
    static std::string Build(const MessagePairs& pairs);

    // Header pairs in wire order: "_i" only when reliable ("0" for an uncounted message),
    // "_t", then "_mf" only when `from` is not empty.
    static MessagePairs Header(int type, bool reliable, std::uint32_t messageId, std::string_view from);
    // A confirmation: "_t" "0", "_i" the confirmed id, "_mt" the addressee.
    static MessagePairs Confirmation(std::int64_t messageId, std::string_view addressee);
    // A hello's payload: the sender's id, name, colour index and last message id, then the
    // addressee's id as the sender knows it.
    static MessagePairs Hello(std::string_view id, std::string_view name, int colorIndex, std::int64_t lastMessageId, std::string_view yourId);

    static std::string FormatInt(std::int64_t value);
    static std::string FormatBool(bool value);
    // Strict 32-bit signed decimal: optional '-', digits only, no spaces or '+'.
    static std::optional<int> ParseInt(std::string_view text);
    // "True" / "False", letter case ignored.
    static std::optional<bool> ParseBool(std::string_view text);

    // Parses peer text into `out` (left empty on failure). Returns an empty string on success, otherwise one of the
    // codes above. "_t" must be present and a 32-bit integer other than -1; "_i" is required
    // only when `reliable` (otherwise the id reads as 0).
    static std::string Parse(std::string_view text, bool reliable, MultiplayerMessage& out);

    // The header of a counted message whose text does not parse, read leniently from the
    // text itself: "_i" above 0, "_t" one of the payload types, "_mf" and "_mt" when there.
    // Nothing when no such header can be found. The layer uses it only to confirm and
    // count such a message, never to handle it.
    static std::optional<MultiplayerMessage> SalvageHeader(std::string_view text);

    int type() const { return mType; }
    int id() const { return mId; }
    const MessagePairs& pairs() const { return mPairs; }
    // The value of the first element with that key, if any.
    std::optional<std::string> Get(std::string_view key) const;
    // Every value with that key, in document order (participant lists repeat their keys).
    std::vector<std::string> GetAll(std::string_view key) const;

private:
    static std::string ParseInto(std::string_view text, bool reliable, MultiplayerMessage& out);

    int mType = TYPE_NOT_DEFINED;
    int mId = 0;
    MessagePairs mPairs;
};

}  // namespace quenlit
