/*
 * Turns the argument list into an AppOptions, or into the first error found, and builds the help
 * text. ParseAppOptions walks the arguments once from left to right; options with a value take the
 * next argument through a small lambda, and the number, on/off and screen helpers check it.
 * Options that are really settings are not interpreted here but collected as name and value pairs
 * in the order given. Rules that join two options are checked after the walk, so the order of the
 * options does not matter to them. The settings part of the help comes from the Config table.
 */
#include "app/AppOptions.h"

#include <charconv>
#include <cstdlib>

#include "engine/ParseInt.h"
#include "util/Config.h"

namespace quenlit {

namespace {

using engine::ParseInt;

// The whole text must be one number: "1.5x" stops at the x, so r.ptr is not at the end and the
// answer is false. In that case `out` has already been written, so use it only after true.
bool ToFloat(const std::string& s, float& out) {
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return !s.empty() && r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// `out` keeps its old value when the text is not a known on/off word.
bool ToOnOff(const std::string& s, bool& out) {
    std::optional<bool> v = Config::ParseOnOff(s);
    if (v) out = *v;
    return v.has_value();
}

}  // namespace

// The three outputs are written together after the last check, so a refused text leaves the
// caller's values alone. For "1080x1920@420", x is 4 and at is 9, which gives "1080", "1920" and
// 420.
bool ParseScreen(const std::string& text, int& w, int& h, float& dpi) {
    std::size_t x = text.find('x');
    if (x == std::string::npos) return false;
    // The search starts at the x, so an @ before it stays in the width text, where ParseInt
    // refuses it.
    std::size_t at = text.find('@', x);
    std::string ws = text.substr(0, x);
    // Between the two marks lie at - x - 1 characters, 9 - 4 - 1 = 4 for "1080x1920@420"; without
    // an @ the height runs to the end.
    std::string hs = text.substr(x + 1, at == std::string::npos ? std::string::npos : at - x - 1);
    float d = 0;
    if (at != std::string::npos && !ToFloat(text.substr(at + 1), d)) return false;
    int wi = 0, hi = 0;
    if (!ParseInt(ws, wi) || !ParseInt(hs, hi)) return false;
    // Both limits are inclusive: 64 and 16384 pass, 63 and 16385 do not. A density left out stays
    // 0, which passes too.
    if (wi < 64 || hi < 64 || wi > 16384 || hi > 16384 || d < 0 || d > 2000) return false;
    w = wi;
    h = hi;
    dpi = d;
    return true;
}

std::string AppUsage() {
    std::string text =
           "usage: quenlit [options]\n"
           "  --size N             start a game of this board size, 2 to 15, at once\n"
           "  --ai on|off          ... against the computer (default on)\n"
           "  --ai-starts on|off   ... with the computer moving first (default off)\n"
           "  --screen WxH[@DPI]   window size in pixels and density, to emulate a device\n"
           "  --prefs FILE         preferences file (default: the user's data folder)\n"
           "  --config FILE        settings file of 'name = value' lines\n"
           "  --endpoint URL       base address of the maker's web endpoint\n"
           "  --connectivity-url URL  page fetched to test the connection\n"
           "  --device-name NAME   this device's name for local play (Bluetooth, Wi-Fi Direct)\n"
           "  --set NAME=VALUE     any setting (see --config), e.g. bluetooth-rendezvous=DIR\n"
           "  --screenshot FILE    save a PNG of the window after --screenshot-frame frames\n"
           "  --screenshot-frame N frame of the screenshot (default 30)\n"
           "  --exit-after-frames N  close after N frames\n"
           "  --always-paint       paint every frame, even unchanged ones (to measure)\n"
           "  --record FILE        write what you do in the window as a harness script that\n"
           "                       replays headlessly to the same log (quenlit --headless --script FILE)\n"
           "  --headless           no window; run a script (see below)\n"
           "  --script FILE|-      harness script (headless)\n"
           "  --log FILE|-         JSON-lines event log\n"
           "  --seed N             seed for anything random\n"
           "  --realtime           pace headless frames at 60 Hz of wall time\n"
           "  --help               this text\n"
           "settings (--set NAME=VALUE, or 'name = value' lines in --config FILE):\n";
    // Listing the table itself means a setting added to Config appears in the help with no change
    // here.
    for (const Config::Setting& s : Config::All()) {
        text += "  " + std::string(s.name) + " " + Config::Placeholder(s.kind) + "\n      " + s.description + "; " + Config::Allowed(s);
        // The test looks at the first character of the default, so an empty default prints no
        // "default" part. The pointer itself must not be null.
        text += *s.defaultValue ? std::string("; default ") + s.defaultValue + "\n" : std::string("\n");
    }
    return text;
}

// Stops at the first bad argument. A repeated single-value option overwrites the earlier one,
// while settings are appended, so repeats of those all reach the caller in order.
std::optional<AppOptions> ParseAppOptions(const std::vector<std::string>& args, std::string& error) {
    AppOptions o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Moves the loop's own i past the value, so the loop does not read it as an option. The
        // next argument is taken whatever it looks like: "--script --log" makes "--log" the script
        // name. `a` still refers to the option itself after the move.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            // Only a flag: parsing goes on, and a bad argument after --help still makes the call
            // fail.
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--always-paint") {
            o.alwaysPaint = true;
        } else if (a == "--realtime") {
            o.realtime = true;
        } else if (a == "--script") {
            if (!value(o.script)) return std::nullopt;
        } else if (a == "--log") {
            if (!value(o.log)) return std::nullopt;
        } else if (a == "--prefs") {
            if (!value(o.prefs)) return std::nullopt;
        } else if (a == "--record") {
            if (!value(o.record)) return std::nullopt;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return std::nullopt;
        } else if (a == "--seed") {
            if (!value(v)) return std::nullopt;
            std::optional<std::uint64_t> seed = engine::ParseInt<std::uint64_t>(v);
            // The comma sets the error first and then yields nullopt as the returned value; the
            // checks below use the same form.
            if (!seed) return error = "--seed needs a whole number, got '" + v + "'", std::nullopt;
            o.seed = *seed;
        } else if (a == "--size") {
            if (!value(v)) return std::nullopt;
            // ParseInt may already have put a refused number into o.size, which does no harm
            // because `o` is dropped on this path.
            if (!ParseInt(v, o.size) || o.size < 2 || o.size > 15) return error = "--size needs a board size from 2 to 15, got '" + v + "'", std::nullopt;
            o.quickGame = true;
        } else if (a == "--ai" || a == "--ai-starts") {
            if (!value(v)) return std::nullopt;
            bool b = false;
            if (!ToOnOff(v, b)) return error = a + " needs on or off, got '" + v + "'", std::nullopt;
            (a == "--ai" ? o.ai : o.aiStarts) = b;
            // Either option alone asks for a game at once, so "--ai off" starts one with the
            // default size 5.
            o.quickGame = true;
        } else if (a == "--screen") {
            if (!value(v)) return std::nullopt;
            if (!ParseScreen(v, o.screenWidth, o.screenHeight, o.screenDpi))
                return error = "--screen needs WxH or WxH@DPI (64 to 16384 pixels), got '" + v + "'", std::nullopt;
        } else if (a == "--config") {
            if (!value(o.configFile)) return std::nullopt;
        } else if (a == "--endpoint" || a == "--connectivity-url") {
            if (!value(v)) return std::nullopt;
            // rfind from position 0 can match only at the start, so this is a "starts with" test
            // on the lower-case scheme; the rest of the address is not looked at.
            if (v.rfind("http://", 0) != 0 && v.rfind("https://", 0) != 0) return error = a + " needs an http:// or https:// address, got '" + v + "'", std::nullopt;
            // Dropping the two dashes gives the setting's name, so these options must be spelled
            // like their settings.
            o.settings.emplace_back(a.substr(2), v);
        } else if (a == "--device-name") {
            if (!value(v)) return std::nullopt;
            if (v.empty() || v.size() > 64) return error = "--device-name needs a name of 1 to 64 bytes", std::nullopt;
            // One name fills two settings, so a later --set can still change one of them alone,
            // provided the last pair wins where they are applied.
            o.settings.emplace_back("bluetooth-name", v);
            o.settings.emplace_back("wifi-name", v);
        } else if (a == "--set") {
            if (!value(v)) return std::nullopt;
            std::size_t eq = v.find('=');
            // The first = splits the text: "a=b=c" gives "a" and "b=c". An empty value is allowed,
            // an empty name is not, and whether the setting exists is not checked here.
            if (eq == std::string::npos || eq == 0) return error = "--set needs NAME=VALUE, got '" + v + "'", std::nullopt;
            o.settings.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else if (a == "--screenshot-frame" || a == "--exit-after-frames") {
            if (!value(v)) return std::nullopt;
            int n = 0;
            // At least 1, so the default 0 of exitAfterFrames stays distinct from any number
            // given.
            if (!ParseInt(v, n) || n < 1) return error = a + " needs a positive number of frames, got '" + v + "'", std::nullopt;
            (a == "--screenshot-frame" ? o.screenshotFrame : o.exitAfterFrames) = n;
        } else {
            error = "unknown option '" + a + "'";
            return std::nullopt;
        }
    }
    // Checked after the loop because --script may come after --headless.
    if (o.headless && o.script.empty()) return error = "--headless needs --script FILE or --script -", std::nullopt;
    if (o.headless && !o.record.empty()) return error = "--record journals a windowed session; a headless run already has its script", std::nullopt;
    return o;
}

}  // namespace quenlit
