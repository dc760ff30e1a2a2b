#include <gtest/gtest.h>

#include <string>

#include "util/EmailAddress.h"

namespace quenlit {
namespace {

TEST(EmailAddressTest, ThePatternIsTheGivenOneWithItsConditionsAsLookaheads) {
    // The address pattern as the form has always used it, 191 characters.
    std::string given =
        R"re(^(?(")(".+?(?<!\\)"@)|(([0-9a-z]((\.(?!\.))|[-!#\$%&'\*\+/=\?\^`\{\}\|~\w])*)(?<=[0-9a-z])@))(?(\[)(\[(\d{1,3}\.){3}\d{1,3}\])|(([0-9a-z][-\w]*[0-9a-z]*\.)+[a-z0-9][\-a-z0-9]{0,22}[a-z0-9]))$)re";
    ASSERT_EQ(given.size(), 191u);
    given.replace(given.find("(?(\""), 4, "(?(?=\"");
    given.replace(given.find("(?(\\["), 5, "(?(?=\\[");
    EXPECT_EQ(std::string(EmailAddress::PATTERN), given);
}

TEST(EmailAddressTest, AcceptsAndRefusesAddresses) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"john.doe@example.com", true},
        {"a@b.co", true},
        {"John.DOE@Example.COM", true},          // letter case is ignored
        {"user@[192.168.1.1]", true},            // a bracketed IPv4 domain
        {"\"quoted local\"@example.com", true},  // a quoted local part
        {"o'brien+games@mail.example.org", true},
        {"jürgen@example.de", true},  // \w takes letters beyond ASCII
        {"a@b-c.example.museum", true},
        {"a..b@example.com", false},  // two dots in a row
        {"ab.@example.com", false},   // the local part ends in a dot
        {".ab@example.com", false},
        {"a@example.c", false},  // a one-letter top-level label
        {"a@example.abcdefghijklmnopqrstuvwxyz", false},  // a top-level label past 24
        {"a@example", false},
        {"a@[1.2.3]", false},
        {"", false},
        {"plainaddress", false},
        {"two@@example.com", false},
        {"a b@example.com", false},
        {"a@b.co and more", false},  // the whole text must match
        {"\xff\xfe@example.com", false},  // not UTF-8 at all
    };
    for (const Case& c : cases) EXPECT_EQ(EmailAddress::IsValid(c.text), c.valid) << c.text;
}

}  // namespace
}  // namespace quenlit
