// House adverts and analytics batches: creatives answered or refused as the settings say,
// batches stored whole and once, broken ones refused, and the analytics report.
#include "ServerFixture.h"

#include <sodium.h>

#include <cstdio>

#include "SqliteStore.h"

namespace quenlit::server::test {
namespace {

// Tests adverts and analytics over HTTP against a running test server, and the advert settings by
// loading text directly. The analytics tests post batches, shut the server down, and then look at
// what was stored, either by opening the SQLite store in the data folder or by running the real
// server binary's report command. One shared batch, kBatch, serves both the storing and the report
// test, so their expected counts and positions depend on its contents.
std::string FromBase64(const std::string& text) {
    // Base64 decodes to fewer bytes than it has characters, so the text's own length is room
    // enough; the string is cut to the real length afterwards.
    std::string out(text.size(), '\0');
    std::size_t len = 0;
    // With no characters to ignore and no end pointer, libsodium fails on any stray character. The
    // empty result then fails the PNG signature check in the caller.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.c_str(), text.size(), nullptr, &len, nullptr,
                          sodium_base64_VARIANT_ORIGINAL) != 0)
        return {};
    out.resize(len);
    return out;
}

class Ads : public ServerTest {};

TEST_F(Ads, BannerAndInterstitialAnswerACreativeOfTheirKindWithADrawnPng) {
    for (const char* kind : {"banner", "interstitial"}) {
        HttpAnswer a = Http(port(), "GET", std::string("/ads/") + kind + "?unit=house%2Ftest");
        ASSERT_EQ(a.status, 200) << kind;
        json c = json::parse(a.body, nullptr, false);
        // The parse above reports bad JSON as a discarded value instead of throwing, so this
        // assertion stops the test before the fields are read.
        ASSERT_TRUE(c.is_object()) << a.body.substr(0, 80);
        EXPECT_EQ(c["fill"], true);
        EXPECT_EQ(c["kind"], kind);
        EXPECT_FALSE(c["headline"].get<std::string>().empty());
        EXPECT_EQ(c["target"].get<std::string>().front(), '/');
        std::string png = FromBase64(c["png"].get<std::string>());
        EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n") << kind;
        // IEND names the chunk that closes a PNG, so an image cut short is caught here.
        EXPECT_NE(png.find("IEND"), std::string::npos);
    }
}

TEST_F(Ads, RequestsWithoutAUnitAreRefused) {
    for (const char* target : {"/ads/banner", "/ads/banner?unit=", "/ads/interstitial?other=1", "/ads/banner?unit=%ZZ"})
        EXPECT_EQ(Http(port(), "GET", target).status, 400) << target;
    // The unit is present and well formed, leaving the method as the one thing wrong: hence 405
    // and not 400.
    EXPECT_EQ(Http(port(), "POST", "/ads/banner?unit=x").status, 405);
}

class AdsNoFill : public ServerTest {
    Settings Configure(Settings s) override {
        EXPECT_EQ(s.Set("ads-fill", "0"), "");
        return s;
    }
};

TEST_F(AdsNoFill, EveryRequestIsNoFill) {
    // Asked several times, because a fill rate merely close to zero could pass a single request by
    // luck.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(json::parse(Http(port(), "GET", "/ads/banner?unit=u").body)["fill"], false);
}

TEST(AdsSettings, CreativeLinesAndFillAreCheckedAtLoad) {
    struct Case {
        std::string text;
        bool ok;
    };
    // `ok` means that LoadText returns no error. NaN has its own row because it compares false
    // with any bound, so a check for "below the minimum or above the maximum" would let it in.
    const Case cases[] = {
        {"creative banner a | Hello | /store/maker", true},
        {"creative interstitial b | Hello | https://example.com/x", true},
        {"creative popup c | Hello | /x", false},                    // unknown kind
        {"creative banner d | Hello | javascript:alert(1)", false},  // not a web address
        {"creative banner e | Hello", false},                        // no target
        {"creative banner f | Hello | /x | /nonexistent/picture.png", false},
        {"creative banner g | A | /x\ncreative banner g | B | /y", false},  // same id twice
        {"ads-fill = 0.25", true},
        {"ads_fill = 1.5", false},
        {"ads_fill = nan", false},
        {"ads-latency-ms = 200", true},
    };
    for (const Case& k : cases) {
        // A fresh Settings for each row, so a creative or an error from one row cannot affect the
        // next.
        Settings s;
        EXPECT_EQ(s.LoadText(k.text, "test.conf").empty(), k.ok) << k.text;
    }
}

