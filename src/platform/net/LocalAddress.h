// Device addresses and names of the stand-in devices on this machine. An address is
// derived from a seed (a technology tag and the device name): stable across runs and
// builds, locally administered and unicast, so never a maker's, and never the
// placeholder "02:00:00:00:00:00" a phone shows for a hidden address.
#pragma once

#include <cstddef>
#include <string>

namespace quenlit::platform {

class LocalAddress {
public:
    LocalAddress() = delete;

    static std::string Derive(const std::string& seed);
    // "AA:BB:CC:DD:EE:FF" with hexadecimal digits.
    static bool IsAddress(const std::string& s);
    // A name as it may be shown: control characters become spaces, at most maxBytes,
    // never cut inside a UTF-8 sequence.
    static std::string CleanName(const std::string& s, std::size_t maxBytes);
    // The computer's host name, else "Quenlit".
    static std::string DefaultName();
};

}  // namespace quenlit::platform
