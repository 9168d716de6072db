#pragma once

#include <cstdint>

#include "platform/speech/SpeechSynthesizer.h"

namespace platform::speech {

// Speech on espeak-ng. The process has one engine, on a worker thread of its own that is made at
// the first utterance and lives to the process's end; every synthesizer hands its utterances to it
// and returns at once, so speaking never holds up the caller's queue. Utterances are spoken one
// after the other, in the order they were given.
//
// Where the machine has no audio output (no sound server and no playback device: a server, CI),
// the engine speaks into nothing: it synthesises the words and throws the sound away, without
// touching an audio library, so nothing is printed and nothing waits for a device.
class EspeakSpeechSynthesizer : public SpeechSynthesizer {
public:
    enum class Output {
        // Plays through the sound server or the first playback device when the machine has one,
        // otherwise as `silent`.
        automatic,
        silent,
    };

    // The output is fixed by the first utterance of the process; later choices are ignored.
    explicit EspeakSpeechSynthesizer(Output output = Output::automatic);

    void speak(const SpeechUtterance& utterance) override;

    // Waits until every utterance given so far has been spoken. Never to be called on the main
    // queue of a screen; for tests and for a host that wants its speech finished before it exits.
    static void waitUntilDone();
    // Sound samples synthesised into nothing so far by the process's engine (silent output).
    static std::uint64_t samplesSynthesized();
    // Whether this machine offers an audio output that the engine would play through.
    static bool audioOutputAvailable();

private:
    Output output_;
};

}  // namespace platform::speech
