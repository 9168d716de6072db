#include "module/controller/LivenessViewController.h"

#include <unistd.h>

#include <algorithm>
#include <random>

#include "common/utils/Constants.h"
#include "common/utils/FactorySlot.h"
#include "common/utils/PortraitLock.h"
#include "common/utils/ScreenLook.h"
#include "common/utils/UIColorExtension.h"
#include "common/utils/UIDeviceExtension.h"
#include "common/utils/WindowRoot.h"
#include "core/ConfigConstant.h"
#include "core/ConfigTables.h"
#include "liveness/antispoof/FaceAntiSpoofing.h"
#include "liveness/constant/SelfieContants.h"
#include "platform/capture/SessionPreset.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/speech/EspeakSpeechSynthesizer.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "platform/vision/DlibFaceDetector.h"
#include "platform/vision/VisionImage.h"
#include "velmora/VLMRConstants.h"

namespace velmora {

namespace {

using platform::foundation::Console;
using platform::foundation::NotificationCenter;
using platform::graphics::Image;
using platform::graphics::Point;
using platform::graphics::Rect;
namespace ui = platform::ui;
namespace vision = platform::vision;

constexpr double INSTRUCTION_CORNER_RADIUS = 20;
constexpr double PREVIEW_CORNER_RADIUS = 95;
const Rect RING_FRAME(0, 0, 257, 255);
const std::string STORAGE_FAILED_LOG =
    "The selfie could not be stored in the documents directory; the verification is interrupted.";

// A static inside a function is built on first use, so a factory can be set during the start-up of
// another source file without depending on initialisation order.
FactorySlot<LivenessViewController::FaceDetectorFactory>& detectorSlot() {
    static FactorySlot<LivenessViewController::FaceDetectorFactory> slot;
    return slot;
}

FactorySlot<LivenessViewController::SpeechSynthesizerFactory>& speechSlot() {
    static FactorySlot<LivenessViewController::SpeechSynthesizerFactory> slot;
    return slot;
}

// A null returned by a set factory is passed on, not replaced by the built-in detector; detectFace
// then skips each frame and no countdown starts.
std::shared_ptr<vision::FaceDetector> makeFaceDetector(const vision::FaceDetectorOptions& options) {
    if (auto factory = detectorSlot().get()) return factory(options);
    return std::make_shared<vision::DlibFaceDetector>(options);
}

std::shared_ptr<platform::speech::SpeechSynthesizer> makeSpeechSynthesizer() {
    if (auto factory = speechSlot().get()) return factory();
    return std::make_shared<platform::speech::EspeakSpeechSynthesizer>();
}

// A missing or non-text value becomes an empty text, so a payload can still be built without it.
std::string textOf(const nlohmann::json& dictionary, const std::string& key) {
    return textIn(dictionary, key).value_or("");
}

}  // namespace

// The list of options has three uses: its first entry is the opening instruction, its size of six
// is the upper end of the random draw, and the same size is the number of completed steps at which
// frames are no longer taken.
LivenessViewController::LivenessViewController()
    : response(std::make_shared<VLMRResponse>()),
      core(std::make_shared<Core>()),
      configManager(std::make_shared<ConfigManager>()),
      vlmrConfigSet(std::make_shared<VLMRConfig>()),
      tarnLoading(std::make_shared<TarnLoading>()),
      clientConfig(std::make_shared<ClientConfig>()),
      detectionOptions{SelfieContants::POSTITIONFACEINMIDDLE,
                       SelfieContants::LOOK_LEFT,
                       SelfieContants::LOOK_RIGHT,
                       SelfieContants::LOOK_UP,
                       SelfieContants::LOOK_DOWN,
                       SelfieContants::SMILE} {}

// The last owner may let go on "camera.queue", from the frame gate's hold on the screen; so
// nothing here touches the main queue's objects: a countdown timer left running finds the screen
// gone at its next tick and ends itself.
LivenessViewController::~LivenessViewController() = default;

// The detector is made once, in viewDidLoad, so a factory set later reaches only screens loaded
// after it.
void LivenessViewController::setFaceDetectorFactory(FaceDetectorFactory factory) {
    detectorSlot().set(std::move(factory));
}

void LivenessViewController::setSpeechSynthesizerFactory(SpeechSynthesizerFactory factory) {
    speechSlot().set(std::move(factory));
}

std::shared_ptr<LivenessViewController> LivenessViewController::self() {
    return std::static_pointer_cast<LivenessViewController>(shared_from_this());
}

// --- the frame record

LivenessViewController::FrameRecord LivenessViewController::frameRecord() const {
    // Copying under the lock gives the caller the bitmap, file and payload of one and the same
    // frame. The single getters below lock one at a time, so two of them called in a row may
    // describe different frames; the gate uses this one for that reason.
    std::lock_guard lock(frameMutex_);
    return frame_;
}

std::optional<Image> LivenessViewController::imgAntiSpofing() const {
    std::lock_guard lock(frameMutex_);
    return frame_.bitmap;
}

std::optional<platform::foundation::URL> LivenessViewController::fileImg() const {
    std::lock_guard lock(frameMutex_);
    return frame_.file;
}

nlohmann::json LivenessViewController::checkStart() const {
    std::lock_guard lock(frameMutex_);
    return frame_.payload;
}

// --- set-up and theming

void LivenessViewController::viewDidLoad() {
    ViewController::viewDidLoad();

    ScreenLook::clearBackTitle(*this);
    if (auto general = ScreenLook::hostGeneral(*configManager)) {
        applyHostLook(*general);
    } else {
        applyBuiltInLook();
    }

    // The options are handed over when the detector is made, so they have to be complete before
    // that call.
    options.performanceMode = vision::FaceDetectorOptions::PerformanceMode::Fast;
    options.landmarkMode = vision::FaceDetectorOptions::LandmarkMode::All;
    options.classificationMode = vision::FaceDetectorOptions::ClassificationMode::All;
    options.minFaceSize = 0.1;
    faceDetector = makeFaceDetector(options);

    // Comes after the detector is made, because detectFace drops a frame when there is none.
    setUpCamera();

    if (auto instruction = stepIndicator.get()) {
        instruction->layer()->setMasksToBounds(true);
        instruction->setClipsToBounds(true);
        instruction->layer()->setCornerRadius(INSTRUCTION_CORNER_RADIUS);
    }
    if (auto preview = videoPreview.get()) {
        // The camera picture is a sublayer of this view, and a corner radius alone does not cut
        // sublayers; masking to the bounds does.
        preview->layer()->setMasksToBounds(true);
        preview->layer()->setCornerRadius(PREVIEW_CORNER_RADIUS);
    }
}

void LivenessViewController::applyBuiltInLook() {
    ScreenLook::dressBuiltInBar(*this, Constants::SCANFACE, colorWithHexString(ACCENT_COLOR), btnBack.get());
    if (auto instruction = stepIndicator.get()) {
        instruction->setText(detectionOptions.front());
        speakText(detectionOptions.front());
    }
    progressCircular();
}

void LivenessViewController::applyHostLook(const nlohmann::json& general) {
    const nlohmann::json colors = tableIn(general, ConfigConstant::GENERAL_COLOR);
    ScreenLook::dressHostBar(*this, general, btnBack.get());

    const nlohmann::json texts = ScreenLook::hostTexts(*configManager);
    if (auto title = textIn(texts, ConfigConstant::LANG_LIVENESS_TITLE)) navigationItem()->setTitle(*title);
    auto instruction = stepIndicator.get();
    if (auto text = textIn(texts, ConfigConstant::LANG_LIVENESS_INSTRUCTION); text && instruction) {
        instruction->setText(*text);
    }
    // Speaks what the label shows at this point: the host's text if there was one, otherwise the
    // text it already had. It must therefore follow the assignment above.
    if (instruction && instruction->text()) speakText(*instruction->text());
    if (auto text = textIn(texts, ConfigConstant::LANG_LIVENESS_ANTI_SPOOF_ERROR_MESSAGE))
        ANTI_SPOOF_ERROR_MESSAGE = *text;
    if (auto text = textIn(texts, ConfigConstant::LANG_LIVENESS_BRIGHTNESS_ERROR_MESSAGE))
        BRIGHTNESS_ERROR_MESSAGE = *text;

    if (auto textColor = colorIn(colors, ConfigConstant::COLOR_LIVENESS_INSTRUCTION)) {
        if (instruction) instruction->setTextColor(*textColor);
        if (auto counter = counterLabel.get()) counter->setTextColor(*textColor);
    }
    progressCircular();
}

void LivenessViewController::speakText(const std::string& speak) {
    // The first instruction only, once per screen.
    if (spoken_) return;
    // Raised before the synthesizer is made, so a factory that returns null still uses up the one
    // attempt.
    spoken_ = true;
    platform::speech::SpeechUtterance utterance(speak);
    utterance.voice = platform::speech::SpeechSynthesisVoice::withLanguage(SPEECH_LANGUAGE);
    if (auto synthesizer = makeSpeechSynthesizer()) synthesizer->speak(utterance);
}

void LivenessViewController::progressCircular() {
    progress = std::make_shared<CircularProgressBar>(RING_FRAME);
    progress->setLineColor(colorWithHexString(ACCENT_COLOR, 1.0));

    // The offset is added to the preview's centre: a centre of (160, 200) with {-20, 20} puts the
    // ring's centre at (140, 220). When no branch matches, the offset stays empty and the ring
    // keeps the position of RING_FRAME.
    std::optional<Point> offset;
    if (UIDeviceExtension::iPhone5() || UIDeviceExtension::iPhone7()) {
        offset = Point{-20, 20};
    } else if (UIDeviceExtension::iPhone7plus()) {
        offset = Point{5, 20};
    } else if (UIDeviceExtension::iPhoneX()) {
        offset = Point{-20, 40};
    } else if (UIDeviceExtension::iPhoneXR()) {
        offset = Point{5, 50};
    } else if (UIDeviceExtension::iPhoneXSMax()) {
        offset = Point{0, 40};
    }
    if (auto preview = videoPreview.get(); preview && offset) {
        const Point centre = preview->center();
        progress->setCenter(Point{centre.x + offset->x, centre.y + offset->y});
    }
    // The ring goes on the root view and not inside the preview, whose mask would clip it.
    view()->addSubview(progress);
}

void LivenessViewController::setUpCamera() {
    // The source an earlier set-up made stops, and its preview goes, before the new one starts:
    // two cameras must not feed the screen side by side.
    if (videoCapture_) {
        stopCapture(videoCapture_);
        if (auto layer = videoCapture_->previewLayer()) layer->removeFromSuperlayer();
    }
    videoCapture_ = std::make_shared<CameraPreview>();
    videoCapture_->setDelegate(std::static_pointer_cast<CameraPreviewDelegate>(self()));
    videoCapture_->setFps(FRAMES_PER_SECOND);
    // The completion works on this copy, so it attaches and starts the source it was set up for,
    // even if videoCapture_ holds another one by then.
    auto source = videoCapture_;
    source->setUp(platform::capture::SessionPreset::preset640x480, [screen = self(), source](bool success) {
        // A failed set-up delivers no frames, so this source starts no countdown; the back button
        // still works.
        if (!success) return;
        if (auto layer = source->previewLayer()) {
            if (auto preview = screen->videoPreview.get()) preview->layer()->addSublayer(layer);
            screen->resizePreviewLayer();
        }
        source->start();
    });
}

void LivenessViewController::resizePreviewLayer() {
    auto layer = videoCapture_ ? videoCapture_->previewLayer() : nullptr;
    auto preview = videoPreview.get();
    // The layer lies inside the preview and takes the preview's bounds, whose origin is in its own
    // coordinates; the frame's origin would shift the picture.
    if (layer && preview) layer->setFrame(preview->bounds());
}

void LivenessViewController::stopCapture(const std::shared_ptr<CameraPreview>& source) {
    // The receiver is detached before the stop, so that frames arriving while the source winds
    // down are not delivered to it.
    source->setDelegate({});
    source->stop();
}

void LivenessViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    PortraitLock::afterLayout();
}

