// The desktop's device services: addresses open in the user's browser and the
// clipboard is the desktop's, through SDL. Everything else is the recording stand-in's.
#pragma once

#include "engine/Platform.h"

namespace engine {

class SdlPlatform : public Platform {
public:
    bool OpenURL(const std::string& url) override;
    bool SetClipboardText(const std::string& text) override;
    std::string GetClipboardText() const override;
};

}  // namespace engine
