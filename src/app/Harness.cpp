/*
 * Runs a script of one-line commands against a world, turning them into input, direct calls and
 * frames. Run reads lines and passes each to Execute, which splits it into words, moves the event
 * window and hands over to a command method; most of these step at least one frame so that the
 * next line sees the result. The constructor's log sink fills an event queue that `until`
 * searches, and Execute trims it. Every failure goes through Fail, which keeps the message with
 * its script line, and the first one ends the run.
 */
#include "app/Harness.h"
#include "app/HarnessInput.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>
#include <thread>

#include "app/ScreenControls.h"
#include "core/GameController.h"
#include "core/GameRecord.h"
#include "core/Side.h"
#include "engine/Camera.h"
#include "engine/Canvas.h"
#include "engine/FileStore.h"
#include "engine/GameObject.h"
#include "engine/InputField.h"
#include "engine/ParseInt.h"
#include "engine/PngFile.h"
#include "engine/Slider.h"
#include "engine/Toggle.h"
#include "engine/ToggleGroup.h"
#include "engine/Widgets.h"
#include "engine/World.h"
#include "engine/headless/OffscreenRenderer.h"
#include "scene/Operations.h"
#include "scene/SingleplayerStart.h"

namespace quenlit {

namespace {

// Runs of blanks count as one separator and there is no quoting, so a value with spaces comes
// apart here; `set` goes back to the line itself for that reason.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    std::string w;
    while (in >> w) out.push_back(w);
    return out;
}

// The bounds keep the number well inside an int, and `out` is unchanged when the text is refused.
bool ToInt(const std::string& s, int& out) {
    std::optional<int> v = engine::ParseInt<int>(s, -1000000000, 1000000000);
    if (v) out = *v;
    return v.has_value();
}

// stod throws when there is no number or it is out of range, and stops early at other text, so
// "3s" is refused by the length check. The upper limit is one day, which keeps the frame count
// from FramesFor small enough for an int.
bool ToSeconds(const std::string& s, double& out) {
    std::size_t used = 0;
    try {
        out = std::stod(s, &used);
        return used == s.size() && std::isfinite(out) && out >= 0 && out <= 86400;
    } catch (...) {
        return false;
    }
}

// Accepts "inf" and "nan" as stod does, so callers that need a finite number test for it
// themselves.
bool ToNumber(const std::string& s, double& out) {
    std::size_t used = 0;
    try {
        out = std::stod(s, &used);
        return used == s.size();
    } catch (...) {
        return false;
    }
}

// Rounds to the nearest frame: at 60 frames a second 0.5 s gives 30 frames, 0.01 s gives 1 and
// 0.005 s gives none.
int FramesFor(double seconds) { return static_cast<int>(std::llround(seconds * Harness::FRAME_RATE)); }

// The steady clock never jumps when the system time is changed, which the frame deadlines rely on.
std::int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Gathers the active objects below `go` whose path is `path` or ends with it at a slash.
// "Menu/Play" finds "Canvas/Menu/Play" but not "Canvas/SubMenu/Play". An inactive object hides
// everything below it.
void Collect(engine::GameObject& go, const std::string& path, std::vector<engine::GameObject*>& out) {
    for (std::size_t i = 0; i < go.childCount(); ++i) {
        engine::GameObject* c = go.GetChild(i);
        if (!c->activeInHierarchy()) continue;
        std::string p = c->Path();
        // The size test comes first because the subtractions after it would wrap around for a
        // shorter path, and because a character must exist before the match to be compared with
        // the slash.
        if (p == path || (p.size() > path.size() && p.compare(p.size() - path.size(), path.size(), path) == 0 &&
                          p[p.size() - path.size() - 1] == '/'))
            out.push_back(c);
        Collect(*c, path, out);
    }
}

}  // namespace

