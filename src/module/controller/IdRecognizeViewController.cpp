/*
 * Shows the camera, takes a photo of an identity card, judges it and answers the host through its
 * complete, cancel or interrupt callback. A shutter press leads to decoding, text recognition and
 * face detection, whose findings gather in tempOCR; the decision then accepts the photo, or
 * refuses it and starts the camera again. judgement_ and photoSerial_ tie a report to the photo it
 * was made for, since the recogniser may answer at once or much later. Acceptance stores the
 * photo, builds the payload and lets a timer run before the screen is dismissed. Back, success and
 * a storage failure must each win claimEnding first, so the host gets at most one of the three
 * answers.
 */
#include "module/controller/IdRecognizeViewController.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "card/CardPortraitDetector.h"
#include "card/CardTextReader.h"
#include "common/utils/Constants.h"
#include "common/utils/FactorySlot.h"
#include "common/utils/ImageUtils.h"
#include "common/utils/PortraitLock.h"
#include "common/utils/ScreenLook.h"
#include "common/utils/UIColorExtension.h"
#include "common/utils/WindowRoot.h"
#include "core/ConfigConstant.h"
#include "core/ConfigTables.h"
#include "module/CardJudgement.h"
#include "platform/capture/Authorization.h"
#include "platform/capture/Device.h"
#include "platform/capture/DeviceInput.h"
#include "platform/capture/SessionPreset.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Console.h"
#include "platform/graphics/DrawingContext.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/Device.h"
#include "platform/ui/NamedImage.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationBarAppearance.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/vision/VisionImage.h"
#include "velmora/VLMRConstants.h"

