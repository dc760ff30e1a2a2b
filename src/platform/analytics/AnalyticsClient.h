// The analytics service's stand-in. Its dependency check runs on a worker thread: it makes
// sure the game's data folder exists and can be written, and reports the outcome exactly
// once, handed to the main thread at the start of a frame. Once the check has passed, each logged event is
// appended to a queue file in that folder at once and uploaded in batches to POST
// /analytics at the game's `endpoint`: at most every UPLOAD_INTERVAL seconds of game time,
// and at once when the app is paused or quits (waiting up to QUIT_WAIT_MS for the answer).
// A failed upload keeps its events for the next one; a batch the server refuses as
// malformed is dropped. Switching collection off stops logging and deletes the queue.
// Every upload is a harness event "analytics-upload". One per World, on the managers object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/Behaviour.h"

namespace engine {
class WebRequest;
}

namespace quenlit::platform {

class AnalyticsQueue;

class AnalyticsClient : public engine::Behaviour {
public:
    enum class DependencyStatus { Available, UnavailableOther };
    // The service's default application object.
    struct App {
        std::string name;
        std::string dataFolder;
    };

    static constexpr double UPLOAD_INTERVAL = 30.0;
    static constexpr std::size_t MAX_BATCH_EVENTS = 100;
    static constexpr int QUIT_WAIT_MS = 2000;

    AnalyticsClient();
    ~AnalyticsClient() override;

    static AnalyticsClient* Instance();
    void Awake() override;
    void OnDestroy() override;
    void Update() override;
    void OnApplicationPause(bool paused) override;
    void OnApplicationQuit() override;

    // Where the queue lives; by default the file beside the preferences ("" when they are
    // kept in memory, and the check then fails). Set before the check starts.
    void SetQueuePath(std::string path) { mQueuePath = std::move(path); }
    const std::string& queuePath() const { return mQueuePath; }
    static std::string QueuePathFor(const std::string& prefsPath);
    // The server's address, asked at each upload (the game's settings may change it); with
    // none, events wait in the queue.
    void SetEndpoint(std::function<std::string()> endpoint) { mEndpoint = std::move(endpoint); }

    // Starts the check; `done` runs once, on the main thread, with the application object
    // when the dependencies are available (else null).
    using CheckDone = std::function<void(DependencyStatus, const App*)>;
    void CheckAndFixDependenciesAsync(CheckDone done);
    // The application object; null until the check has passed.
    const App* DefaultInstance() const;

    void LogEvent(const std::string& name, const std::string& param, const std::string& value);
    void LogEvent(const std::string& name, const std::string& param, int value);
    void LogEvent(const std::string& name, const std::string& param, double value);
    void LogEvent(const std::string& name, const std::string& param, long value);

    void SetAnalyticsCollectionEnabled(bool on);
    bool collectionEnabled() const { return mEnabled; }
    // Events waiting for an upload (0 before the check has passed).
    std::size_t pendingCount() const;

private:
    struct Check;
    void Log(const std::string& name, const std::string& param, const char* type, std::string value);
    bool Usable();
    void Upload();
    void Finish();

    std::string mQueuePath;
    std::shared_ptr<Check> mCheck;
    std::unique_ptr<AnalyticsQueue> mQueue;
    std::shared_ptr<engine::WebRequest> mUpload;
    std::size_t mUploadCount = 0;
    std::uint64_t mGeneration = 0;  // a deleted queue ignores the answer of an older upload
    std::uint64_t mUploadGeneration = 0;
    double mLastUpload = -UPLOAD_INTERVAL;
    bool mEnabled = true;
    std::string mRunId;
    std::uint64_t mNextEvent = 0;
    std::function<std::string()> mEndpoint;
};

}  // namespace quenlit::platform
