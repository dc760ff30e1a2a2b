// One-shot sounds. A clip is mono 16-bit PCM; an AudioSource plays clips through the
// World's output (silent when there is none) and notes each play in the event log.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Component.h"

namespace engine {

struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    std::vector<std::int16_t> samples;
};
using AudioClipRef = std::shared_ptr<const AudioClip>;
// Makes (or finds) a clip when it is first played, so a sound that never plays costs
// neither the time to make it nor its samples.
using AudioClipMaker = std::function<AudioClipRef()>;

// Where sound goes: the SDL mixer, or nothing.
class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void Play(const AudioClip& clip, float volume) = 0;
};

class AudioSource : public Component {
public:
    float volume = 1.0f;
    void PlayOneShot(const AudioClipRef& clip);
};

}  // namespace engine
