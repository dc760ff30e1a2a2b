// Usage events: a name, one parameter name and its value. Until the analytics service's
// dependency check has passed (it runs on another thread; its outcome only ever sets the
// ready flag, once), events are dropped without notice; a failed check leaves analytics
// off for the run. The player's "Share usage statistics" switch (on by default) stops
// logging and deletes what is queued. Every call is noted in the event log as
// "analytics", with `kept` saying whether it went to the service.
#pragma once

#include <memory>
#include <string>

#include "engine/Behaviour.h"
#include "platform/analytics/AnalyticsClient.h"

namespace quenlit {

class Analytics : public engine::Behaviour {
public:
    using App = platform::AnalyticsClient::App;

    static Analytics* Instance();
    void Awake() override;
    void OnDestroy() override;

    static void LogEvent(const std::string& name, const std::string& param, const std::string& value);
    static void LogEvent(const std::string& name, const std::string& param, int value);
    static void LogEvent(const std::string& name, const std::string& param, double value);
    static void LogEvent(const std::string& name, const std::string& param, long value);

    // The current World's ready flag.
    static bool analyticsReady();
    // The service's application object once the check has passed, else null.
    const App* app() const;

    // The "Share usage statistics" switch, kept in the preferences.
    static bool SharingUsageStatistics();
    static void SetSharingUsageStatistics(bool on);

private:
    struct Ready;
    // Logs the call and answers whether the service should get it.
    static platform::AnalyticsClient* Accepting(const std::string& name, const std::string& param, const std::string& value);

    std::shared_ptr<Ready> mReady;
};

}  // namespace quenlit
