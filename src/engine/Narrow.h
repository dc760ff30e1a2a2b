// Conversions the compiler cannot prove safe but the caller knows are: a board index, a
// pixel size or a count that fits the target type. Narrow<To>(v) states that knowledge and
// checks it: a value that does not fit exactly is our own bug, and the program stops where
// it happened instead of carrying on with a wrapped or rounded number.
#pragma once

#include <cstdlib>
#include <limits>
#include <type_traits>
#include <utility>

namespace engine {

template <typename To, typename From>
    requires std::is_arithmetic_v<To> && std::is_integral_v<From>
constexpr To Narrow(From v) {
    if constexpr (std::is_floating_point_v<To>) {
        // Every integer of magnitude up to 2^digits is exact in To.
        static_assert(std::numeric_limits<To>::digits < 64);
        constexpr unsigned long long kExact = 1ull << std::numeric_limits<To>::digits;
        unsigned long long magnitude = static_cast<unsigned long long>(v);
        if constexpr (std::is_signed_v<From>) {
            if (v < 0) magnitude = static_cast<unsigned long long>(-(v + 1)) + 1;
        }
        if (magnitude > kExact) std::abort();
    } else {
        if (!std::in_range<To>(v)) std::abort();
    }
    return static_cast<To>(v);
}

}  // namespace engine
