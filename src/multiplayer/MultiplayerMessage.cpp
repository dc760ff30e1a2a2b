#include "multiplayer/MultiplayerMessage.h"

#include <charconv>
#include <cstring>
#include <sstream>

#include <pugixml.hpp>

#include "engine/ParseInt.h"

namespace quenlit {

namespace {

std::string LoadError(const char* what) { return std::string(MultiplayerMessage::ERROR_LOAD_XML) + what; }

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

bool AllSpace(const char* s) {
    for (; *s; ++s)
        if (!IsSpace(*s)) return false;
    return true;
}

// pugixml keeps an unknown entity such as "&bogus;" as plain text; a strict reader refuses
// it, and so do we. Numeric references may name any character but NUL and the surrogates:
// our writer turns a control character in a value into one, and it must read back.
bool EntitiesValid(std::string_view text) {
    static constexpr std::string_view named[] = {"amp;", "lt;", "gt;", "quot;", "apos;"};
    for (std::size_t i = text.find('&'); i != std::string_view::npos; i = text.find('&', i + 1)) {
        std::string_view rest = text.substr(i + 1);
        bool ok = false;
        for (std::string_view n : named)
            if (rest.substr(0, n.size()) == n) ok = true;
        if (ok) continue;
        if (rest.empty() || rest[0] != '#') return false;
        bool hex = rest.size() > 1 && rest[1] == 'x';
        std::size_t start = hex ? 2 : 1;
        std::size_t end = rest.find(';', start);
        if (end == std::string_view::npos || end == start || end - start > 8) return false;
        std::optional<std::uint32_t> parsed = engine::ParseInt<std::uint32_t>(rest.substr(start, end - start), hex ? 16 : 10);
        if (!parsed) return false;
        std::uint32_t code = *parsed;
        bool allowed = (code >= 0x1 && code <= 0xD7FF) ||
                       (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
        if (!allowed) return false;
    }
    return true;
}

// Raw control characters other than tab and line breaks are not XML; pugixml would let them
// through, and then what we accepted could not be written back the same way.
bool CharactersValid(std::string_view text) {
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (u < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
    }
    return true;
}

}  // namespace

std::string MultiplayerMessage::Build(const MessagePairs& pairs) {
    pugi::xml_document doc;
    pugi::xml_node root = doc.append_child(MESSAGE);
    for (const auto& [key, value] : pairs) {
        pugi::xml_node child = root.append_child(key.c_str());
        // An empty value gets no text node, so it is written as "<k></k>".
        if (!value.empty()) child.append_child(pugi::node_pcdata).set_value(value.c_str());
    }
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | pugi::format_no_declaration | pugi::format_no_empty_element_tags);
    return out.str();
}

MessagePairs MultiplayerMessage::Header(int type, bool reliable, std::uint32_t messageId, std::string_view from) {
    MessagePairs pairs;
    if (reliable) pairs.emplace_back(MESSAGE_ID, FormatInt(messageId));
    pairs.emplace_back(MESSAGE_TYPE, FormatInt(type));
    if (!from.empty()) pairs.emplace_back(MESSAGE_FROM, std::string(from));
    return pairs;
}

MessagePairs MultiplayerMessage::Hello(std::string_view id, std::string_view name, int colorIndex, std::int64_t lastMessageId, std::string_view yourId) {
    return {{PARTICIPANT_ID, std::string(id)},
            {PARTICIPANT_NAME, std::string(name)},
            {PARTICIPANT_COLOR_INDEX, FormatInt(colorIndex)},
            {PARTICIPANT_LAST_MESSAGE_ID, FormatInt(lastMessageId)},
            {YOUR_PARTICIPANT_ID, std::string(yourId)}};
}

MessagePairs MultiplayerMessage::Confirmation(std::int64_t messageId, std::string_view addressee) {
    return {{MESSAGE_TYPE, FormatInt(TYPE_MESSAGE_CONFIRMATION)},
            {MESSAGE_ID, FormatInt(messageId)},
            {MESSAGE_TO, std::string(addressee)}};
}

std::string MultiplayerMessage::FormatInt(std::int64_t value) {
    // Hand-made so the digits never depend on a locale.
    char buf[24];
    auto [p, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    return std::string(buf, p);
}

std::string MultiplayerMessage::FormatBool(bool value) { return value ? "True" : "False"; }

std::optional<int> MultiplayerMessage::ParseInt(std::string_view text) { return engine::ParseInt<int>(text); }

std::optional<bool> MultiplayerMessage::ParseBool(std::string_view text) {
    auto same = [&](std::string_view word) {
        if (text.size() != word.size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i) {
            char c = text[i];
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            if (c != word[i]) return false;
        }
        return true;
    };
    if (same("true")) return true;
    if (same("false")) return false;
    return std::nullopt;
}

std::string MultiplayerMessage::Parse(std::string_view text, bool reliable, MultiplayerMessage& out) {
    out = MultiplayerMessage();
    std::string code = ParseInto(text, reliable, out);
    // A refused message leaves nothing half-read behind.
    if (!code.empty()) out = MultiplayerMessage();
    return code;
}

std::string MultiplayerMessage::ParseInto(std::string_view text, bool reliable, MultiplayerMessage& out) {
    if (text.size() > MAX_MESSAGE_BYTES) return LoadError("Message too large");
    if (!CharactersValid(text)) return LoadError("Invalid character");
    if (!EntitiesValid(text)) return LoadError("Unknown or invalid entity reference");

    // Fragment mode keeps text outside the root as nodes, so trailing junk and second roots
    // can be seen and refused below; CR and whitespace-only values must survive unchanged.
    pugi::xml_document doc;
    unsigned flags = ((pugi::parse_default & ~pugi::parse_eol) | pugi::parse_ws_pcdata | pugi::parse_fragment);
    pugi::xml_parse_result result = doc.load_buffer(text.data(), text.size(), flags, pugi::encoding_utf8);
    if (!result) return LoadError(result.description());

    pugi::xml_node root;
    for (pugi::xml_node node : doc.children()) {
        if (node.type() == pugi::node_element) {
            if (root) return LoadError("Multiple root elements");
            root = node;
        } else if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            if (node.type() == pugi::node_cdata || !AllSpace(node.value()))
                return LoadError("Text outside the root element");
        }
    }
    if (!root) return ERROR_ROOT_NULL;

    for (pugi::xml_node child : root.children()) {
        if (child.type() != pugi::node_element) continue;
        std::string value;
        for (pugi::xml_node part : child.children()) {
            if (part.type() == pugi::node_pcdata || part.type() == pugi::node_cdata)
                value += part.value();
            else if (part.type() == pugi::node_element)
                return LoadError("Nested element in a message value");
        }
        out.mPairs.emplace_back(child.name(), std::move(value));
    }

    std::optional<std::string> typeText = out.Get(MESSAGE_TYPE);
    std::optional<int> type = typeText ? ParseInt(*typeText) : std::nullopt;
    if (!type) return ERROR_TYPE_PARSE;
    // -1 is the explicit "not defined"; any other code without a meaning is handled as one
    // that has no effect (it is still confirmed, so its sender does not repeat it for ever).
    if (*type == TYPE_NOT_DEFINED) return ERROR_TYPE_NOT_DEFINED;
    out.mType = *type;

    if (reliable) {
        std::optional<std::string> idText = out.Get(MESSAGE_ID);
        std::optional<int> id = idText ? ParseInt(*idText) : std::nullopt;
        // A negative id is a number like any other; like 0 it is never ordered.
        if (!id) return ERROR_ID_PARSE;
        out.mId = *id;
    }
    return {};
}

std::optional<MultiplayerMessage> MultiplayerMessage::SalvageHeader(std::string_view text) {
    if (text.size() > MAX_MESSAGE_BYTES) return std::nullopt;
    auto element = [&](std::string_view key) -> std::optional<std::string> {
        std::string open(1, '<'), close("</");
        open.append(key).push_back('>');
        close.append(key).push_back('>');
        std::size_t start = text.find(open);
        if (start == std::string_view::npos) return std::nullopt;
        start += open.size();
        std::size_t end = text.find(close, start);
        if (end == std::string_view::npos) return std::nullopt;
        return std::string(text.substr(start, end - start));
    };
    std::optional<std::string> idText = element(MESSAGE_ID), typeText = element(MESSAGE_TYPE);
    std::optional<int> id = idText ? ParseInt(*idText) : std::nullopt;
    std::optional<int> type = typeText ? ParseInt(*typeText) : std::nullopt;
    if (!id || *id <= 0 || !type || *type <= TYPE_BYE_MESSAGE || *type == TYPE_PING_MESSAGE || *type == TYPE_PING_MESSAGE_CONFIRMATION)
        return std::nullopt;
    MultiplayerMessage out;
    out.mId = *id;
    out.mType = *type;
    out.mPairs = {{MESSAGE_ID, *idText}, {MESSAGE_TYPE, *typeText}};
    // Ids are compared as written, so only a plain one counts; anything else names nobody.
    auto plain = [](const std::string& v) { return CharactersValid(v) && v.find_first_of("<>&") == std::string::npos; };
    for (const char* key : {MESSAGE_FROM, MESSAGE_TO})
        if (std::optional<std::string> v = element(key); v && plain(*v)) out.mPairs.emplace_back(key, *v);
    return out;
}

std::optional<std::string> MultiplayerMessage::Get(std::string_view key) const {
    for (const auto& [k, v] : mPairs)
        if (k == key) return v;
    return std::nullopt;
}

std::vector<std::string> MultiplayerMessage::GetAll(std::string_view key) const {
    std::vector<std::string> values;
    for (const auto& [k, v] : mPairs)
        if (k == key) values.push_back(v);
    return values;
}

}  // namespace quenlit
