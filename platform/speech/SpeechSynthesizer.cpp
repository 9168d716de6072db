/*
 * Builds a voice from a language code without checking it against an engine's voices.
 */
#include "platform/speech/SpeechSynthesizer.h"

namespace platform::speech {

std::optional<SpeechSynthesisVoice> SpeechSynthesisVoice::withLanguage(const std::string& language) {
    if (language.empty()) return std::nullopt;
    return SpeechSynthesisVoice{language};
}

}  // namespace platform::speech
