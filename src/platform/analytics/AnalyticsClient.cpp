/*
 * Checks on a worker thread that the queue's folder can be written, then records events in a queue
 * file and uploads them in batches. Logging and uploading both go through Usable, which opens the
 * queue on first use once the check has passed and while collection is on. Update, pause and quit
 * call Finish before Upload, so an answered batch leaves the queue before the next one is built.
 * One upload runs at a time, and a generation number keeps its answer away from a queue created
 * after it was sent.
 */
#include "platform/analytics/AnalyticsClient.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "engine/World.h"
#include "platform/analytics/AnalyticsQueue.h"

namespace quenlit::platform {

// What the worker thread and the main thread share: the thread itself, and the outcome,
// written once by the worker.
struct AnalyticsClient::Check {
    std::thread worker;
    // Set after app is filled in; a thread that reads true here may therefore read app.
    std::atomic<bool> passed{false};
    App app;
};

namespace {

bool FolderWritable(const std::string& folder) {
    std::error_code ec;
    // The error is not looked at, since a folder that could not be made shows up as a failed open
    // below.
    std::filesystem::create_directories(folder, ec);
    std::string probe = folder + "/.analytics-probe-" + std::to_string(getpid());
    int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool wrote = write(fd, "ok", 2) == 2;
    // Closed before the result is returned, so the probe is removed whether or not the write
    // succeeded.
    bool closed = close(fd) == 0;
    unlink(probe.c_str());
    return wrote && closed;
}

// Always 16 digits, padded with zeros, plus the terminator: 255 becomes 00000000000000ff.
std::string Hex64(std::uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

}  // namespace

AnalyticsClient::AnalyticsClient() : mCheck(std::make_shared<Check>()) {
    std::random_device rd;
    // Joins two 32-bit draws into 64 bits. The run id starts every event id, which keeps events
    // left by an earlier run apart from new ones.
    mRunId = Hex64((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
}

// Destroying a std::thread that is still joinable ends the program, so this covers the case where
// OnDestroy did not run.
AnalyticsClient::~AnalyticsClient() {
    if (mCheck->worker.joinable()) mCheck->worker.join();
}

AnalyticsClient* AnalyticsClient::Instance() {
    engine::World* w = engine::World::CurrentOrNull();
    return w ? w->Instance<AnalyticsClient>() : nullptr;
}

// "save/prefs.txt" becomes "save/prefs.analytics". Other names keep their ending, and so does a
// bare ".txt", which is not longer than the suffix.
std::string AnalyticsClient::QueuePathFor(const std::string& prefsPath) {
    std::string base = prefsPath;
    if (base.size() > 4 && base.compare(base.size() - 4, 4, ".txt") == 0) base.resize(base.size() - 4);
    return base + ".analytics";
}

void AnalyticsClient::Awake() {
    world().RegisterInstance(this);
    // A path set before Awake wins; preferences without a path leave it empty.
    if (mQueuePath.empty() && !world().prefs().path().empty()) mQueuePath = QueuePathFor(world().prefs().path());
}

void AnalyticsClient::OnDestroy() {
    if (mCheck->worker.joinable()) mCheck->worker.join();
    world().UnregisterInstance(this);
}

void AnalyticsClient::CheckAndFixDependenciesAsync(CheckDone done) {
    // The thread stays joinable after its work ends, so a later call returns here and its callback
    // is not run.
    if (mCheck->worker.joinable()) return;  // one check a run
    // These values are read on the calling thread and copied, so the worker itself uses the World
    // only to post.
    std::string folder = std::filesystem::path(mQueuePath).parent_path().string();
    std::string name = world().platform().productName();
    engine::World* w = &world();
    // The worker is joined before this component goes, and the World outlives it.
    mCheck->worker = std::thread([check = mCheck, folder, name, w, done = std::move(done)] {
        bool ok = !folder.empty() && FolderWritable(folder);
        if (ok) {
            // Must come before the flag, which publishes it to the main thread.
            check->app = App{name, folder};
            check->passed = true;
        }
        // Posted on failure as well. The captured check keeps app alive for the pointer handed to
        // the callback.
        w->Post([check, ok, done] {
            if (done) done(ok ? DependencyStatus::Available : DependencyStatus::UnavailableOther, ok ? &check->app : nullptr);
        });
    });
}

const AnalyticsClient::App* AnalyticsClient::DefaultInstance() const { return mCheck->passed ? &mCheck->app : nullptr; }

// Creates the queue when first needed, also after collection was switched off and on again. A
// queue that failed to open is kept, so opening is not retried on each call.
bool AnalyticsClient::Usable() {
    if (!mEnabled || !mCheck->passed) return false;
    if (!mQueue) {
        mQueue = std::make_unique<AnalyticsQueue>();
        mQueue->Open(mQueuePath);
    }
    return mQueue->isOpen();
}

std::size_t AnalyticsClient::pendingCount() const { return mQueue ? mQueue->pending().size() : 0; }

void AnalyticsClient::Log(const std::string& name, const std::string& param, const char* type, std::string value) {
    if (!Usable()) return;
    // Ids count up within the run (run id, then -0, -1 and so on) and do not restart when the
    // queue is deleted.
    mQueue->Append(AnalyticsQueue::Event{mRunId + "-" + std::to_string(mNextEvent++), name, param, type, std::move(value)});
}

void AnalyticsClient::LogEvent(const std::string& name, const std::string& param, const std::string& value) { Log(name, param, "string", value); }
void AnalyticsClient::LogEvent(const std::string& name, const std::string& param, int value) { Log(name, param, "int", std::to_string(value)); }
void AnalyticsClient::LogEvent(const std::string& name, const std::string& param, long value) { Log(name, param, "long", std::to_string(value)); }
// 17 significant digits let a double be read back exactly; 0.1 is written as 0.10000000000000001.
void AnalyticsClient::LogEvent(const std::string& name, const std::string& param, double value) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", value);
    Log(name, param, "double", buf);
}

void AnalyticsClient::SetAnalyticsCollectionEnabled(bool on) {
    mEnabled = on;
    if (on) return;
    // An upload in flight is not cancelled; the new number makes Finish leave a later queue alone
    // when its answer comes.
    ++mGeneration;
    if (mQueue) mQueue->Delete();
    mQueue.reset();
    // Never opened this run: the file an earlier run left goes too.
    if (!mQueuePath.empty()) std::remove(mQueuePath.c_str());
}

void AnalyticsClient::Upload() {
    if (mUpload || !mEndpoint || !Usable() || mQueue->pending().empty()) return;
    const auto& pending = mQueue->pending();
    // Remembered so that Finish drops just these events, while ones appended meanwhile stay behind
    // them. 250 waiting events go as 100, 100 and 50.
    mUploadCount = std::min(pending.size(), MAX_BATCH_EVENTS);
    nlohmann::json events = nlohmann::json::array();
    for (std::size_t i = 0; i < mUploadCount; ++i) events.push_back({pending[i].name, pending[i].param, pending[i].type, pending[i].value});
    // Named by its first event and its size, the same batch sent again after a lost answer
    // is known to the server.
    std::string batch = pending[0].id + "+" + std::to_string(mUploadCount);
    mUploadGeneration = mGeneration;
    // Counted from the start of the upload, so after a failure Update also waits out the interval.
    mLastUpload = world().time();
    mUpload = world().web().PostForm(mEndpoint() + "/analytics",
                                     {{"b", batch}, {"e", events.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)}});
}

void AnalyticsClient::Finish() {
    if (!mUpload || !mUpload->isDone()) return;
    // Empties mUpload, which lets Upload start the next batch.
    std::shared_ptr<engine::WebRequest> done = std::move(mUpload);
    // A batch the server calls malformed would be refused for ever: it goes.
    bool delivered = done->error().empty() || (done->responseCode() >= 400 && done->responseCode() < 500);
    world().Log("analytics-upload", {{"events", static_cast<std::int64_t>(mUploadCount)}, {"ok", done->error().empty()}, {"error", done->error()}});
    // A 404 drops the batch like a success does; a 503 or a lost connection keeps it for another
    // try.
    if (delivered && mUploadGeneration == mGeneration && mQueue) mQueue->DropFront(mUploadCount);
}

void AnalyticsClient::Update() {
    Finish();
    // An empty queue makes Upload return without touching mLastUpload, so the first event after a
    // quiet spell goes at the next Update.
    if (!mUpload && world().time() - mLastUpload >= UPLOAD_INTERVAL && mCheck->passed) Upload();
}

void AnalyticsClient::OnApplicationPause(bool paused) {
    if (!paused) return;
    Finish();
    Upload();
}

void AnalyticsClient::OnApplicationQuit() {
    Finish();
    Upload();
    // The last batch gets a moment to go; what does not is sent at the next start.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(QUIT_WAIT_MS);
    // Requests are polled here by hand while the loop holds up the thread; the Finish that follows
    // takes an answered batch out of the file.
    while (mUpload && !mUpload->isDone() && std::chrono::steady_clock::now() < until) {
        world().web().Poll();
        if (!mUpload->isDone()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Finish();
}

}  // namespace quenlit::platform
