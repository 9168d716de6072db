#include <gtest/gtest.h>

#include "platform/speech/EspeakSpeechSynthesizer.h"
#include "platform/speech/ScriptedSpeechSynthesizer.h"
#include "support/Sandbox.h"

namespace {

using namespace platform::speech;

using SpeechSynthesizerTest = velmora::testing::Sandbox;

TEST_F(SpeechSynthesizerTest, AVoiceIsChosenByItsLanguage) {
    EXPECT_EQ(SpeechSynthesisVoice::withLanguage("en-US")->language, "en-US");
    EXPECT_FALSE(SpeechSynthesisVoice::withLanguage("").has_value());
}

TEST_F(SpeechSynthesizerTest, TheScriptedSynthesizerKeepsWhatItWasAskedToSay) {
    ScriptedSpeechSynthesizer synthesizer;
    SpeechUtterance utterance("Stay");
    utterance.voice = SpeechSynthesisVoice::withLanguage("en-US");
    synthesizer.speak(utterance);
    synthesizer.speak(SpeechUtterance("Go"));
    ASSERT_EQ(synthesizer.spoken().size(), 2u);
    EXPECT_EQ(synthesizer.spoken()[0].voice->language, "en-US");
    EXPECT_FALSE(synthesizer.spoken()[1].voice.has_value());
}

// Without an audio output (as in CI) the engine speaks into nothing, from its own thread, and goes
// on speaking after the synthesizer that asked for it is gone.
TEST_F(SpeechSynthesizerTest, TheEngineSpeaksOnItsOwnThreadAndSilentlyWithoutAudio) {
    const auto before = EspeakSpeechSynthesizer::samplesSynthesized();
    {
        auto synthesizer = std::make_shared<EspeakSpeechSynthesizer>(EspeakSpeechSynthesizer::Output::silent);
        SpeechUtterance utterance("Position Your Face in the Middle");
        utterance.voice = SpeechSynthesisVoice::withLanguage("en-US");
        synthesizer->speak(utterance);
        SpeechUtterance unknown("Posisikan wajah Anda di tengah");
        unknown.voice = SpeechSynthesisVoice::withLanguage("xx-YY");  // spoken in the default voice
        synthesizer->speak(unknown);
        synthesizer->speak(SpeechUtterance(""));
    }
    EXPECT_TRUE(consoleLines().empty());
    EspeakSpeechSynthesizer::waitUntilDone();
    // About two seconds of speech at 22 kHz.
    EXPECT_GT(EspeakSpeechSynthesizer::samplesSynthesized() - before, 20000u);
}

}  // namespace
