// One ping round of the message layer: whom it pinged, who answered (each once), and the
// time it lasts. It only keeps the books; the layer sends the pings and hands the silent
// peers to the transport when the round runs out.
#pragma once

#include <string>
#include <vector>

#include "util/Countdown.h"

namespace quenlit {

class PingRound {
public:
    explicit PingRound(float seconds) : mCountdown(false, seconds) {}

    // A new round for these recipients (each counted once), its time starting now.
    void Start(const std::vector<std::string>& recipients);
    void Stop() { mCountdown.Stop(); }
    // Forgets the last round's recipients and answers (a new round starts from nobody).
    void Reset();
    bool active() const { return mCountdown.Active(); }
    // Advances the round's time; true when it ran out in this step (it is then stopped).
    bool Advance(float deltaTime);
    // Records an answer from a pinged participant; false for one not pinged or already
    // counted, so a doubled answer cannot end the round for someone who stayed silent.
    bool Answer(const std::string& participantId);
    bool allAnswered() const { return mAnswered.size() == mRecipients.size(); }
    // The pinged participants that did not answer, in the order they were pinged.
    std::vector<std::string> Silent() const;
    const std::vector<std::string>& recipients() const { return mRecipients; }
    const Countdown& countdown() const { return mCountdown; }

private:
    Countdown mCountdown;
    std::vector<std::string> mRecipients;
    std::vector<std::string> mAnswered;
};

}  // namespace quenlit