namespace velmora {

namespace {

using platform::foundation::Bundle;
using platform::foundation::Console;
using platform::graphics::Color;
using platform::graphics::DrawingContext;
using platform::graphics::Image;
using platform::graphics::ImageOrientation;
using platform::graphics::Point;
using platform::graphics::Rect;
using platform::graphics::Size;
namespace capture = platform::capture;
namespace ui = platform::ui;
namespace vision = platform::vision;

const std::string WARNING_TITLE = "Warning";
// These three names are looked up in the library's own bundle, while image names that come from
// the host's configuration are looked up in the main bundle.
const std::string SUCCESS_IMAGE = "vlmr_ic_success.png";
const std::string FLASH_IMAGE = "vlmr_ic_flash.png";
const std::string NO_FLASH_IMAGE = "vlmr_ic_no_flash.png";

// The platform clamps the alpha component to 1: the background is opaque black.
constexpr Color BACKGROUND{0, 0, 0, 2.7};
constexpr double SHUTTER_CORNER_RADIUS = 35;
// In seconds. Together with the remainingTime that accept() sets, it decides how long the success
// mark stays before the screen is dismissed.
constexpr double SUCCESS_INTERVAL = 1.0;

// The slot is a local static, so it is built at the first call and can be used even while other
// static objects are still being initialised.
FactorySlot<IdRecognizeViewController::TextRecognizerFactory>& recognizerSlot() {
    static FactorySlot<IdRecognizeViewController::TextRecognizerFactory> slot;
    return slot;
}

FactorySlot<IdRecognizeViewController::FaceLandmarksDetectorFactory>& detectorSlot() {
    static FactorySlot<IdRecognizeViewController::FaceLandmarksDetectorFactory> slot;
    return slot;
}

// An installed factory's result is taken as it is, even when it is null; runTextRecognition checks
// for that. Without a factory each screen gets a reader of its own.
std::shared_ptr<vision::TextRecognizer> makeTextRecognizer() {
    if (auto factory = recognizerSlot().get()) return factory();
    return std::make_shared<card::CardTextReader>();
}

std::shared_ptr<vision::FaceLandmarksDetector> makeFaceDetector() {
    if (auto factory = detectorSlot().get()) return factory();
    // The detector's model is loaded on first use and guarded by the detector itself, so one
    // serves every screen and only the first photo of the process pays for the loading.
    static const auto shared = std::make_shared<card::CardPortraitDetector>();
    return shared;
}

// The major number of a version text such as "13.0" or "12.5.1"; 0 when it does not start with one.
int majorVersion(const std::string& version) {
    // For "12.5.1" the value goes 1, 12 and the loop stops at the first dot. The cap of 100000 is
    // applied at every digit, so the next step reaches at most 1000009 and a long run of digits
    // cannot overflow the int.
    int major = 0;
    for (char c : version) {
        if (c < '0' || c > '9') break;
        major = std::min(major * 10 + (c - '0'), 100000);
    }
    return major;
}

// Missing or non-text entries become the empty text, so the payload can be built even when
// dataCore lacks a value.
std::string textOf(const nlohmann::json& dictionary, const std::string& key) {
    return textIn(dictionary, key).value_or("");
}

}  // namespace

// The recogniser and the detector are chosen here and kept for the screen's life. The preview
// layer made here has no session; setupCaptureSession replaces it once the camera has been added.
IdRecognizeViewController::IdRecognizeViewController()
    : session(capture::Session::make()),
      photoOutput(capture::PhotoOutput::make()),
      videoPreviewLayer(capture::PreviewLayer::make()),
      tarnLoading(std::make_shared<TarnLoading>()),
      core(std::make_shared<Core>()),
      gateWayInput(std::make_shared<GatewayInput>()),
      response(std::make_shared<VLMRResponse>()),
      clientConfig(std::make_shared<ClientConfig>()),
      configManager(std::make_shared<ConfigManager>()),
      textRecognizer(makeTextRecognizer()),
      faceDetector(makeFaceDetector()) {}

IdRecognizeViewController::~IdRecognizeViewController() {
    // The timer's block holds the screen weakly, so the screen can be destroyed while the timer is
    // still scheduled.
    if (timer) timer->invalidate();
}

// Takes effect for screens constructed afterwards; one that already exists keeps the recogniser it
// was built with. An empty factory brings the built-in reader back.
void IdRecognizeViewController::setTextRecognizerFactory(TextRecognizerFactory factory) {
    recognizerSlot().set(std::move(factory));
}

void IdRecognizeViewController::setFaceLandmarksDetectorFactory(FaceLandmarksDetectorFactory factory) {
    detectorSlot().set(std::move(factory));
}

// The screen must already be owned by a shared_ptr, so this cannot be used in the constructor or
// the destructor.
std::shared_ptr<IdRecognizeViewController> IdRecognizeViewController::self() {
    return std::static_pointer_cast<IdRecognizeViewController>(shared_from_this());
}

// The first caller gets true and every later one false, as nothing here resets the flag. A caller
// that gets false must neither dismiss the screen nor call the host.
bool IdRecognizeViewController::claimEnding() {
    if (ended_) return false;
    ended_ = true;
    return true;
}

// --- set-up and theming

void IdRecognizeViewController::viewDidLoad() {
    ViewController::viewDidLoad();

    ScreenLook::clearBackTitle(*this);
    if (auto general = ScreenLook::hostGeneral(*configManager)) {
        applyHostLook(*general);
    } else {
        applyBuiltInLook();
    }

    // The camera set-up is posted to the main run loop, so it runs after this method has returned,
    // not in the middle of it.
    validateCameraAccess();
    setUpSpinner();
    rotationImage();

    // The radius shows on the layer's contents only together with masking. A view 70 points square
    // becomes a circle at a radius of 35.
    for (const std::shared_ptr<ui::View>& round :
         {viewBtn.get(), std::shared_ptr<ui::View>(btnTakePicture.get())}) {
        if (!round) continue;
        round->layer()->setMasksToBounds(true);
        round->layer()->setCornerRadius(SHUTTER_CORNER_RADIUS);
    }
}

// Each entry of the host's configuration is optional: where a text, tint or colour is missing or
// has another type, the element here keeps what it had before.
void IdRecognizeViewController::applyHostLook(const nlohmann::json& general) {
    const nlohmann::json colors = tableIn(general, ConfigConstant::GENERAL_COLOR);
    const nlohmann::json images = tableIn(general, ConfigConstant::GENERAL_IMAGE);
    auto color = [&colors](const std::string& key) { return colorIn(colors, key); };
    const auto& item = navigationItem();

    ScreenLook::dressHostBar(*this, general, btnBack.get());
    if (auto back = btnBack.get()) item->setLeftBarButtonItems({back});
    if (auto flash = btnFlash.get()) {
        if (auto tint = color(ConfigConstant::COLOR_TITLE_BUTTON)) flash->setTintColor(tint);
        // A named image the host's bundle lacks leaves the button without one.
        if (auto name = textIn(images, ConfigConstant::IMAGE_TITLE_BAR_FLASH_ACTIVE)) {
            flash->setImage(ui::imageNamed(*name, Bundle::main()));
        }
        item->setRightBarButtonItems({flash});
    }

    const nlohmann::json texts = ScreenLook::hostTexts(*configManager);
    if (auto title = textIn(texts, ConfigConstant::LANG_ID_RECOGNIZE_TITLE)) item->setTitle(*title);
    auto instruction = lbPostitionCard.get();
    if (auto text = textIn(texts, ConfigConstant::LANG_ID_RECOGNIZE_INSTRUCTION); text && instruction) {
        instruction->setText(*text);
    }

    if (auto textColor = color(ConfigConstant::COLOR_ID_RECOGNIZE_INSTRUCTION); textColor && instruction) {
        instruction->setTextColor(*textColor);
    }
    // The same background as in the built-in look; no host colour is read for it here.
    view()->setBackgroundColor(BACKGROUND);
}

void IdRecognizeViewController::applyBuiltInLook() {
    const Color accent = colorWithHexString(ACCENT_COLOR);
    ScreenLook::dressBuiltInBar(*this, Constants::TAKEIDPICTURE, accent, btnBack.get());
    view()->setBackgroundColor(BACKGROUND);
    // This goes to the shared appearance object and not to this screen's bar alone, so its effect
    // is not confined to this screen.
    ui::NavigationBarAppearance::shared().setTintColor(accent);
    if (auto instruction = lbPostitionCard.get()) instruction->setText(BUILT_IN_INSTRUCTION);
    if (auto flash = btnFlash.get()) {
        flash->setTintColor(accent);
        flash->setImage(ui::imageNamed(FLASH_IMAGE, Bundle::library()));
        navigationItem()->setRightBarButtonItems({flash});
    }
}

void IdRecognizeViewController::setUpSpinner() {
    auto spinner = indicatorLoading.get();
    if (!spinner) return;
    // The Large style exists from iOS 13 on, so older systems get WhiteLarge: "13.0" gives 13 and
    // picks the first, "12.5.1" gives 12 and picks the second.
    spinner->setStyle(majorVersion(ui::Device::current().systemVersion()) >= 13
                          ? ui::ActivityIndicatorStyle::Large
                          : ui::ActivityIndicatorStyle::WhiteLarge);
    spinner->setColor(Color::white());
    spinner->setHidden(true);
}

void IdRecognizeViewController::rotationImage() {
    // Angles are in radians, and this one is 90 full turns, which leaves the left bracket as
    // drawn. The others follow from it: divided by -120 it is -1.5 pi, the same as a quarter turn
    // forward; by 180 it is pi, a half turn; by 120 it is 1.5 pi, three quarters of a turn.
    constexpr double turn = 180 * M_PI;
    const std::pair<std::shared_ptr<ui::ImageView>, double> brackets[] = {
        {imgBorderLeft.get(), turn},
        {imgBorderRight.get(), turn / -120},
        {imgBorderRightBottom.get(), turn / 180},
        {imgBorderLeftBottom.get(), turn / 120},
    };
    for (const auto& [bracket, angle] : brackets) {
        if (bracket) bracket->setTransform(platform::graphics::AffineTransform::rotation(angle));
    }
}

// --- layout, appearance and torch

void IdRecognizeViewController::viewDidLayoutSubviews() {
    ViewController::viewDidLayoutSubviews();
    PortraitLock::afterLayout();
}

void IdRecognizeViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    if (auto shutter = btnTakePicture.get()) shutter->setTitle(std::string());
    // Starts the session again after viewWillDisappear has stopped it. On the first appearance
    // this can come before the camera has been added, which is why cameraReady looks at the input
    // as well as at the running state.
    if (!session->isRunning()) session->startRunning();
}

