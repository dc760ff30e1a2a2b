// What the game may ask of the device beyond the scene: who it is (product, version,
// model, type, operating system), opening an address in the browser, the clipboard, and
// quitting. The desktop backend does these for real; headless runs and tests record
// them instead (and the event log notes each).
#pragma once

#include <string>
#include <vector>

namespace engine {

class Platform {
public:
    virtual ~Platform() = default;

    virtual std::string productName() const { return "Quenlit"; }
    virtual std::string version() const { return "0.1.0"; }
    virtual std::string deviceModel() const { return "Desktop"; }
    virtual std::string deviceType() const { return "Desktop"; }
    virtual std::string operatingSystem() const;

    // Opens the address in the user's browser. Only http and https addresses are opened;
    // anything else is refused (returns false).
    virtual bool OpenURL(const std::string& url);
    virtual bool SetClipboardText(const std::string& text);
    virtual std::string GetClipboardText() const;

    // What was asked, for tests and the headless log.
    std::vector<std::string> openedUrls;
    std::string clipboard;
};

}  // namespace engine
