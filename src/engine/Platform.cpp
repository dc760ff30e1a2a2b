#include "engine/Platform.h"

#include <sys/utsname.h>

namespace engine {

std::string Platform::operatingSystem() const {
    utsname u{};
    if (uname(&u) != 0) return "Linux";
    return std::string(u.sysname) + " " + u.release;
}

bool Platform::OpenURL(const std::string& url) {
    // Addresses come from settings, but a setting is outside input too: only web
    // addresses are opened, never a file or a command.
    if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
    openedUrls.push_back(url);
    return true;
}

bool Platform::SetClipboardText(const std::string& text) {
    clipboard = text;
    return true;
}

std::string Platform::GetClipboardText() const { return clipboard; }

}  // namespace engine