void IdRecognizeViewController::viewWillDisappear(bool animated) {
    session->stopRunning();
    ViewController::viewWillDisappear(animated);
}

void IdRecognizeViewController::didReceiveMemoryWarning() { ViewController::didReceiveMemoryWarning(); }

void IdRecognizeViewController::showWarning(const std::string& message) {
    // The posted block holds the screen strongly, so it is still there when the alert is shown.
    platform::dispatch::RunLoop::main().async([screen = self(), message] {
        screen->tarnLoading->showAlertMessage(screen, WARNING_TITLE, message);
    });
}

void IdRecognizeViewController::btnFlashAction(ui::BarButtonItem&) {
    auto device = capture::Device::defaultDevice(capture::MediaType::video);
    if (!device || !device->hasTorch()) return;
    // The torch may be changed only while the device is locked. From here on every path must reach
    // unlockForConfiguration at the end, so do not add an early return in between.
    if (auto error = device->lockForConfiguration()) {
        showWarning(error->localizedDescription);
        return;
    }

    // Each press reads the stored look anew.
    const std::optional<nlohmann::json> general = ScreenLook::hostGeneral(*configManager);
    auto flash = btnFlash.get();
    auto restyle = [&](bool torchOn) {
        if (!flash) return;
        if (general) {
            // With the torch on, the image comes from the INACTIVE key, and with it off from the
            // ACTIVE key, which is also the one applyHostLook starts with. A missing name leaves
            // the present image in place.
            const std::string& key = torchOn ? ConfigConstant::IMAGE_TITLE_BAR_FLASH_INACTIVE
                                             : ConfigConstant::IMAGE_TITLE_BAR_FLASH_ACTIVE;
            if (auto name = textIn(tableIn(*general, ConfigConstant::GENERAL_IMAGE), key)) {
                flash->setImage(ui::imageNamed(*name, Bundle::main()));
            }
            if (auto tint = colorIn(tableIn(*general, ConfigConstant::GENERAL_COLOR),
                                    ConfigConstant::COLOR_TITLE_BUTTON)) {
                flash->setTintColor(tint);
            }
        } else {
            flash->setTintColor(colorWithHexString(ACCENT_COLOR));
            flash->setImage(ui::imageNamed(torchOn ? NO_FLASH_IMAGE : FLASH_IMAGE, Bundle::library()));
        }
        navigationItem()->setRightBarButtonItems({flash});
    };

    // Automatic mode counts as off: a press switches the torch on.
    const bool switchOn = device->torchMode() != capture::TorchMode::on;
    const auto error = switchOn ? device->setTorchModeOn(capture::Device::MAX_AVAILABLE_TORCH_LEVEL)
                                : device->setTorchMode(capture::TorchMode::off);
    // The button changes its look only after the device has accepted the new mode, so after an
    // error it still shows the state the torch is in.
    if (error) {
        showWarning(error->localizedDescription);
    } else {
        restyle(switchOn);
    }
    device->unlockForConfiguration();
}

