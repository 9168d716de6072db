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
#include "module/Core.h"
#include "platform/capture/PhotoCaptureDelegate.h"
#include "platform/capture/PhotoOutput.h"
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
// Every service object here is the screen's own. Main queue only.
class IdRecognizeViewController : public platform::ui::ViewController,
                                  public platform::capture::PhotoCaptureDelegate {
public:
    using TextRecognizerFactory = std::function<std::shared_ptr<platform::vision::TextRecognizer>()>;

    IdRecognizeViewController();
    ~IdRecognizeViewController() override;

    // Where each new screen takes its text recognizer from: the on-device recognizer with its
    // default settings unless a host or a test installs another maker. An empty maker restores
    // the default.
    static void setTextRecognizerFactory(TextRecognizerFactory factory);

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
    // What the examinations of the photo under judgement found: label texts under "NIK",
    // "BerlakuHingga", "Berlaku", "Hingga" and the marked photo under "face".
    std::map<std::string, std::any> tempOCR;
    // The photo under the face check.
    std::optional<platform::graphics::Image> images;
    // "62010", "62011" or "62012" for product "01"; stays empty in real-ID mode.
    std::string serviceLevel;
    VLMRResponseCallback cancel;
    VLMRResponseCallback complete;
    std::shared_ptr<platform::vision::TextRecognizer> textRecognizer;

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
    void btnFlashAction(platform::ui::BarButtonItem& sender);
    void btnTakePictureAction(platform::ui::Button& sender);

    // --- the platform's hooks
    void viewDidLoad() override;
    void didReceiveMemoryWarning() override;
    void didFinishProcessingPhoto(platform::capture::PhotoOutput& output,
                                  const platform::capture::Photo& photo,
                                  const std::optional<platform::capture::Error>& error) override;

    static inline const std::string CANCEL_MESSAGE = "ID Recognize Process Canceled";
    static inline const std::string REAL_ID_CANCEL_MESSAGE = "RealID Process Canceled";

private:
    friend struct IdRecognizeViewControllerTestPeer;

    // A verification ends once: the first ending (back, or the hand-back of an accepted photo)
    // takes it, and any later attempt finds it taken and does nothing.
    bool claimEnding();

    // The success-mark timer and the seconds left on it.
    std::shared_ptr<platform::dispatch::Timer> timer;
    std::int64_t remainingTime = 0;
    bool ended_ = false;
};

}  // namespace velmora