class Analytics : public ServerTest {};

// Decodes to four events under the id batch-1: Chat/MessageSent twice, Singleplayer/Rematch once,
// and Level/Reached with 9007199254740993. That number is 2^53 + 1, which a double would round to
// 9007199254740992.
const std::string kBatch = "b=batch-1&e=" "%5B%5B%22Chat%22%2C%22MessageSent%22%2C%22string%22%2C%22%22%5D%2C"
                           "%5B%22Singleplayer%22%2C%22Rematch%22%2C%22string%22%2C%22%22%5D%2C"
                           "%5B%22Chat%22%2C%22MessageSent%22%2C%22string%22%2C%22%22%5D%2C"
                           "%5B%22Level%22%2C%22Reached%22%2C%22long%22%2C%229007199254740993%22%5D%5D";

TEST_F(Analytics, ABatchIsStoredWholeAndASecondSendingIsNotStoredAgain) {
    EXPECT_EQ(Http(port(), "POST", "/analytics", kBatch).status, 200);
    // The repeat is answered 200 as well, so a client that lost the first answer can stop sending.
    EXPECT_EQ(Http(port(), "POST", "/analytics", kBatch).status, 200);
    // Shuts the server down before the test opens the same data folder itself.
    mServer.reset();
    std::vector<AnalyticsEvent> events = SqliteStore(mData.path()).Analytics();
    // Four, not eight, as the second sending adds nothing; and not three, as the two equal Chat
    // events inside the batch both count.
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[1].name, "Singleplayer");
    EXPECT_EQ(events[1].param, "Rematch");
    EXPECT_EQ(events[3].type, "long");
    EXPECT_EQ(events[3].value, "9007199254740993");  // kept exactly, past a double's precision
    EXPECT_EQ(events[0].batch, "batch-1");
}

TEST_F(Analytics, BrokenBatchesAreRefusedAndNothingOfThemIsStored) {
    // Supplies a valid batch id, so what is wrong lies in the events or in what a row appends.
    auto form = [](const std::string& events) { return "b=x&e=" + events; };
    const std::string cases[] = {
        "b=x",                                                   // no events
        form("[]"),                                              // empty
        form("not json"),
        form(R"([["Chat","MessageSent","string"]])"),            // three parts
        form(R"([["Chat","MessageSent","string",""],["A","B","int","1.5"]])"),  // second one bad
        form(R"([["A","B","int","99999999999"]])"),              // out of int's range
        form(R"([["A","B","double","inf"]])"),
        form(R"([["","B","string",""]])"),                       // no name
        form(R"([["A","B","colour","red"]])"),                   // unknown type
        form(R"([["A","B","string",""]])") + "&x=1",             // unknown field
        form(R"([["A","B","string",""]])") + "&b=y",             // repeated
    };
    for (const std::string& body : cases) EXPECT_EQ(Http(port(), "POST", "/analytics", body).status, 400) << body;
    mServer.reset();
    // The row with a good first event and a bad second one matters here: storing events one by one
    // as they are checked would leave the good one behind.
    EXPECT_TRUE(SqliteStore(mData.path()).Analytics().empty());
}

TEST_F(Analytics, TheReportCountsEachNameParameterAndValueThenListsTheEvents) {
    ASSERT_EQ(Http(port(), "POST", "/analytics", kBatch).status, 200);
    mServer.reset();
    std::string command = std::string(QUENLIT_SERVER_BINARY) + " report analytics --data " + mData.path();
    FILE* out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::vector<json> lines;
    char line[4096];
    while (std::fgets(line, sizeof line, out)) lines.push_back(json::parse(line, nullptr, false));
    EXPECT_EQ(pclose(out), 0);
    ASSERT_EQ(lines.size(), 3u + 4u);
    EXPECT_EQ(lines[0], (json{{"count", 2}, {"name", "Chat"}, {"param", "MessageSent"}, {"value", ""}}));
    EXPECT_EQ(lines[1]["count"], 1);
    EXPECT_EQ(lines[3]["name"], "Chat");
    EXPECT_EQ(lines[3]["id"], 1);
    // The value is printed as a JSON string, so its digits come through the report unrounded.
    EXPECT_EQ(lines[6]["value"], "9007199254740993");
}

}  // namespace
}  // namespace quenlit::server::test
