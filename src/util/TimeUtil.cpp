#include "util/TimeUtil.h"

#include <climits>
#include <cmath>

namespace quenlit {

std::string TimeUtil::ProcessTime(float time) {
    double whole = std::floor(static_cast<double>(time));
    // Clamp before converting: an out-of-range float-to-int conversion is undefined.
    long long t = 0;
    if (whole >= static_cast<double>(INT_MAX)) t = INT_MAX;
    else if (whole <= static_cast<double>(INT_MIN)) t = INT_MIN;
    else if (!std::isnan(whole)) t = static_cast<long long>(whole);

    std::string out;
    if (t < 0) {
        // Integer division and modulo of a negative count would give "0:0-1".
        out += '-';
        t = -t;
    }
    long long seconds = t % 60;
    out += std::to_string(t / 60);
    out += ':';
    if (seconds < 10) out += '0';
    out += std::to_string(seconds);
    return out;
}

}  // namespace quenlit
