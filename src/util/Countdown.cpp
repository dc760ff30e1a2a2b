#include "util/Countdown.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "engine/ParseInt.h"

namespace quenlit {

namespace {

// A float in the game's standard text form (status texts, logs): the shortest digits that read
// back as the same float, in fixed notation unless the decimal point lies more than
// max(digits, 9) places to the right or more than 3 zeros to the left, then "1E+09"
// style. Never localised: '.' as the separator, "NaN", "Infinity".
std::string FloatText(float value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";

    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    std::string_view sci(buf, static_cast<std::size_t>(res.ptr - buf));  // "-1.2345e+02"

    std::string out;
    if (sci.front() == '-') {
        out += '-';
        sci.remove_prefix(1);
    }
    std::size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits += c;
    std::string_view exp = sci.substr(e + 1);  // "+02" or "-05"
    if (exp.front() == '+') exp.remove_prefix(1);
    int exponent = engine::ParseInt<int>(exp).value_or(0);

    if (value == 0) return out + "0";

    int digitCount = static_cast<int>(digits.size());
    int scale = exponent + 1;  // digits before the decimal point
    int maxDigits = digitCount > 9 ? digitCount : 9;
    if (scale > maxDigits || scale < -3) {
        out += digits[0];
        if (digitCount > 1) {
            out += '.';
            out += digits.substr(1);
        }
        out += exponent < 0 ? "E-" : "E+";
        int magnitude = std::abs(exponent);
        if (magnitude < 10) out += '0';
        out += std::to_string(magnitude);
    } else if (scale <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-scale), '0');
        out += digits;
    } else if (scale >= digitCount) {
        out += digits;
        out.append(static_cast<std::size_t>(scale - digitCount), '0');
    } else {
        out += digits.substr(0, static_cast<std::size_t>(scale));
        out += '.';
        out += digits.substr(static_cast<std::size_t>(scale));
    }
    return out;
}

}  // namespace

Countdown::Countdown(bool active, float time) : mActive(active), mInitTime(time) {}

void Countdown::Start() {
    mActive = true;
    mFinished = false;
    mTimeLeft = mInitTime;
}

void Countdown::Update(float deltaTime) {
    if (!mActive) return;
    float left = mTimeLeft - deltaTime;
    // Written so a NaN frame time counts as zero left: a countdown must not stick forever.
    mTimeLeft = left > 0 ? left : 0;
    if (mTimeLeft <= 0) {
        mActive = false;
        mFinished = true;
    }
}

void Countdown::Stop() { mActive = false; }

void Countdown::Pause() { mActive = false; }

void Countdown::Resume() { mActive = true; }

void Countdown::Reset() {
    mActive = false;
    mFinished = false;
    mTimeLeft = mInitTime;
}

std::string Countdown::ToString() const {
    return std::string("[Countdown: active=") + (mActive ? "True" : "False") +
           ", initTime=" + FloatText(mInitTime) + ", timeLeft=" + FloatText(mTimeLeft) + "]";
}

}  // namespace quenlit