void LivenessViewController::viewWillAppear(bool animated) { ViewController::viewWillAppear(animated); }

void LivenessViewController::viewWillDisappear(bool animated) { ViewController::viewWillDisappear(animated); }

// --- countdown

std::size_t LivenessViewController::completedStepCount() const {
    // The frame callback reads the count while detector reports and the countdown change the list,
    // so even the size is read under the lock.
    std::lock_guard lock(stepsMutex_);
    return completedSteps.size();
}

void LivenessViewController::videoCapture(CameraPreview&, const platform::capture::PixelBufferRef& didCaptureVideoFrame,
                                          const platform::capture::Time&) {
    if (!didCaptureVideoFrame || ended_.load()) return;
    if (completedStepCount() == detectionOptions.size()) return;
    // The number is taken before the slow work of saving, so it records the order of arrival.
    // predictUsingVision compares it when it publishes.
    predictUsingVision(didCaptureVideoFrame, ++frameSerial_);
}

void LivenessViewController::detectFace(const Image& image) {
    if (!faceDetector) return;
    // Detection may finish after the screen is gone. The weak reference lets such a report lapse
    // instead of keeping the screen alive for it.
    std::weak_ptr<LivenessViewController> weak = self();
    faceDetector->process(vision::VisionImage(image, platform::graphics::ImageOrientation::Up),
                          [weak](std::optional<std::vector<vision::DetectedFace>> faces,
                                 std::optional<std::string> error) {
                              if (auto screen = weak.lock()) screen->faceDetectorDidReport(faces, error);
                          });
}

