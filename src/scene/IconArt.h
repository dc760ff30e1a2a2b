// The menu's icons, drawn by code as white pictures with soft edges, so an image tints
// them to any colour: sound on and off, share, rate (a star), more games (four tiles),
// back (an arrow), information. Each is made once per run and shared.
#pragma once

#include "engine/PixelImage.h"

namespace quenlit {

class IconArt {
public:
    IconArt() = delete;

    static engine::PixelImageRef SoundOn();
    static engine::PixelImageRef SoundOff();
    static engine::PixelImageRef Share();
    static engine::PixelImageRef Star();
    static engine::PixelImageRef MoreGames();
    static engine::PixelImageRef Back();
    static engine::PixelImageRef Info();
};

}  // namespace quenlit