// --- camera

void IdRecognizeViewController::validateCameraAccess() {
    // The set-up may wait for the user's answer to the permission request; a weak reference keeps
    // that wait from holding a closed screen.
    std::weak_ptr<IdRecognizeViewController> weak = self();
    auto setUp = [weak] {
        if (auto screen = weak.lock()) screen->setupCaptureSession();
    };
    auto& main = platform::dispatch::RunLoop::main();
    switch (capture::Authorization::status(capture::MediaType::video)) {
        case capture::AuthorizationStatus::authorized:
            main.async(setUp);
            break;
        case capture::AuthorizationStatus::notDetermined:
            main.async([setUp] {
                capture::Authorization::requestAccess(capture::MediaType::video, [setUp](bool granted) {
                    // The answer is passed on through the main run loop, whatever thread it
                    // arrives on, because the set-up touches views and layers.
                    if (granted) platform::dispatch::RunLoop::main().async(setUp);
                });
            });
            break;
        // Without permission the screen stays open with no camera input, and cameraReady then
        // makes the shutter do nothing.
        default:
            break;
    }
}

void IdRecognizeViewController::setupCaptureSession() {
    session->beginConfiguration();
    // A set-up that stops early leaves the session as it found it rather than mid-configuration.
    std::shared_ptr<capture::DeviceInput> added;
    // Every early exit goes through here, because beginConfiguration must be matched by a commit.
    // Only the input has to be undone: the preset and the output are set after the last check that
    // can fail.
    auto giveUp = [&] {
        if (added) session->removeInput(added);
        session->commitConfiguration();
    };
    auto device = capture::Device::defaultDevice(capture::DeviceType::builtInWideAngleCamera,
                                                 capture::MediaType::video, capture::DevicePosition::back);
    if (!device) return giveUp();
    auto input = capture::DeviceInput::make(device);
    if (!input || !session->canAddInput(input.input)) return giveUp();
    session->addInput(input.input);
    added = input.input;
    if (!session->canAddOutput(photoOutput)) return giveUp();
    session->setSessionPreset(capture::SessionPreset::photo);
    session->addOutput(photoOutput);
    session->commitConfiguration();

    auto camera = viewCamera.get();
    videoPreviewLayer = capture::PreviewLayer::make(session);
    videoPreviewLayer->setVideoGravity(capture::VideoGravity::resizeAspectFill);
    const Rect frame = camera ? camera->frame() : Rect{};
    // The layer lies in the camera view's own coordinates, so it takes the view's size but not its
    // origin: a view at (0, 88) of 390 by 600 gives a layer at (0, 0) of 390 by 600. This width is
    // also the one the colour band is cut to.
    videoPreviewLayer->setFrame(Rect(0, 0, frame.size.width, frame.size.height));
    if (camera) camera->layer()->addSublayer(videoPreviewLayer);
    session->startRunning();
}

