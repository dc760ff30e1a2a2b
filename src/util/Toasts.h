// The passing messages lower layers ask for ("Bluetooth disabled", "Color conflict").
// The application's toast screen registers itself as the current World's `Toasts`;
// while none is registered (a bare test World) Instance() is null and nothing shows.
#pragma once

#include <string>

namespace quenlit {

class Toasts {
public:
    static constexpr int DURATION_SHORT = 0;
    static constexpr int DURATION_LONG = 1;

    static Toasts* Instance();
    virtual ~Toasts() = default;

    // DURATION_LONG shows for the long time; any other value for the short one.
    virtual void Show(const std::string& text, int durationType) = 0;
    // The text is on screen now or waiting its turn.
    virtual bool Pending(const std::string& text) const = 0;
};

}  // namespace quenlit
