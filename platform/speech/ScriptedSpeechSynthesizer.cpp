/*
 * Appends each utterance to a list under a mutex and returns a copy, which later calls cannot
 * change.
 */
#include "platform/speech/ScriptedSpeechSynthesizer.h"

namespace platform::speech {

void ScriptedSpeechSynthesizer::speak(const SpeechUtterance& utterance) {
    std::lock_guard lock(mutex_);
    spoken_.push_back(utterance);
}

std::vector<SpeechUtterance> ScriptedSpeechSynthesizer::spoken() const {
    std::lock_guard lock(mutex_);
    return spoken_;
}

}  // namespace platform::speech