std::shared_ptr<capture::PhotoSettings> IdRecognizeViewController::currentSettings() const {
    const auto codecs = photoOutput->availablePhotoCodecTypes();
    // HEVC is asked for only when the output lists it; otherwise the default settings are used.
    // The object is built anew for each shot.
    auto settings =
        std::find(codecs.begin(), codecs.end(), capture::PhotoSettings::CODEC_HEVC) != codecs.end()
            ? capture::PhotoSettings::makeWithFormat(capture::PhotoSettings::CODEC_HEVC)
            : capture::PhotoSettings::make();
    // The flash button works the torch, which is set on the device itself; the flash of the shot
    // stays off whatever the torch does.
    settings->setFlashMode(capture::FlashMode::off);
    return settings;
}

bool IdRecognizeViewController::cameraReady() const {
    // A running session is not enough, since viewWillAppear may start it with nothing attached.
    // The output must also belong to this session, which holds only after setupCaptureSession has
    // run through.
    return session->isRunning() && session->hasInput(capture::MediaType::video) &&
           photoOutput->session() == session;
}

void IdRecognizeViewController::btnTakePictureAction(ui::Button&) {
    // The state stays idle until a photo arrives, so a second press before that is let through.
    // didFinishProcessingPhoto checks the state again and drops a photo that comes while another
    // is being judged or has been accepted.
    if (ended_ || judgement_ != Judgement::idle || !cameraReady()) return;
    if (auto spinner = indicatorLoading.get()) {
        spinner->setHidden(false);
        spinner->startAnimating();
    }
    photoOutput->capturePhoto(currentSettings(),
                              std::static_pointer_cast<capture::PhotoCaptureDelegate>(self()));
}

// --- judgement

void IdRecognizeViewController::didFinishProcessingPhoto(capture::PhotoOutput&, const capture::Photo& photo,
                                                         const std::optional<capture::Error>& error) {
    if (ended_) {
        Console::log("A card photo arrived after the card screen had ended; it was dropped.");
        return;
    }
    if (judgement_ != Judgement::idle) {
        Console::log("A card photo arrived while another was being judged; it was dropped.");
        return;
    }
    // An error alone does not refuse the photo: what counts is whether there is data that can be
    // decoded.
    if (error) Console::log(error->localizedDescription);
    if (auto picture = imgPicture.get()) picture->setHidden(false);

    const auto& data = photo.fileDataRepresentation();
    std::optional<Image> image = data ? platform::graphics::decodeImage(*data) : std::nullopt;
    if (!image) {
        // Nothing to judge (no photo, or one that cannot be decoded): refused like a bad photo,
        // so that the user is answered and can try again.
        Console::log("The card photo could not be read; it was refused.");
        refuse(Refusal::notProper);
        return;
    }

    if (auto picture = imgPicture.get()) picture->setImage(*image);
    // The camera rests while the photo is judged; refuse() starts it again.
    if (auto shown = videoPreviewLayer ? videoPreviewLayer->session() : nullptr) shown->stopRunning();

    // All of this must be set before the recogniser runs, because it may report from inside
    // process(). Such a report is taken only if the state is judging and the serial matches, and
    // with awaitingReport_ false it is merely kept in reportFailed_ until the face check is done.
    judgement_ = Judgement::judging;
    ++photoSerial_;
    judgedPhoto_ = image;
    awaitingReport_ = false;
    reportFailed_.reset();

    runTextRecognition(*image);
    checkFaceDetection(*image);

    // These two cases do not depend on the labels, so the photo is accepted without waiting for
    // the report.
    if (realIdTrue || serviceLevel == VLMRConstants::SL_ID_RECOGNIZE_ENT) {
        accept();
        return;
    }
    // The recogniser has already answered, so the decision is made now. Otherwise awaitingReport_
    // hands it over to recognitionDidReport.
    if (reportFailed_) {
        applyLabelRules(*reportFailed_);
        return;
    }
    awaitingReport_ = true;
}

void IdRecognizeViewController::runTextRecognition(const Image& image) {
    if (!textRecognizer) return;
    // The completion keeps the screen until it has run.
    textRecognizer->process(vision::VisionImage(image, image.orientation()),
                            [screen = self(), photo = photoSerial_](std::optional<vision::Text> text,
                                                                    std::optional<std::string> error) {
                                screen->recognitionDidReport(photo, std::move(text), std::move(error));
                            });
}

