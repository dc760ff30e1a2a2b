/*
 * Logs a clip before looking for an output, so a silent World records it too.
 */
#include "engine/Audio.h"

#include "engine/World.h"

namespace engine {

void AudioSource::PlayOneShot(const AudioClipRef& clip) {
    if (!clip) return;
    World& w = world();
    w.Log("sound", {{"clip", clip->name}});
    if (AudioOutput* out = w.audio()) out->Play(*clip, volume);
}

}  // namespace engine
