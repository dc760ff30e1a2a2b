/*
 * Passes usage events to the analytics service once its dependency check has succeeded and while
 * the player's sharing switch is on. Awake starts the check, whose outcome lands in a shared Ready
 * record. Each LogEvent overload goes through Accepting, which notes the event and returns the
 * service only if it should receive it.
 */
#include "services/Analytics.h"

#include "engine/World.h"
#include "util/PrefKeys.h"
#include "util/Prefs.h"

namespace quenlit {

// Set once, when the check's outcome arrives; never cleared.
struct Analytics::Ready {
    const App* app = nullptr;
    bool ready = false;
};

Analytics* Analytics::Instance() {
    engine::World* w = engine::World::CurrentOrNull();
    return w ? w->Instance<Analytics>() : nullptr;
}

void Analytics::Awake() {
    world().RegisterInstance(this);
    mReady = std::make_shared<Ready>();
    platform::AnalyticsClient* sdk = world().Instance<platform::AnalyticsClient>();
    // The record exists by now but stays not ready, so without a service events are noted and go
    // no further.
    if (!sdk) return;
    sdk->SetAnalyticsCollectionEnabled(SharingUsageStatistics());
    // The callback holds its own reference to the record instead of `this`, so an outcome arriving
    // after this component is gone still has somewhere to write.
    sdk->CheckAndFixDependenciesAsync([ready = mReady](platform::AnalyticsClient::DependencyStatus status, const App* app) {
        // Any other outcome leaves analytics off for the run, without a word.
        if (status != platform::AnalyticsClient::DependencyStatus::Available) return;
        ready->app = app;
        ready->ready = true;
    });
}

void Analytics::OnDestroy() { world().UnregisterInstance(this); }

bool Analytics::analyticsReady() {
    Analytics* a = Instance();
    return a && a->mReady && a->mReady->ready;
}

const Analytics::App* Analytics::app() const { return mReady ? mReady->app : nullptr; }

bool Analytics::SharingUsageStatistics() { return Prefs::Load(PREF_SHARE_USAGE_STATISTICS, PREF_SHARE_USAGE_STATISTICS_DEFAULT); }

// Saved even when no service exists; Awake applies the stored choice at the next start.
void Analytics::SetSharingUsageStatistics(bool on) {
    Prefs::Save(PREF_SHARE_USAGE_STATISTICS, on);
    if (platform::AnalyticsClient* sdk = platform::AnalyticsClient::Instance()) sdk->SetAnalyticsCollectionEnabled(on);
}

platform::AnalyticsClient* Analytics::Accepting(const std::string& name, const std::string& param, const std::string& value) {
    platform::AnalyticsClient* sdk = analyticsReady() ? platform::AnalyticsClient::Instance() : nullptr;
    bool kept = sdk && sdk->collectionEnabled();
    // Logged before the answer is returned, so dropped events leave a trace too, with `kept`
    // false.
    engine::World::Current().Log("analytics", {{"name", name}, {"param", param}, {"value", value}, {"kept", kept}});
    return kept ? sdk : nullptr;
}

void Analytics::LogEvent(const std::string& name, const std::string& param, const std::string& value) {
    if (auto* sdk = Accepting(name, param, value)) sdk->LogEvent(name, param, value);
}

void Analytics::LogEvent(const std::string& name, const std::string& param, int value) {
    // The text form is only for the event log; the service gets the number itself.
    if (auto* sdk = Accepting(name, param, std::to_string(value))) sdk->LogEvent(name, param, value);
}

void Analytics::LogEvent(const std::string& name, const std::string& param, long value) {
    if (auto* sdk = Accepting(name, param, std::to_string(value))) sdk->LogEvent(name, param, value);
}

void Analytics::LogEvent(const std::string& name, const std::string& param, double value) {
    if (auto* sdk = Accepting(name, param, std::to_string(value))) sdk->LogEvent(name, param, value);
}

}  // namespace quenlit
