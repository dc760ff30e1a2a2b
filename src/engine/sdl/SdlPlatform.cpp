#include "engine/sdl/SdlPlatform.h"

#include <SDL.h>

#include <cstdio>

namespace engine {

bool SdlPlatform::OpenURL(const std::string& url) {
    // The base class refuses anything but a web address; only then hand it to the desktop.
    if (!Platform::OpenURL(url)) return false;
    if (SDL_OpenURL(url.c_str()) != 0) {
        std::fprintf(stderr, "quenlit: cannot open %s: %s\n", url.c_str(), SDL_GetError());
        return false;
    }
    return true;
}

bool SdlPlatform::SetClipboardText(const std::string& text) {
    Platform::SetClipboardText(text);
    return SDL_SetClipboardText(text.c_str()) == 0;
}

std::string SdlPlatform::GetClipboardText() const {
    if (!SDL_HasClipboardText()) return Platform::GetClipboardText();
    char* t = SDL_GetClipboardText();
    std::string out = t ? t : "";
    SDL_free(t);
    return out;
}

}  // namespace engine
