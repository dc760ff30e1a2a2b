/*
 * Turns one split script line into a new screen size or a single call on the World's Input. The
 * first two words choose the branch, and each branch checks all its arguments before it touches
 * the World, so a rejected line leaves nothing half applied. The parsers give an empty optional on
 * bad text, which the branches turn into a message; an empty string back means success.
 */
#include "app/HarnessInput.h"

#include <charconv>
#include <cmath>
#include <optional>

#include "engine/Input.h"
#include "engine/ParseInt.h"
#include "engine/World.h"

namespace quenlit {

namespace {

// The whole word has to be a finite number: `12px` fails because parsing stops before its end, and
// `inf` and `nan`, which from_chars accepts, fail the last test.
std::optional<float> Float(const std::string& s) {
    float v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<std::string> Unescape(const std::string& s) {
    if (s == "\"\"") return std::string();
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Two characters must follow the '%': in `a%2`, i is 1 and i + 2 equals the size 3, so the
        // word is refused before substr could come up short.
        if (i + 2 >= s.size()) return std::nullopt;
        std::optional<unsigned> byte = engine::ParseInt<unsigned>(std::string_view(s).substr(i + 1, 2), 16);
        if (!byte) return std::nullopt;
        out += static_cast<char>(*byte);
        // Lands on the second character of the code; the loop's own ++i then moves past it.
        i += 2;
    }
    return out;
}

std::string Screen(engine::World& world, const std::vector<std::string>& w) {
    std::optional<int> width = w.size() == 4 ? engine::ParseInt<int>(w[1], 1, 16384) : std::nullopt;
    std::optional<int> height = w.size() == 4 ? engine::ParseInt<int>(w[2], 1, 16384) : std::nullopt;
    std::optional<float> dpi = w.size() == 4 ? Float(w[3]) : std::nullopt;
    if (!width || !height || !dpi || *dpi <= 0) return "screen needs a width and height in pixels and a density, e.g. screen 540 960 160";
    world.screen().width = *width;
    world.screen().height = *height;
    world.screen().dpi = *dpi;
    return {};
}

}  // namespace

// The list must hold at least one word, because w[0] is read unchecked.
std::string HarnessInput::Apply(engine::World& world, const std::vector<std::string>& w) {
    if (w[0] == "screen") return Screen(world, w);
    engine::Input& in = world.input();
    const std::string what = w.size() > 1 ? w[1] : "";
    if (what == "touch") {
        std::optional<int> id = w.size() == 6 ? engine::ParseInt<int>(w[3], 0, 1000) : std::nullopt;
        std::optional<float> x = w.size() == 6 ? Float(w[4]) : std::nullopt, y = w.size() == 6 ? Float(w[5]) : std::nullopt;
        // With any word count but 6 the optionals are empty, so the test is decided before w[2] is
        // read.
        if (!id || !x || !y || (w[2] != "down" && w[2] != "move" && w[2] != "up"))
            return "input touch needs down, move or up, a finger id and a pixel position x y";
        engine::Vec2 p{*x, *y};
        if (w[2] == "down") in.TouchDown(*id, p);
        if (w[2] == "move") in.TouchMove(*id, p);
        if (w[2] == "up") in.TouchUp(*id, p);
        return {};
    }
    if (what == "mouse") {
        if (w.size() == 5 && w[2] == "move") {
            std::optional<float> x = Float(w[3]), y = Float(w[4]);
            if (!x || !y) return "input mouse move needs a pixel position x y";
            in.MouseMove({*x, *y});
            return {};
        }
        // A `move` with the wrong word count also arrives here and gets the general mouse message.
        std::optional<int> button = w.size() == 4 ? engine::ParseInt<int>(w[3], 0, 2) : std::nullopt;
        if (!button || (w[2] != "down" && w[2] != "up")) return "input mouse needs move X Y, or down or up and a button 0 to 2";
        in.MouseButton(*button, w[2] == "down");
        return {};
    }
    if (what == "wheel") {
        std::optional<float> d = w.size() == 3 ? Float(w[2]) : std::nullopt;
        if (!d) return "input wheel needs one number";
        in.MouseWheel(*d);
        return {};
    }
    if (what == "key") {
        using Key = engine::Input::Key;
        // The comma operator makes the call first and then yields the empty string that reports
        // success.
        if (w.size() == 3 && w[2] == "back") return in.KeyDown(Key::Back), std::string();
        if (w.size() == 3 && w[2] == "backspace") return in.KeyDown(Key::Backspace), std::string();
        if (w.size() == 3 && w[2] == "enter") return in.KeyDown(Key::Enter), std::string();
        if (w.size() == 3 && w[2] == "home") return in.KeyDown(Key::ResetView), std::string();
        return "input key needs back, backspace, enter or home";
    }
    if (what == "text") {
        std::optional<std::string> text = w.size() == 3 ? Unescape(w[2]) : std::nullopt;
        if (!text) return "input text needs one word, with spaces and '#' as %20 and %23";
        in.TextInput(*text);
        return {};
    }
    return "input needs touch, mouse, wheel, key or text";
}

}  // namespace quenlit