// The fixed rate must match the step length that StepFrames passes, so both use FRAME_RATE. The
// sink is added here, before any command, so events logged by the first command are already kept.
Harness::Harness(engine::World& world, bool realtime) : mWorld(world), mRealtime(realtime) {
    mWorld.SetFixedRate(FRAME_RATE);
    engine::PngFile::InstallDecoder();
    // As the journal shows them: a long peer text is cut there, and `until` sees the same.
    mWorld.log().AddSink([this](const engine::LogEvent& e) { mEvents.push_back(engine::Kept(e)); });
}

Harness::~Harness() = default;

// Input fed before the call is seen by the first step, and NewFrame follows each step. Once the
// world has been asked to quit, the remaining frames are skipped, so callers cannot count on n
// frames having run.
void Harness::StepFrames(int n) {
    for (int i = 0; i < n && !mWorld.quitRequested(); ++i) {
        if (mRealtime) {
            std::int64_t now = NowNs();
            // 0 means no frame has been paced yet, so the first one is due at once.
            if (mNextFrameDue == 0) mNextFrameDue = now;
            if (mNextFrameDue > now) std::this_thread::sleep_for(std::chrono::nanoseconds(mNextFrameDue - now));
            // The next deadline grows from the last deadline and not from the time of waking. At
            // 60 Hz it moves by 16666666 ns, and a slow frame is made up for by shorter sleeps
            // after it.
            mNextFrameDue += 1000000000LL / FRAME_RATE;
        }
        mWorld.Step(1.0f / FRAME_RATE);
        mWorld.input().NewFrame();
    }
}

// Hands the code back so that a command can fail in one return statement. The location was set by
// Run for the current line.
int Harness::Fail(int code, const std::string& message) {
    mLastError = mLocation + message;
    return code;
}

// An ambiguous path is an error and not a pick of the first match, so a script cannot silently act
// on the wrong object when the scene grows.
engine::GameObject* Harness::Resolve(const std::string& path, std::string& error) const {
    std::vector<engine::GameObject*> found;
    Collect(mWorld.root(), path, found);
    if (found.size() == 1) return found.front();
    if (found.empty()) {
        error = "no active object at path '" + path + "'";
    } else {
        // At least two were found here, so found[1] exists.
        error = "path '" + path + "' matches " + std::to_string(found.size()) + " objects (" + found[0]->Path() + ", " + found[1]->Path() +
                (found.size() > 2 ? ", ..." : "") + "); give more of the path";
    }
    return nullptr;
}

// Returns at the first command that does not give EXIT_OK, without calling Quit on the world in
// that case.
int Harness::Run(std::istream& script, const std::string& scriptName) {
    std::string line;
    int lineNo = 0;
    bool done = false;
    while (!done && std::getline(script, line)) {
        ++lineNo;
        mLocation = scriptName + ":" + std::to_string(lineNo) + ": ";
        int code = Execute(line, done);
        if (code != EXIT_OK) return code;
        // A quit asked for by the game skips the rest of the script and still counts as success.
        if (mWorld.quitRequested()) break;
    }
    // `quit` has already ended the app; a quit the game asked for has not yet.
    if (!done) mWorld.Quit();
    return EXIT_OK;
}