void LivenessViewController::faceDetectorDidReport(const std::optional<std::vector<vision::DetectedFace>>& faces,
                                                   const std::optional<std::string>& error) {
    // An error leaves a running countdown alone, since a failed detection says nothing about the
    // face. A report of no face, or of two, does say something and resets the round.
    if (ended_.load() || error) return;
    if (faces && faces->size() == 1) {
        validateLiveness(faces->front());
    } else {
        invalidateAll();
    }
}

void LivenessViewController::validateLiveness(const vision::DetectedFace&) {
    // Step 1 means waiting for a face. The first single face records 1, and setupAutoDetection
    // then draws from 2 to 6 because 1 is taken. Later single-face reports return here, so they do
    // not restart the countdown; invalidateAll puts the step back to 1.
    if (currentStep != 1) return;
    {
        // The inner block releases the lock before setupAutoDetection runs, which takes
        // stepsMutex_ itself; holding it across that call would lock it twice on one thread.
        std::lock_guard lock(stepsMutex_);
        completedSteps.push_back(1);
    }
    setupAutoDetection();
}

void LivenessViewController::setupAutoDetection() {
    // Also a precondition for the draw below: with every number taken, randomStepGenerator would
    // never return.
    if (completedStepCount() == detectionOptions.size()) return;
    if (auto counter = counterLabel.get()) {
        counter->setHidden(false);
        counter->setText(std::string());
    }
    currentStep = randomStepGenerator();
    setupMonitor();
}

