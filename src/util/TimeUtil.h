// Formats a number of seconds for display as minutes and seconds ("1:15", "10:00").
// Any float is accepted: no input crashes or overflows.
#pragma once

#include <string>

namespace quenlit {

class TimeUtil {
public:
    TimeUtil() = delete;

    // Whole seconds t = floor(time); minutes without leading zeros, ":", two-digit
    // seconds. A negative time is shown as "-" and the minutes and seconds of -t, so
    // -0.5 (t = -1) is "-0:01". NaN is "0:00"; times beyond the int range are clamped.
    static std::string ProcessTime(float time);
};

}  // namespace quenlit