int Harness::Execute(const std::string& rawLine, bool& done) {
    // Everything from the first # is a comment, also inside a value for `set`. Without a #, find
    // gives npos and the whole line stays.
    std::string line = rawLine.substr(0, rawLine.find('#'));
    std::vector<std::string> w = Words(line);
    // Blank and comment lines return before the event window moves, so they can stand between a
    // command and its `until`.
    if (w.empty()) return EXIT_OK;
    // Event numbers count from the start of the run, and mFirstHeld is the number of the oldest
    // one still held. With 10 dropped and 4 held, this command's events start at 14. The previous
    // start must be saved before it is overwritten.
    mPreviousStartEvent = mCommandStartEvent;
    mCommandStartEvent = mFirstHeld + mEvents.size();
    // Events older than the previous command can no longer be asked for, so they are dropped and a
    // long script does not keep its whole log. With mFirstHeld at 10 and the previous start at 12,
    // two go.
    for (; mFirstHeld < mPreviousStartEvent && !mEvents.empty(); ++mFirstHeld) mEvents.pop_front();
    engine::World::Scope scope(mWorld);
    const std::string& cmd = w[0];
    if (cmd == "frames" || cmd == "wait") {
        int n = 0;
        double s = 0;
        if (w.size() != 2) return Fail(EXIT_SCRIPT_ERROR, cmd + " needs one number");
        if (cmd == "frames") {
            if (!ToInt(w[1], n) || n < 0) return Fail(EXIT_SCRIPT_ERROR, "frames needs a whole number of frames, got '" + w[1] + "'");
        } else {
            if (!ToSeconds(w[1], s)) return Fail(EXIT_SCRIPT_ERROR, "wait needs seconds (0 to 86400), got '" + w[1] + "'");
            // Both commands end in a number of frames, so `wait` measures game time; it takes that
            // long on the clock only in realtime mode.
            n = FramesFor(s);
        }
        StepFrames(n);
        return EXIT_OK;
    }
    if (cmd == "call") {
        if (w.size() < 2) return Fail(EXIT_SCRIPT_ERROR, "call needs Class.Operation");
        // Asked first so that a misspelled name gives its own message, apart from errors an
        // operation reports about its arguments.
        if (!Operations::Get().Has(w[1])) return Fail(EXIT_SCRIPT_ERROR, "unknown operation '" + w[1] + "'");
        std::string err = Operations::Get().Call(w[1], std::vector<std::string>(w.begin() + 2, w.end()));
        if (!err.empty()) return Fail(EXIT_SCRIPT_ERROR, w[1] + ": " + err);
        StepFrames(1);
        return EXIT_OK;
    }
    if (cmd == "tap") return CmdTap(w);
    if (cmd == "set") return CmdSet(w, line);
    if (cmd == "game") return CmdGame(w);
    if (cmd == "replay") return CmdReplay(w);
    if (cmd == "side") return CmdSide(w);
    if (cmd == "key") {
        if (w.size() != 2 || (w[1] != "back" && w[1] != "home")) return Fail(EXIT_SCRIPT_ERROR, "key knows 'key back' and 'key home'");
        mWorld.input().KeyDown(w[1] == "back" ? engine::Input::Key::Back : engine::Input::Key::ResetView);
        // The key is only queued by KeyDown; this frame lets the game act on it before the next
        // line.
        StepFrames(1);
        return EXIT_OK;
    }
    if (cmd == "input" || cmd == "screen") {
        std::string err = HarnessInput::Apply(mWorld, w);
        // No frame is stepped here, so several such lines can build up one state before a later
        // command runs a frame.
        return err.empty() ? EXIT_OK : Fail(EXIT_SCRIPT_ERROR, err);
    }
    if (cmd == "until") return CmdUntil(w);
    if (cmd == "controls") return CmdControls(w);
    if (cmd == "drag") return CmdDrag(w);
    if (cmd == "pinch") return CmdPinch(w);
    if (cmd == "wheel") return CmdWheel(w);
    if (cmd == "shot") return CmdShot(w);
    if (cmd == "quit") {
        mWorld.Quit();
        // Tells Run that the world has been ended already, so that it does not call Quit again.
        done = true;
        return EXIT_OK;
    }
    return Fail(EXIT_SCRIPT_ERROR, "unknown command '" + cmd + "'");
}