std::int64_t LivenessViewController::randomStepGenerator() {
    // A generator changes its state at each draw and must not be shared between threads without a
    // lock, so each thread seeds its own.
    static thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::int64_t> draw(1, static_cast<std::int64_t>(detectionOptions.size()));
    std::lock_guard lock(stepsMutex_);
    // Draws again until the number is not yet completed. With 1 in the list, a drawn 1 is thrown
    // away and 2 to 6 remain equally likely. The lock is held throughout, so the list cannot
    // change between the test and the result.
    for (;;) {
        const std::int64_t n = draw(generator);
        if (std::find(completedSteps.begin(), completedSteps.end(), n) == completedSteps.end()) return n;
    }
}

// An empty result tells the caller to leave the label alone. A locale other than the two known
// ones gives that; without a host configuration the built-in text is used; a configured host gives
// its own text for the locale or, if it has none, an empty result and not the built-in one.
std::optional<std::string> LivenessViewController::instructionFor(const std::string& key,
                                                                  const std::string& builtIn) const {
    const std::string locale = configManager->getLang();
    if (locale != ConfigConstant::LANG_ID && locale != ConfigConstant::LANG_EN) return std::nullopt;
    const nlohmann::json general = configManager->getClientGeneral();
    if (!general.is_object() || general.empty()) return builtIn;
    // A host table without the text leaves the line as it is.
    return textIn(tableIn(configManager->getClientLang(), locale), key);
}