void IdRecognizeViewController::recognitionDidReport(std::uint64_t photo, std::optional<vision::Text> text,
                                                     std::optional<std::string> error) {
    // A screen that has ended (by back) neither notes nor shows anything more.
    if (ended_) return;
    // A report belongs to the judgement only if no newer photo has raised the serial and this one
    // is still undecided. If photo 1 was refused and photo 2 is being judged, a late report for 1
    // carries serial 1 against 2 and decides nothing.
    const bool current = photo == photoSerial_ && judgement_ == Judgement::judging;
    if (error) {
        // Only the photo under judgement is called improper: not an accepted one, nor one that
        // was already refused or has ended the screen.
        if (current) {
            tarnLoading->showAlertMessage(self(), "",
                                          configManager->getLang() == ConfigConstant::LANG_ID
                                              ? NOT_PROPER_MESSAGE_ID
                                              : NOT_PROPER_MESSAGE_EN);
        }
    } else if (text) {
        CardJudgement::noteLabels(*text, tempOCR);
    }
    if (!current) return;
    reportFailed_ = error.has_value();
    // When the report comes from inside process(), the flag is still false and
    // didFinishProcessingPhoto makes the decision from reportFailed_ instead.
    if (awaitingReport_) applyLabelRules(*reportFailed_);
}

void IdRecognizeViewController::applyLabelRules(bool recognitionFailed) {
    awaitingReport_ = false;
    // The completion has shown the one alert of this refusal.
    if (recognitionFailed) return refuse(std::nullopt);
    // judgedPhoto_ must hold a photo here. Both callers come while the state is judging, and the
    // photo is set together with that state.
    switch (CardJudgement::decide(serviceLevel, tempOCR, *judgedPhoto_, previewWidth())) {
        case CardJudgement::Verdict::undecided:
            return;  // no rule for this level: the photo stays under judgement
        case CardJudgement::Verdict::notProper:
            return refuse(Refusal::notProper);
        case CardJudgement::Verdict::copied:
            return refuse(Refusal::copied);
        case CardJudgement::Verdict::accepted:
            return accept();
    }
}

// Without a value no alert is shown, for a caller whose alert is already up. Either way the screen
// returns to idle and is ready for another photo.
void IdRecognizeViewController::refuse(std::optional<Refusal> alert) {
    if (auto spinner = indicatorLoading.get()) {
        spinner->setHidden(true);
        spinner->stopAnimating();
    }
    if (alert) {
        const bool indonesian = configManager->getLang() == ConfigConstant::LANG_ID;
        const std::string& message = *alert == Refusal::copied
                                         ? (indonesian ? COPIED_MESSAGE_ID : COPIED_MESSAGE_EN)
                                         : (indonesian ? NOT_PROPER_MESSAGE_ID : NOT_PROPER_MESSAGE_EN);
        tarnLoading->showAlertMessage(self(), "", message);
    }
    // The findings are added up line by line, so they must be emptied here, or labels and a face
    // from the refused photo would count for the next one.
    tempOCR.clear();
    judgedPhoto_.reset();
    judgement_ = Judgement::idle;
    session->startRunning();
}

void IdRecognizeViewController::accept() {
    // Needs judgedPhoto_ to be set, and copies it because the member is emptied before the success
    // mark is shown.
    const Image photo = *judgedPhoto_;
    // Both products hand back the saved file: a photo that cannot be stored and read back is
    // refused instead of being handed back empty.
    const auto url = core->saveImageToDocumentsDirectory(photo, Constants::FILE_NAME_ID_IMAGE);
    const auto stored =
        url ? core->loadImageFromDocumentsDirectory(Constants::FILE_NAME_ID_IMAGE) : std::nullopt;
    if (!stored) {
        interruptForStorage();
        return;
    }
    const std::string base64 = core->getBase64String(stored);
    // The product text in dataCore picks the parameters: ID_RECOGNIZE sends the Base64 text and
    // REAL_ID the file URL, which is passed only when realIdTrue is set. Any product that
    // checkGateWayeUrl does not know gets an empty parameter object.
    nlohmann::json payload = core->checkGateWayeUrl(
        nlohmann::json::object(), textOf(dataCore, VLMRConstants::TRX_ID), base64,
        textOf(dataCore, VLMRConstants::PRODUCT), realIdTrue ? url->absoluteString() : std::string());

    // From now on the shutter is ignored, further photos are dropped and a late recognition report
    // no longer counts as current.
    judgement_ = Judgement::accepted;
    judgedPhoto_.reset();
    // The first tick, one second later, lowers this to 0 and ends the screen; a value of 3 would
    // take three ticks.
    remainingTime = 1;
    if (auto spinner = indicatorLoading.get()) {
        spinner->stopAnimating();
        spinner->setHidden(true);
    }
    if (auto mark = imgSuccess.get()) mark->setImage(ui::imageNamed(SUCCESS_IMAGE, Bundle::library()));

    // The timer repeats, so a strong reference in its block would keep the screen alive for as
    // long as it ticks. If the screen has gone, the block stops the timer itself.
    std::weak_ptr<IdRecognizeViewController> weak = self();
    timer = platform::dispatch::Timer::scheduledTimer(
        SUCCESS_INTERVAL, true, [weak, payload = std::move(payload)](platform::dispatch::Timer& tick) {
            auto screen = weak.lock();
            if (!screen) {
                tick.invalidate();
                return;
            }
            screen->successTick(payload);
        });
}