// Starts from the settings of the present game, so "game size=7" keeps who plays and who begins.
// The level is not carried over: it is Classic unless the line names one.
int Harness::CmdGame(const std::vector<std::string>& w) {
    int size = 5;
    bool ai = false, aiStarts = false;
    OpponentLevel level = OpponentLevel::Classic;
    GameController* gc = GameController::Instance();
    if (gc) {
        size = gc->boardSize();
        ai = gc->AIActive;
        aiStarts = gc->aiStarts;
    }
    for (std::size_t i = 1; i < w.size(); ++i) {
        std::size_t eq = w[i].find('=');
        // A word without = becomes a key with an empty value, so a bare "size" is refused as a bad
        // number and a bare "foo" as an unknown key.
        std::string k = w[i].substr(0, eq), v = eq == std::string::npos ? "" : w[i].substr(eq + 1);
        if (k == "size") {
            if (!ToInt(v, size) || size < GameController::BOARD_MIN_SIZE || size > GameController::BOARD_MAX_SIZE)
                return Fail(EXIT_SCRIPT_ERROR, "game size must be 2 to 15, got '" + v + "'");
        } else if (k == "ai" || k == "aistarts") {
            if (v != "on" && v != "off") return Fail(EXIT_SCRIPT_ERROR, "game " + k + " must be on or off, got '" + v + "'");
            (k == "ai" ? ai : aiStarts) = v == "on";
        } else if (k == "level") {
            std::optional<OpponentLevel> l = ParseOpponentLevel(v);
            if (!l) return Fail(EXIT_SCRIPT_ERROR, "game level must be classic, hard or expert, got '" + v + "'");
            level = *l;
        } else {
            return Fail(EXIT_SCRIPT_ERROR, "game knows size=, ai=, aistarts= and level=, not '" + w[i] + "'");
        }
    }
    if (!StartSingleplayerGame(size, ai, aiStarts, level)) return Fail(EXIT_SCRIPT_ERROR, "game: no game controller in the scene");
    StepFrames(1);
    return EXIT_OK;
}

int Harness::CmdReplay(const std::vector<std::string>& w) {
    if (w.size() != 2) return Fail(EXIT_SCRIPT_ERROR, "replay needs one record file");
    GameController* gc = GameController::Instance();
    if (!gc) return Fail(EXIT_SCRIPT_ERROR, "replay: no game controller in the scene");
    engine::FileStore::ReadResult file = engine::FileStore::ReadWhole(w[1]);
    if (file.missing) return Fail(EXIT_SCRIPT_ERROR, "replay: there is no file " + w[1]);
    // `why` carries the read error if there is one; otherwise Parse may fill it, so one message
    // covers both failures.
    std::string why = file.error.value_or("");
    std::optional<GameRecord> record = why.empty() ? GameRecord::Parse(file.text, why) : std::nullopt;
    if (!record) return Fail(EXIT_SCRIPT_ERROR, "replay: " + w[1] + " is not a game record this game can replay (" + why + ")");
    // A side a frame, from the empty board to the record's last side.
    gc->StartReplay(*record);
    // Shows the starting position for a frame before the first side is played.
    StepFrames(1);
    while (gc->ReplayForward()) StepFrames(1);
    return EXIT_OK;
}

// Press and release each get a frame of their own, so the game sees the button or finger held for
// one step and let go in the next.
void Harness::PressAt(engine::Vec2 pixel, bool asTouch) {
    engine::Input& in = mWorld.input();
    if (asTouch) {
        in.TouchDown(0, pixel);
        StepFrames(1);
        in.TouchUp(0, pixel);
        StepFrames(1);
    } else {
        // The pointer goes to the pixel first, so the press does not land where the mouse was left
        // by an earlier command.
        in.MouseMove(pixel);
        in.MouseButton(0, true);
        StepFrames(1);
        in.MouseButton(0, false);
        StepFrames(1);
    }
}