void LivenessViewController::setupMonitor() {
    remainingTime = COUNTDOWN_SECONDS;
    const std::string stayStill = configManager->getLang() == ConfigConstant::LANG_ID ? STAY_STILL_ID : STAY_STILL_EN;
    auto instruction = stepIndicator.get();
    if (auto prompt = instructionFor(ConfigConstant::LANG_LIVENESS_INSTRUCTION_CONT, stayStill); prompt && instruction)
        instruction->setText(*prompt);
    if (auto counter = counterLabel.get()) counter->setText(std::to_string(remainingTime));
    // The timer repeats, so an old one must stop before it is replaced: with two running,
    // remainingTime would fall by two each second and the screen could no longer stop the first.
    if (timer) timer->invalidate();
    // The screen owns the timer and the timer owns this closure, so a strong reference would keep
    // both alive until the timer is invalidated.
    std::weak_ptr<LivenessViewController> weak = self();
    timer = platform::dispatch::Timer::scheduledTimer(1.0, true, [weak](platform::dispatch::Timer& beat) {
        auto screen = weak.lock();
        if (!screen) {
            beat.invalidate();
            return;
        }
        screen->tick();
    });
}

void LivenessViewController::tick() {
    --remainingTime;
    if (auto counter = counterLabel.get()) counter->setText(std::to_string(remainingTime));
    // The test is made after the decrement. Counting from 3, for example, the label shows 2, 1 and
    // 0, and the gate runs on the third tick.
    if (remainingTime != 0) return;
    // Stops the timer first, so no further tick takes the count to -1, and readies the screen for
    // another round. It leaves remainingTime at 0, which is the value passed to the gate.
    invalidateAll();
    // The gate judges the last frame's whole record, and a pass hands back that same frame.
    antiSpoofing(frameRecord(), static_cast<double>(remainingTime));
}

// Ends the current round, whether the face was lost, the count ran out or the alert was confirmed.
// The frame record is deliberately untouched by these steps: the gate reads it right after this
// call.
void LivenessViewController::invalidateAll() {
    currentStep = 1;
    if (auto text = instructionFor(ConfigConstant::LANG_LIVENESS_INSTRUCTION, detectionOptions.front())) {
        if (auto instruction = stepIndicator.get()) instruction->setText(*text);
    }
    if (timer) timer->invalidate();
    {
        std::lock_guard lock(stepsMutex_);
        completedSteps.clear();
    }
    if (auto counter = counterLabel.get()) counter->setText(std::string());
}

// --- per frame