void IdRecognizeViewController::interruptForStorage() {
    Console::log("The card photo could not be stored in the documents directory; the verification is "
                 "interrupted.");
    judgement_ = Judgement::idle;
    judgedPhoto_.reset();
    if (auto spinner = indicatorLoading.get()) {
        spinner->stopAnimating();
        spinner->setHidden(true);
    }
    // The state and the spinner are reset in any case, but if back has already ended the screen,
    // the host is not called a second time.
    if (!claimEnding()) return;
    dismiss(true, [screen = self()] {
        screen->response->message = STORAGE_FAILED_MESSAGE;
        if (screen->interrupt) screen->interrupt(screen->response);
    });
}

void IdRecognizeViewController::successTick(const nlohmann::json& payload) {
    if (--remainingTime > 0) return;
    // Stopped before the checks below, so that a screen no longer in a window does not go on
    // ticking.
    if (timer) timer->invalidate();
    const auto root = windowRoot(*this);
    // Gone from the window (back took it away), or no root to dismiss from: nothing more.
    if (!root || !claimEnding()) return;
    // Dismissing from the window's root takes away everything presented above it, not just this
    // screen. The host is called once the dismissal has finished, and the block keeps the screen
    // until then.
    root->dismiss(true, [screen = self(), payload] {
        screen->response->data = payload;
        if (screen->complete) screen->complete(screen->response);
    });
}

// --- face on the card

ImageOrientation IdRecognizeViewController::visionOrientation(ImageOrientation orientation) {
    // Mirrored orientations fall back to Up for the face detector. The text recogniser is given
    // the photo's orientation unchanged.
    switch (orientation) {
        case ImageOrientation::Down:
        case ImageOrientation::Left:
        case ImageOrientation::Right:
            return orientation;
        default:
            return ImageOrientation::Up;
    }
}

void IdRecognizeViewController::checkFaceDetection(const Image& image) {
    // Kept because addFaceLandmarksToImage draws on this copy and is handed only the face.
    images = image;
    if (!faceDetector || !image.hasBitmap()) return;
    const vision::FaceLandmarksResult result =
        faceDetector->perform(vision::VisionImage(image, visionOrientation(image.orientation())));
    // A failed detection is logged and leaves no "face" entry; it does not refuse the photo by
    // itself.
    if (result.error) {
        Console::log(*result.error);
        return;
    }
    handleFaceFeatures(result);
}

void IdRecognizeViewController::handleFaceFeatures(const vision::FaceLandmarksResult& result) {
    // Each face is drawn on a fresh copy of the photo and stored under the same key, so with
    // several faces the picture of the last one remains.
    for (const auto& face : result.observations) addFaceLandmarksToImage(face);
}

