#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/helpers/GatewayInput.h"
#include "common/utils/TarnLoading.h"
#include "module/CardJudgement.h"
#include "module/Core.h"
#include "platform/capture/PhotoCaptureDelegate.h"
#include "platform/capture/PhotoOutput.h"
#include "platform/capture/PhotoSettings.h"
#include "platform/capture/PreviewLayer.h"
#include "platform/capture/Session.h"
#include "platform/dispatch/Timer.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ActivityIndicatorView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Outlet.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/vision/FaceLandmarksDetector.h"
#include "platform/vision/FaceObservation.h"
#include "platform/vision/TextRecognizer.h"
#include "velmora/ClientConfig.h"
#include "velmora/ConfigManager.h"
#include "velmora/VLMRResponse.h"

namespace velmora {

// The card capture screen: photographs the customer's identity card with the back camera, has the
// photo judged and answers the host's complete or cancel callback. One screen per verification,
// made from the scene "idRecognize" of the storyboard "velmora" (or directly, for code that builds
// it by hand: both give the same first state). The entry object sets `serviceLevel` (product "01"
// only), `dataCore`, `realIdTrue`, `cancel` and `complete` before it presents the screen inside a
// navigation controller.
//
// A photo is judged on its own examinations: the face check runs at once, and at the service
// levels that read labels the decision waits (without blocking the main queue) for the text
// recognition of that same photo. One photo is judged at a time.
//
// Every service object here is the screen's own. Main queue only.
class IdRecognizeViewController : public platform::ui::ViewController,
                                  public platform::capture::PhotoCaptureDelegate {
public:
    using TextRecognizerFactory = std::function<std::shared_ptr<platform::vision::TextRecognizer>()>;
    using FaceLandmarksDetectorFactory =
        std::function<std::shared_ptr<platform::vision::FaceLandmarksDetector>()>;

    IdRecognizeViewController();
    ~IdRecognizeViewController() override;

    // Where each new screen takes its text recognizer from: the on-device recognizer with its
    // default settings unless a host or a test installs another maker. An empty maker restores
    // the default.
    static void setTextRecognizerFactory(TextRecognizerFactory factory);
    // Likewise for the still-photo face detector of the face check; the default is one on-device
    // detector shared by every screen of the process.
    static void setFaceLandmarksDetectorFactory(FaceLandmarksDetectorFactory factory);

    const std::shared_ptr<platform::capture::Session> session;
    const std::shared_ptr<platform::capture::PhotoOutput> photoOutput;
    std::shared_ptr<platform::capture::PreviewLayer> videoPreviewLayer;
    // Kept for the host interface; nothing reads or writes it.
    nlohmann::json DataMaster = nlohmann::json::object();
    // "trxId" and "product" of the request; a key the request lacked is missing.
    nlohmann::json dataCore = nlohmann::json::object();
    std::shared_ptr<TarnLoading> tarnLoading;
    std::shared_ptr<Core> core;
    std::shared_ptr<GatewayInput> gateWayInput;
    // The record handed to `complete` (with `data`) or to `cancel` (with `message`).
    std::shared_ptr<VLMRResponse> response;
    // Real-ID mode (product "06"): every photo is accepted and handed back as a file location.
    bool realIdTrue = false;
    std::shared_ptr<ClientConfig> clientConfig;
    std::shared_ptr<ConfigManager> configManager;
    // What the examinations of the photo under judgement found: label texts (std::string) under
    // "NIK", "BerlakuHingga", "Berlaku", "Hingga" and the marked photo (platform::graphics::Image,
    // one without a bitmap when it could not be drawn) under "face".
    std::map<std::string, std::any> tempOCR;
    // The photo under the face check.
    std::optional<platform::graphics::Image> images;
    // "62010", "62011" or "62012" for product "01"; stays empty in real-ID mode.
    std::string serviceLevel;
    VLMRResponseCallback cancel;
    VLMRResponseCallback complete;
    // Told when the device cannot keep the photo (the documents directory cannot be written):
    // a fault of the device, not of the card, which ends the verification.
    VLMRResponseCallback interrupt;
    std::shared_ptr<platform::vision::TextRecognizer> textRecognizer;
    // The face check's detector (see setFaceLandmarksDetectorFactory).
    std::shared_ptr<platform::vision::FaceLandmarksDetector> faceDetector;

    platform::ui::Outlet<platform::ui::View> previewView{this, "previewView"};
    platform::ui::Outlet<platform::ui::View> viewCamera{this, "viewCamera"};
    platform::ui::Outlet<platform::ui::Button> btnTakePicture{this, "btnTakePicture"};
    platform::ui::Outlet<platform::ui::View> viewBtn{this, "viewBtn"};
    platform::ui::Outlet<platform::ui::ImageView> imgPicture{this, "imgPicture"};
    platform::ui::Outlet<platform::ui::Label> lbPostitionCard{this, "lbPostitionCard"};
    platform::ui::Outlet<platform::ui::ImageView> imgSuccess{this, "imgSuccess"};
    platform::ui::Outlet<platform::ui::ActivityIndicatorView> indicatorLoading{this, "indicatorLoading"};
    platform::ui::Outlet<platform::ui::ImageView> imgBorderLeft{this, "imgBorderLeft"};
    platform::ui::Outlet<platform::ui::ImageView> imgBorderRight{this, "imgBorderRight"};
    platform::ui::Outlet<platform::ui::ImageView> imgBorderRightBottom{this, "imgBorderRightBottom"};
    platform::ui::Outlet<platform::ui::ImageView> imgBorderLeftBottom{this, "imgBorderLeftBottom"};
    platform::ui::Outlet<platform::ui::BarButtonItem> btnBack{this, "btnBack"};
    platform::ui::Outlet<platform::ui::BarButtonItem> btnFlash{this, "btnFlash"};

    // --- the actions the scene wires to `btnBack`, `btnFlash` and `btnTakePicture`
    // Dismisses the screen; once it has gone, cancels with the message of the screen's mode.
    void btnBackAction(platform::ui::BarButtonItem& sender);
    // Switches the default camera's torch on (full level) or off and swaps the button's icon; a
    // failure shows the "Warning" alert and leaves the button as it was.
    void btnFlashAction(platform::ui::BarButtonItem& sender);
    // Shows the spinner and takes a still photo. Does nothing while a photo is judged or after
    // one was accepted, and while the camera is not running with the photo output attached.
    void btnTakePictureAction(platform::ui::Button& sender);

    // --- the platform's hooks
    void viewDidLoad() override;
    // Keeps the screen in portrait: asks for rotation and queues the portrait orientation.
    void viewDidLayoutSubviews() override;
    // Empties the shutter's title and starts the camera when it is not running.
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void didReceiveMemoryWarning() override;
    // The judgement of a delivered photo.
    void didFinishProcessingPhoto(platform::capture::PhotoOutput& output,
                                  const platform::capture::Photo& photo,
                                  const std::optional<platform::capture::Error>& error) override;

    // --- the screen's operations
    // Turns the four corner brackets so that one bracket picture fits every corner.
    void rotationImage();
    // Starts reading the photo's printed lines and returns at once; the report notes the card's
    // labels in `tempOCR` (or, on an error, shows the not-proper alert).
    void runTextRecognition(const platform::graphics::Image& image);
    // Runs the face detector on the photo synchronously; "face" is in `tempOCR` afterwards when a
    // face was found.
    void checkFaceDetection(const platform::graphics::Image& image);
    void handleFaceFeatures(const platform::vision::FaceLandmarksResult& result);
    // Draws one face (red box, yellow landmark outlines) over `images` and stores it under "face".
    void addFaceLandmarksToImage(const platform::vision::FaceObservation& face);
    // The orientation the face detector is handed for a photo's own: the four upright-making
    // turns as they are, every mirrored one as up.
    static platform::graphics::ImageOrientation visionOrientation(
        platform::graphics::ImageOrientation orientation);
    void validateCameraAccess();
    void setupCaptureSession();
    // New settings for every capture: HEVC when the output offers it, flash off.
    std::shared_ptr<platform::capture::PhotoSettings> currentSettings() const;
    bool isIdColored(const platform::graphics::Image& image) const;
    // The colour-check band: the preview's width by 200 points at one pixel a point, showing the
    // photo scaled to that width from (scaled height - width) points below its top. None when the
    // preview or the photo has no width.
    std::optional<platform::graphics::Image> processImageIntoSquare(
        const platform::graphics::Image& image) const;

    static inline const std::string CANCEL_MESSAGE = "ID Recognize Process Canceled";
    static inline const std::string REAL_ID_CANCEL_MESSAGE = "RealID Process Canceled";
    static inline const std::string NOT_PROPER_MESSAGE_EN =
        "It is not a proper E-KTP image,\nplease try again.";
    static inline const std::string NOT_PROPER_MESSAGE_ID =
        "Ini bukan gambar E-KTP yang baik,\nsilakan coba lagi.";
    static inline const std::string COPIED_MESSAGE_EN = "Copied E-KTP is not acceptable,\nplease try again.";
    static inline const std::string COPIED_MESSAGE_ID =
        "Salinan E-KTP tidak dapat diterima,\nsilakan coba lagi.";
    static inline const std::string STORAGE_FAILED_MESSAGE =
        "The card photo could not be stored on this device.";
    static inline const std::string BUILT_IN_INSTRUCTION =
        "Position your ID Card in the frame provided, \n and make sure the contents is clearly visible.";
    static inline const std::string ACCENT_COLOR = "#2596be";
    static constexpr double BAND_HEIGHT = CardJudgement::BAND_HEIGHT;
    static constexpr double FACE_LINE_WIDTH = 8.0;

private:
    friend struct IdRecognizeViewControllerTestPeer;

    enum class Refusal { notProper, copied };
    // Where the photo under judgement stands. Idle covers the capture in flight.
    enum class Judgement { idle, judging, accepted };

    // A verification ends once: the first ending (back, or the hand-back of an accepted photo)
    // takes it, and any later attempt finds it taken and does nothing.
    bool claimEnding();

    std::shared_ptr<IdRecognizeViewController> self();
    void applyHostLook(const nlohmann::json& general);
    void applyBuiltInLook();
    void setUpSpinner();
    void showWarning(const std::string& message);
    // Whether a capture could run now: the session runs with the back camera and the photo output.
    bool cameraReady() const;
    // The width of the camera preview, which sets the colour band's.
    double previewWidth() const;

    void recognitionDidReport(std::uint64_t photo, std::optional<platform::vision::Text> text,
                              std::optional<std::string> error);
    void applyLabelRules(bool recognitionFailed);
    void accept();
    // Ends the verification through `interrupt` when the accepted photo cannot be stored.
    void interruptForStorage();
    void refuse(std::optional<Refusal> alert);
    void successTick(const nlohmann::json& payload);

    // The success-mark timer and the seconds left on it.
    std::shared_ptr<platform::dispatch::Timer> timer;
    std::int64_t remainingTime = 0;
    bool ended_ = false;

    Judgement judgement_ = Judgement::idle;
    // Counts delivered photos, so that a report is matched to the photo it was asked for.
    std::uint64_t photoSerial_ = 0;
    // The photo under judgement; whether the decision waits for its recognition; and, once that
    // has reported, whether it failed.
    std::optional<platform::graphics::Image> judgedPhoto_;
    bool awaitingReport_ = false;
    std::optional<bool> reportFailed_;
};

}  // namespace velmora