// Plays a side as a person would, by touching its place on the screen. The command succeeds once
// the touch is made, whether or not the game took the move; use `until` to check that.
int Harness::CmdSide(const std::vector<std::string>& w) {
    int id = 0;
    if (w.size() != 2 || !ToInt(w[1], id)) return Fail(EXIT_SCRIPT_ERROR, "side needs one side id");
    GameController* gc = GameController::Instance();
    Side* s = gc ? gc->side(id) : nullptr;
    // The range is added only when there is a controller to ask for the count; ids start at 0.
    if (!s) return Fail(EXIT_SCRIPT_ERROR, "side " + w[1] + ": no such side on the board" + (gc ? " (0.." + std::to_string(gc->sideCount() - 1) + ")" : ""));
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return Fail(EXIT_SCRIPT_ERROR, "side: no main camera");
    PressAt(cam->WorldToScreenPoint(s->gameObject().WorldPosition()), true);
    return EXIT_OK;
}

// Presses the mouse at the middle of the control and does not ask whether it is visible or
// interactable, so the game decides what the press hits.
int Harness::CmdTap(const std::vector<std::string>& w) {
    if (w.size() != 2) return Fail(EXIT_SCRIPT_ERROR, "tap needs one path");
    std::string err;
    engine::GameObject* go = Resolve(w[1], err);
    if (!go) return Fail(EXIT_SCRIPT_ERROR, "tap: " + err);
    // Objects without a rect have no place on a canvas, and the rectangle below could not be
    // worked out for them.
    if (!go->rect) return Fail(EXIT_SCRIPT_ERROR, "tap: '" + w[1] + "' is not a control on a canvas");
    engine::Rect r = engine::ScreenRectOf(*go);
    PressAt(r.Center(), false);
    return EXIT_OK;
}

// What follows the path on a `set` line, inner spaces kept; `""` stands for no text.
static std::string SetValueOf(const std::string& line, const std::string& path) {
    // Searching behind the command word keeps a path that itself contains "set" from confusing the
    // search. For "set Form/Name  Ann  Lee" the value is "Ann  Lee", with both inner spaces.
    std::size_t at = line.find(path, line.find("set") + 3);
    std::size_t begin = line.find_first_not_of(" \t", at + path.size());
    if (begin == std::string::npos) return "";
    std::size_t end = line.find_last_not_of(" \t\r\n");
    std::string value = line.substr(begin, end + 1 - begin);
    return value == "\"\"" ? "" : value;
}

// Needs the line as well as its words, because an input field takes its text with the spaces as
// written. The range and the on/off words are checked before the control is touched, so a refused
// value changes nothing.
int Harness::CmdSet(const std::vector<std::string>& w, const std::string& line) {
    if (w.size() < 3) return Fail(EXIT_SCRIPT_ERROR, "set needs a path and a value");
    std::string err;
    engine::GameObject* go = Resolve(w[1], err);
    if (!go) return Fail(EXIT_SCRIPT_ERROR, "set: " + err);
    // A component that is disabled counts as absent, so an object with a disabled slider and an
    // enabled toggle is set as a toggle.
    auto live = [](engine::Selectable* s) { return s && s->isActiveAndEnabled() ? s : nullptr; };
    // The cast back is valid because `live` returns either null or the very pointer it was given.
    auto* slider = static_cast<engine::Slider*>(live(go->GetComponent<engine::Slider>()));
    auto* toggle = static_cast<engine::Toggle*>(live(go->GetComponent<engine::Toggle>()));
    auto* field = static_cast<engine::InputField*>(live(go->GetComponent<engine::InputField>()));
    engine::Selectable* control = slider ? static_cast<engine::Selectable*>(slider) : toggle ? static_cast<engine::Selectable*>(toggle) : field;
    if (!control) return Fail(EXIT_SCRIPT_ERROR, "set: '" + w[1] + "' is not a slider, toggle or input field");
    // A person cannot move a locked control; a script that tries has a mistake in it.
    if (!control->interactable) return Fail(EXIT_SCRIPT_ERROR, "set: '" + w[1] + "' is not interactable now");
    if (slider) {
        double v = 0;
        if (w.size() != 3 || !ToNumber(w[2], v) || !std::isfinite(v))
            return Fail(EXIT_SCRIPT_ERROR, "set: a slider takes one number, got '" + SetValueOf(line, w[1]) + "'");
        // As a drag to that value and a release would.
        slider->SetValue(static_cast<float>(v));
        slider->EndDrag();
    } else if (toggle) {
        if (w.size() != 3 || (w[2] != "on" && w[2] != "off"))
            return Fail(EXIT_SCRIPT_ERROR, "set: a toggle takes on or off, got '" + SetValueOf(line, w[1]) + "'");
        bool on = w[2] == "on";
        engine::ToggleGroup* group = toggle->group();
        // A group that does not allow switching off keeps one choice on, and the script is told
        // so. Asking for off on a toggle that is off already passes, as nothing changes.
        if (!on && toggle->isOn() && group && !group->allowSwitchOff)
            return Fail(EXIT_SCRIPT_ERROR, "set: '" + w[1] + "' is its group's choice; switch another one on instead");
        // A click flips the toggle, so it is made only when the state differs; otherwise "on"
        // would switch an active toggle off.
        if (on != toggle->isOn()) toggle->OnClick();
    } else {
        // As typing the whole text and finishing the edit would.
        field->SetText(SetValueOf(line, w[1]));
        field->EndEdit();
    }
    StepFrames(1);
    return EXIT_OK;
}