void IdRecognizeViewController::addFaceLandmarksToImage(const vision::FaceObservation& face) {
    const Image photo = images.value_or(Image());
    const Size size = photo.size();
    // Drawn at the scale of the device's main screen, as an image context of scale 0 is.
    const double scale = ui::Screen::main().scale();
    // Points become pixels rounded up: 1200 points at scale 3 give 3600. A side that is empty, not
    // a number or beyond the int range gives 0, so the cast stays defined.
    const auto pixels = [scale](double points) {
        const double side = std::ceil(points * scale);
        return side >= 1 && side <= INT32_MAX ? static_cast<int>(side) : 0;
    };
    auto context = scale > 0 && std::isfinite(scale)
                       ? DrawingContext::create(pixels(size.width), pixels(size.height), true)
                       : std::nullopt;
    if (!context) {
        // The face still counts, without a picture.
        tempOCR["face"] = Image();
        return;
    }
    const double W = size.width, H = size.height;
    context->scaleBy(scale, scale);
    // The copy is shown nowhere, and at a phone's scale 3 a 1200 x 1600 photo fills 17 million
    // pixels: interpolating them cost ten times the rest of the face check, while the nearest
    // pixel (a whole factor repeats the photo's pixels) is a copy.
    context->setInterpolationQuality(platform::graphics::InterpolationQuality::None);
    context->drawImage(photo, Rect(0, 0, W, H));
    // Face boxes count y from the bottom edge, so the axis is flipped: with H = 1600, y = 400
    // lands 1200 points below the top. The photo has to be drawn before this, or it would come out
    // upside down.
    context->translateBy(0, H);
    context->scaleBy(1.0, -1.0);

    const Rect& box = face.boundingBox;
    // The box is given in fractions of the photo: an x of 0.2 on a width of 1200 is 240 points.
    const double w = box.size.width * W, h = box.size.height * H;
    const double x = box.origin.x * W, y = box.origin.y * H;
    context->setLineWidth(FACE_LINE_WIDTH);
    context->setStrokeColor({1, 0, 0, 1});
    context->strokeRect(Rect(x, y, w, h));

    if (face.landmarks) {
        const auto& marks = *face.landmarks;
        // The flag tells whether the outline is joined back to its first point: lips, eyes, pupils
        // and nose are, while the face contour, eyebrows, nose crest and median line stay open.
        const std::pair<const std::optional<vision::FaceLandmarkRegion>*, bool> regions[] = {
            {&marks.faceContour, false}, {&marks.outerLips, true},    {&marks.innerLips, true},
            {&marks.leftEye, true},      {&marks.rightEye, true},     {&marks.leftPupil, true},
            {&marks.rightPupil, true},   {&marks.leftEyebrow, false}, {&marks.rightEyebrow, false},
            {&marks.nose, true},         {&marks.noseCrest, false},   {&marks.medianLine, false},
        };
        context->setStrokeColor({1, 1, 0, 1});
        for (const auto& [region, closed] : regions) {
            if (!*region || (*region)->pointCount() == 0) continue;
            context->beginPath();
            const auto& points = (*region)->normalizedPoints;
            for (std::size_t i = 0; i < points.size(); ++i) {
                // Landmark points are fractions of the face box, not of the photo. With a box at x
                // = 240 and 300 wide, 0.5 lands at 390.
                const Point p{x + points[i].x * w, y + points[i].y * h};
                if (i == 0) {
                    context->moveTo(p);
                } else {
                    context->lineTo(p);
                }
            }
            if (closed) context->closePath();
            context->strokePath();
        }
    }
    // Setting the scale brings the picture back to the photo's size in points: 3600 pixels at
    // scale 3 are 1200 points again.
    tempOCR["face"] = std::move(*context).makeImage().withScale(scale);
}

// --- colour band

double IdRecognizeViewController::previewWidth() const {
    // Zero when there is no layer or the layer has no width. No colour band can be cut then, and
    // CardJudgement counts a photo that passed its label rule as a copy.
    return videoPreviewLayer ? videoPreviewLayer->bounds().size.width : 0;
}

std::optional<Image> IdRecognizeViewController::processImageIntoSquare(const Image& image) const {
    // The result is a band as wide as the preview and 200 points high, so it is a square only for
    // a preview 200 points wide.
    return CardJudgement::colourBand(image, previewWidth());
}

bool IdRecognizeViewController::isIdColored(const Image& image) const {
    return ImageUtils::isPhotoColored(image);
}

// --- back

void IdRecognizeViewController::btnBackAction(ui::BarButtonItem&) {
    // Claimed before anything else, so that a photo, a report or a success tick arriving during
    // the dismissal finds the screen ended and does nothing more.
    if (!claimEnding()) return;
    if (timer) timer->invalidate();
    // The completion keeps the screen until it has run, so the host is answered even though
    // nothing else holds the screen once it has left the display.
    dismiss(true, [screen = self()] {
        screen->response->message = screen->realIdTrue ? REAL_ID_CANCEL_MESSAGE : CANCEL_MESSAGE;
        if (screen->cancel) screen->cancel(screen->response);
    });
}

}  // namespace velmora
