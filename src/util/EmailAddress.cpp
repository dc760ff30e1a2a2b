#include "util/EmailAddress.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdio>
#include <memory>

namespace quenlit {

// PCRE2 has no bare-character conditions, so they are written as the lookaheads they mean.
const char* const EmailAddress::PATTERN =
    R"re(^(?(?=")(".+?(?<!\\)"@)|(([0-9a-z]((\.(?!\.))|[-!#\$%&'\*\+/=\?\^`\{\}\|~\w])*)(?<=[0-9a-z])@))(?(?=\[)(\[(\d{1,3}\.){3}\d{1,3}\])|(([0-9a-z][-\w]*[0-9a-z]*\.)+[a-z0-9][\-a-z0-9]{0,22}[a-z0-9]))$)re";

namespace {

struct CodeFree {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data* m) const { pcre2_match_data_free(m); }
};
using CodePtr = std::unique_ptr<pcre2_code, CodeFree>;

CodePtr Compile() {
    int error = 0;
    PCRE2_SIZE offset = 0;
    // UTF and UCP so that \w takes letters beyond ASCII, as a person's name may have them.
    CodePtr code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(EmailAddress::PATTERN), PCRE2_ZERO_TERMINATED,
                               PCRE2_CASELESS | PCRE2_UTF | PCRE2_UCP, &error, &offset, nullptr));
    if (!code) {
        PCRE2_UCHAR message[256];
        pcre2_get_error_message(error, message, sizeof message);
        std::fprintf(stderr, "quenlit: the e-mail pattern does not compile at %zu: %s\n", static_cast<std::size_t>(offset),
                     reinterpret_cast<const char*>(message));
        return code;
    }
    // Without JIT the interpreter answers the same, only slower.
    pcre2_jit_compile(code.get(), PCRE2_JIT_COMPLETE);
    return code;
}

}  // namespace

bool EmailAddress::IsValid(std::string_view text) {
    static const CodePtr code = Compile();
    if (!code) return false;
    std::unique_ptr<pcre2_match_data, MatchDataFree> match(pcre2_match_data_create_from_pattern(code.get(), nullptr));
    if (!match) return false;
    // Invalid UTF-8 makes the match fail with an error code, which is a refusal too.
    const char* subject = text.data() ? text.data() : "";
    int rc = pcre2_match(code.get(), reinterpret_cast<PCRE2_SPTR>(subject), text.size(), 0, 0, match.get(), nullptr);
    return rc >= 0;
}

}  // namespace quenlit
