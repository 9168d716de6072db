#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ScreenTestSupport.h"
#include "module/controller/IdRecognizeViewController.h"
#include "platform/capture/Authorization.h"
#include "platform/capture/Device.h"
#include "platform/capture/DeviceRegistry.h"
#include "platform/capture/ScriptedFrameSource.h"
#include "platform/capture/ScriptedStillPhotoSource.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/AlertController.h"
#include "platform/vision/ScriptedFaceLandmarksDetector.h"
#include "platform/vision/ScriptedTextRecognizer.h"

namespace velmora {

struct IdRecognizeViewControllerTestPeer {
    static bool hasTimer(const IdRecognizeViewController& screen) { return screen.timer != nullptr; }
    static bool timerValid(const IdRecognizeViewController& screen) {
        return screen.timer != nullptr && screen.timer->isValid();
    }
    static std::int64_t remainingTime(const IdRecognizeViewController& screen) {
        return screen.remainingTime;
    }
};

namespace testing {

// A photo file of one colour, as the camera would hand it over; red shows the card's ink, grey
// shows none.
inline std::vector<std::uint8_t> photoFile(std::uint8_t r, std::uint8_t g, std::uint8_t b, int width = 390,
                                           int height = 520) {
    return *platform::graphics::encodePNG(platform::graphics::Image::filled(width, height, r, g, b));
}
inline std::vector<std::uint8_t> colouredPhoto() { return photoFile(255, 0, 0); }
inline std::vector<std::uint8_t> greyPhoto() { return photoFile(128, 128, 128); }

// A card screen opened through the entry object on a window, with a scripted back camera (its
// torch included), the scripted text recognizer and face detector, and camera access allowed.
class CardScreenFixture : public HostScreenFixture {
protected:
    void SetUp() override {
        HostScreenFixture::SetUp();
        recognizer = std::make_shared<platform::vision::ScriptedTextRecognizer>();
        faces = std::make_shared<platform::vision::ScriptedFaceLandmarksDetector>();
        IdRecognizeViewController::setTextRecognizerFactory([r = recognizer] { return r; });
        IdRecognizeViewController::setFaceLandmarksDetectorFactory([f = faces] { return f; });
        camera = std::make_shared<platform::capture::ScriptedFrameSource>("back camera");
        photos = std::make_shared<platform::capture::ScriptedStillPhotoSource>();
        device = platform::capture::Device::make(platform::capture::DevicePosition::back, camera);
        device->setStillPhotoSource(photos);
        device->setHasTorch(true);
        platform::capture::DeviceRegistry::shared().setDevice(platform::capture::DevicePosition::back,
                                                              device);
        platform::capture::Authorization::reset();
        platform::capture::Authorization::setStatus(platform::capture::MediaType::video,
                                                    platform::capture::AuthorizationStatus::authorized);
    }
    void TearDown() override {
        screen.reset();
        IdRecognizeViewController::setTextRecognizerFactory(nullptr);
        IdRecognizeViewController::setFaceLandmarksDetectorFactory(nullptr);
        platform::capture::DeviceRegistry::shared().removeAll();
        platform::capture::Authorization::reset();
        HostScreenFixture::TearDown();
    }

    // Starts a card verification and returns its screen once it is on show with its camera set up.
    std::shared_ptr<IdRecognizeViewController> open(const std::string& product, const std::string& level,
                                                    std::optional<std::string> trxId = "trx-9") {
        screen = startShowing<IdRecognizeViewController>(requestFor(product, level, std::move(trxId)));
        return screen;
    }

    // A press of the shutter with `file` as the next photo; returns once the photo has been
    // delivered and every report that is not held has come in.
    void shoot(std::vector<std::uint8_t> file) {
        photos->enqueuePhoto(std::move(file));
        press();
    }
    void press() {
        screen->btnTakePicture->sendActions(platform::ui::ControlEvent::TouchUpInside);
        runUntilIdle();
    }

    std::shared_ptr<platform::ui::AlertController> alertOnShow() const { return alertOver(screen); }
    // The alert's message, once its presentation has ended; absent when none is on show.
    std::optional<std::string> alertMessage() {
        finishTransition();
        auto alert = alertOnShow();
        if (!alert) return std::nullopt;
        return alert->message().value_or("");
    }
    void closeAlert() {
        if (auto alert = alertOnShow()) alert->tapAction("ok");
        finishTransition();
    }
    // Lets the success second pass and the dismissal end.
    void finishSuccess() {
        advance(1.0);
        finishTransition();
    }
    bool spinnerShown() const { return !screen->indicatorLoading->isHidden(); }

    std::shared_ptr<platform::vision::ScriptedTextRecognizer> recognizer;
    std::shared_ptr<platform::vision::ScriptedFaceLandmarksDetector> faces;
    std::shared_ptr<platform::capture::ScriptedFrameSource> camera;
    std::shared_ptr<platform::capture::ScriptedStillPhotoSource> photos;
    std::shared_ptr<platform::capture::Device> device;
    std::shared_ptr<IdRecognizeViewController> screen;
};

}  // namespace testing
}  // namespace velmora
