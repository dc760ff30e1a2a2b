/*
 * Runs the application's background work as coroutines: one polls the orientation until quit, the
 * others each wait for a single web request and then act on its result. A failed error post
 * appends its report to one preference string, and a successful connectivity test empties that
 * string and posts the reports again. The text helpers at the top define the string's format, so
 * escaping, splitting and parsing must change together. Start launches the watcher and the first
 * connectivity test; feedback goes back to FeedbackUI when its post ends.
 */
#include "ui/GameManager.h"

#include <algorithm>

#include <memory>

#include "core/EventHandler.h"
#include "core/GameController.h"
#include "engine/PercentEscape.h"
#include "engine/World.h"
#include "multiplayer/Multiplayer.h"
#include "services/Ads.h"
#include "util/Error.h"
#include "ui/FeedbackUI.h"
#include "ui/Toast.h"
#include "util/Config.h"
#include "util/PrefKeys.h"
#include "util/Prefs.h"
#include "util/ScreenUtil.h"

namespace quenlit {

namespace {

const char* TechnologyName(Multiplayer::Technology t) {
    switch (t) {
        case Multiplayer::Technology::Online: return "Online";
        case Multiplayer::Technology::Bluetooth: return "Bluetooth";
        case Multiplayer::Technology::Wifi: return "Wifi";
    }
    return "";
}

const char* RoleName(Multiplayer::CommunicationRole r) {
    switch (r) {
        case Multiplayer::CommunicationRole::Client: return "Client";
        case Multiplayer::CommunicationRole::Server: return "Server";
        case Multiplayer::CommunicationRole::None: return "None";
    }
    return "";
}

// Only the three characters that carry meaning in the stored text are escaped.
std::string EscapeField(const std::string& s) {
    // The '%' must be escaped along with the separators, or a message that literally contains %2C
    // would come back with a comma. The text "a,b%" is stored as "a%2Cb%25".
    return engine::PercentEscaped(s, [](unsigned char c, std::size_t) { return c == '%' || c == ',' || c == ';'; });
}

// Any other '%' is left as it is, so reports stored unescaped by older builds survive.
std::string UnescapeField(const std::string& s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Two characters must follow the '%', so one closer to the end is copied as it is. "%3b"
        // gives ';' because the letters are raised to upper case first, while "%41" matches no
        // code and stays.
        if (s[i] == '%' && i + 2 < s.size()) {
            std::string code = s.substr(i + 1, 2);
            for (char& c : code)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            char decoded = code == "25" ? '%' : code == "2C" ? ',' : code == "3B" ? ';' : 0;
            if (decoded) {
                out += decoded;
                // Skips the two code characters; the loop's own step passes the '%'. Decoded text
                // is not scanned again, so "%252C" gives "%2C" and not a comma.
                i += 2;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// Empty parts are kept: "a,,b" gives three parts and an empty string gives one. ParseStoredReports
// depends on this, since a report with an empty message must still count three fields.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}

}  // namespace

GameManager* GameManager::Instance() { return engine::World::Current().Instance<GameManager>(); }
void GameManager::Awake() {
    world().RegisterInstance(this);
    // The second registration lets code that knows only CameraStart find this same object.
    // OnDestroy has to remove both.
    world().RegisterInstance<CameraStart>(this);
}
void GameManager::OnDestroy() {
    world().UnregisterInstance(this);
    world().UnregisterInstance<CameraStart>(this);
}

std::string GameManager::URL_ANDROID_STORE_KORVANE_URL() { return Config::Get(Config::STORE_MAKER_URL); }
std::string GameManager::URL_ANDROID_STORE_APP_URL() { return Config::Get(Config::STORE_APP_URL); }

void GameManager::Start() {
    // The preference store's problems (an unreadable file, a failed save) are the game's
    // errors like any other; one met while opening the file arrives now.
    world().prefs().SetProblemSink([](const std::string& method, const std::string& code) { Error("PreferenceStore", method, code); });
    world().screen().sleepTimeout = -1;  // never sleep while the game runs
    // Taken before the watcher starts, so that its first check compares with the real orientation
    // and does not announce a turn that never happened.
    mPrevScreenOrientation = static_cast<int>(ScreenUtil::screenOrientation());
    mCheckScreenOrientationChange = true;
    StartCoroutine(WatchScreenOrientation());
    TestInternetConnection();
}

void GameManager::OnApplicationQuit() {
    mCheckScreenOrientationChange = false;
    Ads::DestroyBanner();
    Ads::DestroyInterstitial();
    // Unsent error reports must outlive the run; nothing else writes the store at quit.
    Prefs::SaveToDisk();
}

engine::Co GameManager::WatchScreenOrientation() {
    while (mCheckScreenOrientationChange) {
        co_await engine::WaitSeconds{ORIENTATION_CHECK_INTERVAL};
        // Quit may clear the flag during the wait. Testing it again here keeps the watcher from
        // reloading ads that OnApplicationQuit has already destroyed.
        if (!mCheckScreenOrientationChange) break;
        int now = static_cast<int>(ScreenUtil::screenOrientation());
        if (now != mPrevScreenOrientation) {
            mPrevScreenOrientation = now;
            Ads::ReloadAds();
            EventHandler::ScreenOrientationChanged();
        }
    }
}

void GameManager::TestInternetConnection() { StartCoroutine(TestConnection()); }

engine::Co GameManager::TestConnection() {
    std::shared_ptr<engine::WebRequest> request = world().web().Get(Config::Get(Config::CONNECTIVITY_URL));
    co_await engine::WebRequest::Wait(request);
    bool result = request->error().empty();
    EventHandler::InternetConnectionStatusChanged(result);
    mIsInternetConnection = result;
    if (result) CheckForUnsentErrors();
}

std::string GameManager::GetGameNameNoSpaceFormat() {
    std::string name = engine::World::Current().platform().productName();
    std::string out;
    for (const std::string& word : Split(name, ' ')) {
        // Neighbouring, leading or trailing spaces make empty words, which add nothing: " my
        // GAME" gives "MyGame". Only the letters a to z change case; other characters are copied.
        if (word.empty()) continue;
        for (std::size_t i = 0; i < word.size(); ++i) {
            char c = word[i];
            if (i == 0 && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            if (i > 0 && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            out += c;
        }
    }
    return out;
}

std::string GameManager::GameTypeText() {
    GameController* gc = GameController::Instance();
    // A missing controller counts as single player, so a report can be built before a game exists.
    if (!gc || gc->gameType == GameController::GameType::Singleplayer) return "Singleplayer";
    std::string gt = "Multiplayer";
    if (Multiplayer* mp = Multiplayer::Instance()) {
        gt += "-";
        gt += TechnologyName(mp->technology);
        // The role is added only for client-server play; with another architecture the text ends
        // after the technology.
        if (mp->communicationArchitecture == Multiplayer::CommunicationArchitecture::ClientServer) {
            gt += "-";
            gt += RoleName(mp->communicationRole);
        }
    }
    return gt;
}

// Apart from the three arguments, the values are read at the moment of the call. A stored report
// keeps just those three, so when it is sent again its version and game type are the ones current
// at that time.
GameManager::Fields GameManager::ErrorReportFields(const std::string& script, const std::string& method, const std::string& message) {
    engine::Platform& p = engine::World::Current().platform();
    return {{"a", p.productName()}, {"av", p.version()}, {"s", script},         {"m", method},
            {"gt", GameTypeText()}, {"gv", ""},          {"p", ""},             {"ms", message},
            {"dm", p.deviceModel()}, {"dt", p.deviceType()}, {"os", p.operatingSystem()}};
}

GameManager::Fields GameManager::FeedbackFields(const std::string& email, const std::string& message) {
    engine::Platform& p = engine::World::Current().platform();
    return {{"a", p.productName()},  {"av", p.version()},    {"e", email},
            {"m", message},          {"dm", p.deviceModel()}, {"dt", p.deviceType()},
            {"os", p.operatingSystem()}};
}

void GameManager::SendFeedback(const std::string& email, const std::string& message) {
    StartCoroutine(PostFeedback(FeedbackFields(email, message)));
}

// The fields are taken by value because the coroutine outlives the call that started it; a
// reference to the caller's temporary would dangle after the wait.
engine::Co GameManager::PostFeedback(Fields fields) {
    std::shared_ptr<engine::WebRequest> request = world().web().PostForm(Config::Get(Config::ENDPOINT) + FEEDBACK_PATH, fields);
    co_await engine::WebRequest::Wait(request);
    // Looked up after the wait, as either object may have come or gone while the request was under
    // way.
    Toast* toast = Toast::Instance();
    FeedbackUI* form = FeedbackUI::Instance();
    if (request->error().empty()) {
        if (toast) toast->Show("Thank you for your feedback", Toast::DURATION_LONG);
        if (form) {
            form->ClearFeedback();
            form->Hide();
        }
    } else {
        if (toast) toast->Show("Feedback failed to send, check internet connection", Toast::DURATION_LONG);
        if (form) form->EnableSend();
    }
}

void GameManager::SendError(const std::string& script, const std::string& method, const std::string& message) {
    StartCoroutine(PostError(ErrorReportFields(script, method, message), StoredReport(script, method, message)));
}

engine::Co GameManager::PostError(Fields fields, std::string stored) {
    std::shared_ptr<engine::WebRequest> request = world().web().PostForm(Config::Get(Config::ENDPOINT) + ERROR_PATH, fields);
    co_await engine::WebRequest::Wait(request);
    if (request->error().empty()) co_return;
    // The store is read after the wait, and no other wait lies between this and the save. Several
    // posts that fail together therefore add to each other's result instead of overwriting it.
    std::string pending = Prefs::Load(PREF_ERROR, PREF_ERROR_DEFAULT);
    if (!pending.empty()) pending += ';';
    pending += stored;
    // A peer can cause errors faster than an unreachable endpoint takes them: keep the
    // newest reports only, so the store never grows without bound.
    std::size_t count = static_cast<std::size_t>(std::count(pending.begin(), pending.end(), ';')) + 1;
    // Escaping leaves no ';' inside a field, so the count is the separators plus one. New reports
    // join at the end: with 51, one pass erases up to and including the first ';', which drops the
    // oldest and leaves 50.
    for (std::size_t cut = 0; count > MAX_STORED_ERRORS; --count) {
        cut = pending.find(';');
        pending.erase(0, cut + 1);
    }
    Prefs::Save(PREF_ERROR, pending);
}

void GameManager::CheckForUnsentErrors() {
    std::string stored = Prefs::Load(PREF_ERROR, PREF_ERROR_DEFAULT);
    if (stored.empty()) return;
    // Emptied before sending, because a post that fails appends its report again. Clearing
    // afterwards could wipe such a report, and not clearing would store it twice.
    Prefs::Save(PREF_ERROR, std::string());
    for (const Report& r : ParseStoredReports(stored)) SendError(r.script, r.method, r.message);
}

std::string GameManager::StoredReport(const std::string& script, const std::string& method, const std::string& message) {
    return EscapeField(script) + ',' + EscapeField(method) + ',' + EscapeField(message);
}

std::vector<GameManager::Report> GameManager::ParseStoredReports(const std::string& stored) {
    std::vector<Report> out;
    for (const std::string& piece : Split(stored, ';')) {
        std::vector<std::string> parts = Split(piece, ',');
        if (parts.size() != 3) continue;
        out.push_back({UnescapeField(parts[0]), UnescapeField(parts[1]), UnescapeField(parts[2])});
    }
    return out;
}

}  // namespace quenlit