void LivenessViewController::predictUsingVision(const platform::capture::PixelBufferRef& pixelBuffer,
                                                std::uint64_t serial) {
    Image bitmap = pixelBuffer->toImage();
    // A frame without a bitmap changes nothing.
    if (!bitmap.hasBitmap()) return;
    detectFace(bitmap);

    FrameRecord record;
    const std::string trxId = textOf(dataCore, VLMRConstants::TRX_ID);
    const std::string product = textOf(dataCore, VLMRConstants::PRODUCT);
    // A frame whose file cannot be written (or read back) is never published: its bitmap without
    // its file would be judged and handed back with an older picture or none. The check ends.
    if (isTrueIdValidation) {
        record.file = core->saveImageToDocumentsDirectory(bitmap, ATTEMPT_FILE_NAME);
        if (!record.file) {
            reportStorageFailure();
            return;
        }
        // The ending removed the attempt's file while this frame was writing it again.
        if (ended_.load()) {
            removeAttemptFile();
            return;
        }
        record.payload = core->checkGateWayeUrl(DataMasterId, trxId, std::string(), product,
                                                Constants::FILE_NAME_FACE_CAPTURE_VALIDATION_IMAGE);
    } else {
        // The selfie handed back is the file's content read back.
        const bool saved =
            core->saveImageToDocumentsDirectory(bitmap, Constants::FILE_NAME_FACE_CAPTURE_IMAGE).has_value();
        const auto stored =
            saved ? core->loadImageFromDocumentsDirectory(Constants::FILE_NAME_FACE_CAPTURE_IMAGE)
                  : std::nullopt;
        if (!stored) {
            reportStorageFailure();
            return;
        }
        record.payload = core->checkGateWayeUrl(nlohmann::json::object(), trxId, core->getBase64String(stored),
                                                product, std::string());
    }
    record.bitmap = std::move(bitmap);

    std::lock_guard lock(frameMutex_);
    if (serial < publishedFrame_ || ended_.load()) return;
    publishedFrame_ = serial;
    frame_ = std::move(record);
}

// --- gate and hand-back

void LivenessViewController::antiSpoofing(const FrameRecord& judged, double progressCounter) {
    // A record without a bitmap, as before the first published frame, scores 0 without running the
    // check.
    const std::int64_t score = judged.bitmap ? FaceAntiSpoofing().checkBrightness(*judged.bitmap, 1) : 0;
    Console::log("brightnessScore : " + std::to_string(score));
    // A score equal to the threshold fails: with a threshold of 50, for example, 50 shows the
    // alert and 51 goes on. The threshold is read at each judgement, so a change applies from the
    // next one.
    if (score <= FaceAntiSpoofing::BRIGHTNESS_THRESHOLD.load()) {
        showBrightnessFailure();
        return;
    }
    if (!progress) return;
    // The record is captured by value because frame_ moves on with the camera while the ring
    // animates. A new countdown can start in that time as well; claimEnding lets just one
    // hand-back through.
    progress->setProgress(progressCounter, true, [this, judged](bool finished) {
        if (!finished) return;
        // The service level is tested first, so with either of these levels the result goes to the
        // host even in validation mode. With neither level and no validation mode, nothing is
        // handed back and the screen stays.
        if (serviceLevel == VLMRConstants::SL_PASSIVE_LIVENESS_MED ||
            serviceLevel == VLMRConstants::SL_PASSIVE_LIVENESS_ADV) {
            handBackStandalone(judged);
        } else if (isTrueIdValidation) {
            handBackValidation(judged);
        }
    });
}

void LivenessViewController::handBackStandalone(const FrameRecord& judged) {
    const auto root = windowRoot(*this);
    // No window or no root to dismiss from: nothing can be handed back, and the screen stays.
    if (!root || !claimEnding()) return;
    // The completion holds the screen until the dismissal is over; otherwise the callback and the
    // response could be gone by the time they are needed.
    root->dismiss(true, [screen = self(), payload = judged.payload] {
        screen->response->data = payload;
        if (screen->complete) screen->complete(screen->response);
    });
}

