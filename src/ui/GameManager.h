// The application manager: keeps the screen awake, watches the orientation and announces
// its changes on the hub, keeps where the board camera started, tests whether the
// internet is reachable, and posts feedback and error reports to the maker's endpoint.
// Reports that cannot be posted are kept in the preferences and posted again after the
// next successful connectivity test; posting never fails loudly.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "engine/Behaviour.h"
#include "engine/Math.h"
#include "core/CameraStart.h"

namespace quenlit {

class GameManager : public engine::Behaviour, public CameraStart {
public:
    static GameManager* Instance();
    void Awake() override;
    void OnDestroy() override;
    void Start() override;
    void OnApplicationQuit() override;

    static constexpr float ORIENTATION_CHECK_INTERVAL = 0.2f;
    static constexpr const char* GAME_NAME_URL_FORMAT = "quenlit";
    static constexpr const char* FEEDBACK_PATH = "/app/feedback";
    static constexpr const char* ERROR_PATH = "/app/error";
    // Unsent error reports kept for later, newest first to stay.
    static constexpr std::size_t MAX_STORED_ERRORS = 50;
    // The store pages are settings (Config), so they are read when asked for.
    static std::string URL_ANDROID_STORE_KORVANE_URL();
    static std::string URL_ANDROID_STORE_APP_URL();

    float cameraStartFieldOfView = 0;

    // GETs the connectivity address; the result (completed without an error) is raised on
    // the hub and kept in isInternetConnection; on success the stored reports go out.
    void TestInternetConnection();
    // False until the first test completes.
    bool isInternetConnection() const { return mIsInternetConnection; }

    // Posts the feedback form; the form is emptied and closed on success, its send
    // button made usable again on failure. Feedback is not kept for a retry.
    void SendFeedback(const std::string& email, const std::string& message);
    // Posts an error report; on failure it is stored under the preference "error".
    void SendError(const std::string& script, const std::string& method, const std::string& message);
    // Empties the stored reports and sends each again.
    void CheckForUnsentErrors();

    // The product name as one word of capitalised parts: "big red box" gives BigRedBox.
    static std::string GetGameNameNoSpaceFormat();

    using Fields = std::vector<std::pair<std::string, std::string>>;
    // The report's form fields, in the order the endpoint reads them.
    static Fields ErrorReportFields(const std::string& script, const std::string& method, const std::string& message);
    static Fields FeedbackFields(const std::string& email, const std::string& message);
    // "Singleplayer", "Multiplayer-Online", "Multiplayer-Bluetooth-Server", ...
    static std::string GameTypeText();

    // The stored form of unsent reports: "script,method,message" joined by ';'. Inside
    // a field '%', ',' and ';' are written %25, %2C and %3B, so any text comes back whole;
    // reports stored before that (no escapes) read the same.
    static std::string StoredReport(const std::string& script, const std::string& method, const std::string& message);
    struct Report {
        std::string script, method, message;
    };
    // The reports in a stored text; a piece that is not three fields is dropped.
    static std::vector<Report> ParseStoredReports(const std::string& stored);

private:
    engine::Co WatchScreenOrientation();
    engine::Co TestConnection();
    engine::Co PostFeedback(Fields fields);
    engine::Co PostError(Fields fields, std::string stored);

    bool mCheckScreenOrientationChange = false;
    int mPrevScreenOrientation = 0;
    bool mIsInternetConnection = false;
};

}  // namespace quenlit
