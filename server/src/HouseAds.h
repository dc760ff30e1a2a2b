// The advertising service's server side: GET /ads/banner and GET /ads/interstitial with the
// game's ad unit id (`?unit=ID`) answer either a creative — its id, headline, the address
// a tap opens and a PNG (base64) — or no fill, as JSON. Which requests fill and how long
// each answer waits are settings (ads_fill, ads_latency_ms), so a game can be tried
// against adverts that fail, succeed or come late. Creatives come from the config file;
// one without an image file gets a picture drawn here at start.
#pragma once

#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace quenlit::server {

class Service;
struct WebReply;

class HouseAds {
public:
    explicit HouseAds(Service& service);
    // `kind` is "banner" or "interstitial"; `query` the text after '?'.
    void Handle(std::string_view kind, std::string_view query, std::function<void(WebReply)> reply);

private:
    struct Creative {
        std::string kind;
        std::string json;  // the whole answer, made once
    };
    bool Fills();

    Service& mService;
    std::vector<Creative> mCreatives;
    std::mutex mMutex;  // the draw and the rotation
    std::mt19937_64 mRandom;
    std::size_t mNext = 0;
};

}  // namespace quenlit::server
