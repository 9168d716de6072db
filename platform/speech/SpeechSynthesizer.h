#pragma once

#include <optional>
#include <string>

namespace platform::speech {

// A voice chosen by its language, as a BCP 47 code ("en-US").
struct SpeechSynthesisVoice {
    std::string language;

    // The voice for `language`; none for an empty code. Whether the engine really has such a voice
    // is its own affair: it speaks in its default voice when it has none.
    static std::optional<SpeechSynthesisVoice> withLanguage(const std::string& language);
};

// One text to speak, with the voice to speak it in (none: the engine's default).
struct SpeechUtterance {
    std::string text;
    std::optional<SpeechSynthesisVoice> voice;

    explicit SpeechUtterance(std::string text) : text(std::move(text)) {}
};

// Speaks utterances, one after the other, on its own. `speak` returns at once; a caller need not
// keep the synthesizer alive for the speech to go on.
class SpeechSynthesizer {
public:
    virtual ~SpeechSynthesizer() = default;
    virtual void speak(const SpeechUtterance& utterance) = 0;
};

}  // namespace platform::speech