// Looks through the events already logged, then steps a frame at a time until one event fits every
// condition, the timeout is reached or the world quits.
int Harness::CmdUntil(const std::vector<std::string>& w) {
    std::string ev;
    double timeout = 30;
    struct Want {
        std::string key, value;
        bool contains;  // key~=value: the field holds value somewhere
    };
    std::vector<Want> want;
    for (std::size_t i = 1; i < w.size(); ++i) {
        std::size_t eq = w[i].find('=');
        if (eq == std::string::npos) return Fail(EXIT_SCRIPT_ERROR, "until takes key=value words, not '" + w[i] + "'");
        // For "text~=won" eq is 5 and the ~ sits at 4, so the key is "text" and the value "won".
        // The eq > 0 test keeps a word that begins with = from reading before its start.
        bool contains = eq > 0 && w[i][eq - 1] == '~';
        std::string k = w[i].substr(0, contains ? eq - 1 : eq), v = w[i].substr(eq + 1);
        // Tested before the two special keys, so "ev~=x" is a condition on a field named ev and
        // does not name the event.
        if (contains) {
            if (k.empty()) return Fail(EXIT_SCRIPT_ERROR, "until takes key~=value, not '" + w[i] + "'");
            want.push_back({k, v, true});
        } else if (k == "ev")
            ev = v;
        else if (k == "timeout") {
            if (!ToSeconds(v, timeout)) return Fail(EXIT_SCRIPT_ERROR, "until timeout needs seconds, got '" + v + "'");
        } else
            want.push_back({k, v, false});
    }
    if (ev.empty()) return Fail(EXIT_SCRIPT_ERROR, "until needs ev=NAME");
    // Values with spaces are written with '_' for ' ' ("text=You_Won!") or in full.
    auto matches = [&](const engine::LogEvent& e) {
        if (e.ev != ev) return false;
        // All conditions must hold on the same event, and a field the event lacks counts as a
        // mismatch.
        for (auto& [k, v, contains] : want) {
            const engine::LogValue* val = e.Find(k);
            if (!val) return false;
            std::string text = engine::ValueText(*val);
            // Both spellings are tried, so a value with a real underscore still matches as
            // written.
            std::string spaced = v;
            for (char& c : spaced)
                if (c == '_') c = ' ';
            if (contains) {
                if (text.find(v) == std::string::npos && text.find(spaced) == std::string::npos) return false;
                continue;
            }
            if (text == v || text == spaced) continue;
            // Numbers match by value: duration=2 finds "duration":2.0.
            double wanted = 0;
            // Only fields that are neither text nor boolean are compared as numbers, so a text
            // field "2.0" does not match 2. The small tolerance absorbs rounding in the printed
            // value.
            bool numeric = !std::holds_alternative<std::string>(*val) && !std::holds_alternative<bool>(*val) && ToNumber(v, wanted);
            if (!numeric || std::fabs(std::stod(text) - wanted) > 1e-9) return false;
        }
        return true;
    };
    // The previous command's events count: "side 5" then "until ev=box" must see the box.
    std::size_t seen = mPreviousStartEvent;
    // The timeout is counted in frames, so without realtime pacing a 30 second limit may pass much
    // faster on the clock.
    int limit = FramesFor(timeout);
    for (int f = 0;; ++f) {
        // `seen` is a number counted from the start of the run, and taking off mFirstHeld gives
        // the place in the queue. It keeps its value between frames, so each event is tested once.
        for (; seen < mFirstHeld + mEvents.size(); ++seen)
            if (matches(mEvents[seen - mFirstHeld])) {
                // The next command takes this as the previous start, so the match is used up: two
                // lines "until ev=box" in a row need two box events, while events after the match
                // can still be found.
                mCommandStartEvent = seen + 1;
                return EXIT_OK;
            }
        // Checked after the search, so timeout=0 still finds an event already logged, and the
        // events of the last frame are looked at before giving up.
        if (f >= limit || mWorld.quitRequested()) break;
        StepFrames(1);
    }
    std::string desc = "ev=" + ev;
    for (auto& [k, v, contains] : want) desc += " " + k + (contains ? "~=" : "=") + v;
    return Fail(EXIT_TIMEOUT, "until " + desc + ": not seen within " + engine::ValueText(engine::LogValue{timeout}) + " s");
}