void LivenessViewController::handBackValidation(const FrameRecord& judged) {
    if (!claimEnding()) return;
    auto keep = self();  // the pop lets go of the screen
    // Only now that it has passed does the judged frame take the name the result gives; the file
    // is replaced whole, so a failure leaves an earlier selfie as it was.
    const auto file = judged.bitmap ? core->saveImageToDocumentsDirectory(
                                          *judged.bitmap, Constants::FILE_NAME_FACE_CAPTURE_VALIDATION_IMAGE)
                                    : std::nullopt;
    if (!file) {
        Console::log(STORAGE_FAILED_LOG);
        abandonToForm(STORAGE_FAILED_MESSAGE);
        return;
    }
    if (auto navigation = navigationController()) navigation->popViewController(true);
    auto& center = NotificationCenter::defaultCenter();
    center.post(NOTIFICATION_IMAGE_VALIDATION, {{"fileName", file->lastPathComponent()}});
    center.post(NOTIFICATION_VALIDATION_CHECK_START, judged.payload);
}

void LivenessViewController::showBrightnessFailure() {
    const std::string& message = configManager->getLang() == ConfigConstant::LANG_ID ? BRIGHTNESS_FAILED_MESSAGE_ID
                                                                                      : BRIGHTNESS_FAILED_MESSAGE_EN;
    auto alert = ui::AlertController::make(std::string(), message, ui::AlertControllerStyle::Alert);
    // The closure ends up inside the alert, which the screen presents, so it refers to the screen
    // weakly.
    std::weak_ptr<LivenessViewController> weak = self();
    alert->addAction(ui::AlertAction::make("Ok", ui::AlertActionStyle::Cancel, [weak](ui::AlertAction&) {
        auto screen = weak.lock();
        if (!screen || screen->ended_.load()) return;
        // The round is reset before the camera is set up again, so the first face from the new
        // source starts a full countdown.
        screen->invalidateAll();
        screen->setUpCamera();
    }));
    present(alert, true);
}

bool LivenessViewController::claimEnding() {
    if (ended_.exchange(true)) return false;
    if (timer) timer->invalidate();
    if (videoCapture_) stopCapture(videoCapture_);
    // Frames of an attempt that is over serve nobody.
    if (isTrueIdValidation) removeAttemptFile();
    return true;
}

void LivenessViewController::removeAttemptFile() const {
    const std::string path =
        platform::foundation::appendPathComponent(core->getDocumentDirectoryPath(), ATTEMPT_FILE_NAME);
    ::unlink(path.c_str());
}

// --- endings without a selfie

void LivenessViewController::btnBackAction(ui::BarButtonItem&) {
    endWithoutSelfie(CANCEL_MESSAGE, &LivenessViewController::cancel);
}

void LivenessViewController::reportStorageFailure() {
    if (ended_.load() || storageFailed_.exchange(true)) return;
    std::weak_ptr<LivenessViewController> weak = self();
    platform::dispatch::RunLoop::main().async([weak] {
        if (auto screen = weak.lock()) screen->interruptForStorage();
    });
}

void LivenessViewController::interruptForStorage() {
    if (ended_.load()) return;
    Console::log(STORAGE_FAILED_LOG);
    endWithoutSelfie(STORAGE_FAILED_MESSAGE, &LivenessViewController::interrupt);
}

void LivenessViewController::endWithoutSelfie(const std::string& message,
                                              VLMRResponseCallback LivenessViewController::*callback) {
    if (isTrueIdValidation) {
        if (claimEnding()) abandonToForm(message);
        return;
    }
    const auto root = windowRoot(*this);
    if (!root || !claimEnding()) return;
    root->dismiss(true, [screen = self(), message, callback] {
        screen->response->message = message;
        if (const auto& answer = (*screen).*callback) answer(screen->response);
    });
}

void LivenessViewController::abandonToForm(const std::string& message) {
    auto keep = self();  // the pop lets go of the screen
    if (auto navigation = navigationController()) navigation->popViewController(true);
    NotificationCenter::defaultCenter().post(NOTIFICATION_CANCEL, {{"message", message}});
}

}  // namespace velmora
