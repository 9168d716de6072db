/*
 * Queues utterances onto one process-wide engine, which speaks them one at a time through
 * espeak-ng. speak counts the utterance as pending and posts a job; the job starts the library on
 * first use, switches voice when the language changes, synthesises, then lowers the count and
 * wakes waitUntilDone. The library state and the current voice belong to the queue's thread and
 * need no lock, while the pending count is shared with callers under the mutex. In silent output a
 * callback counts the samples and drops them.
 */
#include "platform/speech/EspeakSpeechSynthesizer.h"

#include <espeak-ng/speak_lib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "platform/dispatch/SerialQueue.h"

namespace platform::speech {

namespace {

// Atomic because the callback adds to it on the engine's thread while samplesSynthesized may read
// it from another.
std::atomic<std::uint64_t> silentSamples{0};

int discardSound(short*, int samples, espeak_EVENT*) {
    if (samples > 0) silentSamples += static_cast<std::uint64_t>(samples);
    return 0;  // go on synthesising
}

// espeak-ng names its voices by lower-case language codes ("en-us").
std::string espeakLanguage(const std::string& language) {
    std::string name = language;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // After lower-casing, "en_US" is "en_us" here and leaves as "en-us".
    std::replace(name.begin(), name.end(), '_', '-');
    return name;
}

// The one engine of the process. espeak-ng keeps global state, so every call into it is made on
// this engine's thread.
class Engine {
public:
    static Engine& shared(EspeakSpeechSynthesizer::Output output) {
        // Never destroyed: an utterance may still be spoken while the process ends.
        static Engine* engine = new Engine(output);
        return *engine;
    }

    void speak(SpeechUtterance utterance) {
        {
            std::lock_guard lock(mutex_);
            // Counted before the job is posted, so a waitUntilDone that follows this call cannot
            // miss the utterance.
            ++pending_;
        }
        queue_.async([this, utterance = std::move(utterance)] {
            say(utterance);
            std::lock_guard lock(mutex_);
            --pending_;
            idle_.notify_all();
        });
    }

    void waitUntilDone() {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return pending_ == 0; });
    }

private:
    explicit Engine(EspeakSpeechSynthesizer::Output output)
        : playback_(output == EspeakSpeechSynthesizer::Output::automatic &&
                    EspeakSpeechSynthesizer::audioOutputAvailable()) {}

    void say(const SpeechUtterance& utterance) {
        if (!started_) start();
        // An engine that failed to start, or an empty text, ends here; the job still lowers the
        // pending count, so waiters are not left hanging.
        if (!ready_ || utterance.text.empty()) return;
        const std::string language = utterance.voice ? espeakLanguage(utterance.voice->language) : "";
        // The initial voice_ matches no language code, so the first utterance to get here chooses
        // a voice; later ones do so only when the language changes.
        if (language != voice_) {
            bool chosen = !language.empty() && espeak_SetVoiceByName(language.c_str()) == EE_OK;
            if (!chosen && !language.empty()) {
                espeak_VOICE wanted{};
                wanted.languages = language.c_str();
                chosen = espeak_SetVoiceByProperties(&wanted) == EE_OK;
            }
            // A language espeak-ng does not know is spoken in its default voice.
            if (!chosen) espeak_SetVoiceByName("en");
            // The requested code is kept even when the fallback was used, so repeating an unknown
            // language does not search again.
            voice_ = language;
        }
        // The size counts the terminating zero byte: "Hi" is passed as 3.
        espeak_Synth(utterance.text.c_str(), utterance.text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8,
                     nullptr, nullptr);
        espeak_Synchronize();
    }

    void start() {
        // Set before the attempt, so a failed start is not retried for later utterances.
        started_ = true;
        const int rate = playback_ ? espeak_Initialize(AUDIO_OUTPUT_SYNCH_PLAYBACK, 0, nullptr, 0)
                                   : espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, 0);
        ready_ = rate > 0;
        if (ready_ && !playback_) espeak_SetSynthCallback(discardSound);
    }

    const bool playback_;
    dispatch::SerialQueue queue_{"speech"};
    // Touched on the engine's thread only.
    bool started_ = false;
    bool ready_ = false;
    std::string voice_ = "\n";  // none chosen yet

    std::mutex mutex_;
    std::condition_variable idle_;
    std::size_t pending_ = 0;
};

}  // namespace

EspeakSpeechSynthesizer::EspeakSpeechSynthesizer(Output output) : output_(output) {}

void EspeakSpeechSynthesizer::speak(const SpeechUtterance& utterance) { Engine::shared(output_).speak(utterance); }

void EspeakSpeechSynthesizer::waitUntilDone() { Engine::shared(Output::automatic).waitUntilDone(); }

std::uint64_t EspeakSpeechSynthesizer::samplesSynthesized() { return silentSamples.load(); }

bool EspeakSpeechSynthesizer::audioOutputAvailable() {
    namespace fs = std::filesystem;
    // The error_code overloads report a missing or unreadable path here instead of throwing, so it
    // counts as no device.
    std::error_code ignored;
    // A sound server (PulseAudio, or PipeWire speaking its protocol).
    if (const char* server = std::getenv("PULSE_SERVER"); server && *server) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const fs::path runtimeDir = runtime && *runtime ? fs::path(runtime)
                                                    : fs::path("/run/user") / std::to_string(::getuid());
    if (fs::exists(runtimeDir / "pulse" / "native", ignored)) return true;
    // A playback device of ALSA: /dev/snd/pcmC<card>D<device>p.
    for (fs::directory_iterator it("/dev/snd", ignored), end; !ignored && it != end; it.increment(ignored)) {
        const std::string name = it->path().filename().string();
        // "pcmC0D0p" passes; "pcmC0D0c", a capture device, and "controlC0" do not.
        if (name.rfind("pcmC", 0) == 0 && !name.empty() && name.back() == 'p') return true;
    }
    return false;
}

}  // namespace platform::speech
