// The plain HTTP side: the game's error reports and feedback (URL-encoded forms, stored
// before the 200 goes out), the connectivity page, the store pages, a health check, and
// the house adverts and analytics batches (handled by HouseAds and AnalyticsIntake).
// A malformed or oversized form gets 400 with a one-line reason and is not stored.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Store.h"

namespace quenlit::server {

class AnalyticsIntake;
class HouseAds;
class Service;

struct WebReply {
    int status = 200;
    std::string contentType = "text/plain; charset=utf-8";
    std::string body;
};

class WebEndpoint {
public:
    explicit WebEndpoint(Service& service);
    ~WebEndpoint();
    void Handle(const std::string& method, std::string_view target, const std::string& body, std::function<void(WebReply)> reply);

    // Decodes application/x-www-form-urlencoded text; on failure returns nothing and sets why.
    static std::optional<FormFields> DecodeForm(std::string_view body, std::string& why);

private:
    void PostForm(const char* kind, const std::vector<const char*>& names, const std::string& body, std::function<void(WebReply)> reply);
    Service& mService;
    std::unique_ptr<HouseAds> mAds;
    std::unique_ptr<AnalyticsIntake> mAnalytics;
};

}  // namespace quenlit::server
