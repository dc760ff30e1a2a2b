// SDL2_image as the engine's image decoder (PNG and whatever else it reads).
#pragma once

namespace engine {

void InstallSdlImageDecoder();

}  // namespace engine
