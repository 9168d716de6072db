#pragma once

#include <mutex>
#include <vector>

#include "platform/speech/SpeechSynthesizer.h"

namespace platform::speech {

// A synthesizer for tests: it speaks nothing and keeps what it was asked to say.
class ScriptedSpeechSynthesizer : public SpeechSynthesizer {
public:
    void speak(const SpeechUtterance& utterance) override;
    std::vector<SpeechUtterance> spoken() const;

private:
    mutable std::mutex mutex_;
    std::vector<SpeechUtterance> spoken_;
};

}  // namespace platform::speech