int Harness::CmdShot(const std::vector<std::string>& w) {
    if (w.size() != 2) return Fail(EXIT_SCRIPT_ERROR, "shot needs one file name");
    // Made at the first shot and kept for later ones, so scripts without shots never create a
    // renderer.
    if (!mShots) mShots = std::make_unique<engine::OffscreenRenderer>();
    // No frame is stepped, so the picture shows the world as the previous command left it.
    if (!mShots->Shot(mWorld, w[1])) return Fail(EXIT_SCRIPT_ERROR, "shot: could not write '" + w[1] + "'");
    return EXIT_OK;
}

}  // namespace quenlit

namespace quenlit {

namespace {

// Numbers a pointer command takes: finite and within a few screens of the origin.
bool ToPixels(const std::vector<std::string>& w, std::size_t from, std::size_t count, std::vector<float>& out) {
    // The caller must have checked the word count, as the loop reads w[from] to w[from + count -
    // 1]. Numbers are appended to `out`, which may be partly filled when the answer is false.
    for (std::size_t i = from; i < from + count; ++i) {
        double v = 0;
        if (!ToNumber(w[i], v) || !std::isfinite(v) || std::fabs(v) > 100000) return false;
        out.push_back(static_cast<float>(v));
    }
    return true;
}

// Halves round away from zero: 10.5 gives 11 and -10.5 gives -11.
std::int64_t Px(float v) { return static_cast<std::int64_t>(std::lround(v)); }

}  // namespace

int Harness::CmdControls(const std::vector<std::string>& w) {
    if (w.size() != 1) return Fail(EXIT_SCRIPT_ERROR, "controls takes nothing");
    // The list goes to the world's log as events, so it lands in the journal and a following
    // "until ev=control path=..." can check one control.
    for (const ScreenControl& c : ListScreenControls(mWorld))
        mWorld.Log("control", {{"path", c.path},
                               {"text", c.text},
                               {"x", Px(c.rect.x)},
                               {"y", Px(c.rect.y)},
                               {"w", Px(c.rect.w)},
                               {"h", Px(c.rect.h)},
                               {"visible", c.visible},
                               {"interactable", c.interactable},
                               {"reachable", c.reachable}});
    return EXIT_OK;
}

// Fingers go down, move evenly to their ends over `frames` frames, and lift: each of
// those is a frame of its own, as on a touch screen.
void Harness::MoveFingers(const std::vector<engine::Vec2>& from, const std::vector<engine::Vec2>& to, int frames) {
    // A finger's place in the list is its touch id. `from` and `to` must be of equal length and
    // `frames` at least 1, which the callers ensure; in all frames + 2 steps are made.
    engine::Input& in = mWorld.input();
    for (std::size_t f = 0; f < from.size(); ++f) in.TouchDown(static_cast<int>(f), from[f]);
    StepFrames(1);
    for (int i = 1; i <= frames; ++i) {
        // Counting from 1 makes the last t exactly 1, so the fingers reach their ends before they
        // lift. With 4 frames t is 0.25, 0.5, 0.75 and 1.
        float t = static_cast<float>(i) / static_cast<float>(frames);
        for (std::size_t f = 0; f < from.size(); ++f) in.TouchMove(static_cast<int>(f), from[f] + (to[f] - from[f]) * t);
        StepFrames(1);
    }
    for (std::size_t f = 0; f < from.size(); ++f) in.TouchUp(static_cast<int>(f), to[f]);
    StepFrames(1);
}

int Harness::CmdDrag(const std::vector<std::string>& w) {
    std::vector<float> v;
    int frames = 0;
    // The word count is tested first, since the later parts of the condition index into w. "drag
    // 100 50 300 50 4" then passes x = 150, 200, 250 and 300.
    if (w.size() != 6 || !ToPixels(w, 1, 4, v) || !ToInt(w[5], frames) || frames < 1 || frames > 100000)
        return Fail(EXIT_SCRIPT_ERROR, "drag needs X1 Y1 X2 Y2 in screen pixels and a number of frames of at least 1");
    MoveFingers({{v[0], v[1]}}, {{v[2], v[3]}}, frames);
    return EXIT_OK;
}

int Harness::CmdPinch(const std::vector<std::string>& w) {
    std::vector<float> v;
    double factor = 0;
    int frames = 0;
    if (w.size() != 5 || !ToPixels(w, 1, 2, v) || !ToNumber(w[3], factor) || !std::isfinite(factor) || factor < 0.05 || factor > 20 ||
        !ToInt(w[4], frames) || frames < 1 || frames > 100000)
        return Fail(EXIT_SCRIPT_ERROR, "pinch needs X Y, a factor (0.05 to 20, above 1 spreads the fingers) and a number of frames of at least 1");
    // The fingers start a fifth of the shorter screen side apart, level with the centre.
    float gap = 0.2f * static_cast<float>(std::min(mWorld.screen().width, mWorld.screen().height));
    // On a screen 1000 pixels on its shorter side the gap is 200; factor 2 ends at 400, so each
    // finger moves from 100 to 200 pixels off the centre. A factor below 1 brings them together.
    float end = gap * static_cast<float>(factor);
    engine::Vec2 c{v[0], v[1]};
    MoveFingers({c + engine::Vec2{-gap / 2, 0}, c + engine::Vec2{gap / 2, 0}}, {c + engine::Vec2{-end / 2, 0}, c + engine::Vec2{end / 2, 0}}, frames);
    return EXIT_OK;
}

int Harness::CmdWheel(const std::vector<std::string>& w) {
    std::vector<float> v;
    double notches = 0;
    if (w.size() != 4 || !ToPixels(w, 1, 2, v) || !ToNumber(w[3], notches) || !std::isfinite(notches) || std::fabs(notches) > 1000)
        return Fail(EXIT_SCRIPT_ERROR, "wheel needs X Y in screen pixels and a number of notches (positive zooms in)");
    engine::Input& in = mWorld.input();
    // The pointer is moved before the wheel turns, and both fall in the same frame, so the game
    // sees the notches at X Y.
    in.MouseMove({v[0], v[1]});
    in.MouseWheel(static_cast<float>(notches));
    StepFrames(1);
    return EXIT_OK;
}

}  // namespace quenlit
