// POST /analytics: one batch of the game's usage events as a URL-encoded form with two
// fields, `b` (the batch's id, chosen by the game) and `e` (a JSON array of
// [name, parameter, type, value] with type "string", "int", "double" or "long" and the
// value as text). A batch is stored whole before the 200 goes out; a batch id seen before
// is answered 200 again and not stored twice, so a game that never heard the first answer
// can send it again. A malformed batch gets 400 and is not stored.
#pragma once

#include <functional>
#include <string>

namespace quenlit::server {

class Service;
struct WebReply;

class AnalyticsIntake {
public:
    explicit AnalyticsIntake(Service& service) : mService(service) {}
    void Post(const std::string& body, std::function<void(WebReply)> reply);

private:
    Service& mService;
};

}  // namespace quenlit::server
