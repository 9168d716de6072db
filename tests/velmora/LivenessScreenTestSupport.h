/*
 * Puts a liveness screen on show in tests with a scripted camera, face detector and speech
 * synthesizer, and gives tests a way to read the screen's state. SetUp installs the scripted
 * objects through static factories and the shared device registry before any screen exists. A test
 * then calls open or openFromForm, and each call to frame sends one picture through the camera and
 * runs the queues until idle, so results can be checked as soon as it returns. The factories, the
 * registry and the notification centre are shared by the whole process, so TearDown has to undo
 * what a test put there.
 */
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ScreenTestSupport.h"
#include "module/controller/LivenessViewController.h"
#include "module/controller/VelmoraStoryboard.h"
#include "platform/capture/Device.h"
#include "platform/capture/DeviceRegistry.h"
#include "platform/capture/PixelBuffer.h"
#include "platform/capture/ScriptedFrameSource.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/speech/ScriptedSpeechSynthesizer.h"
#include "platform/ui/NavigationController.h"
#include "platform/vision/ScriptedFaceDetector.h"
#include "velmora/ConfigManager.h"

namespace velmora {

// Reads the screen through const references, so looking at its state cannot change it.
// detectionOptions and options hand out references, so use them only while the screen lives;
// frameSource hands out a shared pointer that keeps the preview alive by itself.
struct LivenessViewControllerTestPeer {
    static const std::vector<std::string>& detectionOptions(const LivenessViewController& s) {
        return s.detectionOptions;
    }
    static std::int64_t currentStep(const LivenessViewController& s) { return s.currentStep; }
    static std::int64_t remainingTime(const LivenessViewController& s) { return s.remainingTime; }
    static bool hasCompletedSteps(const LivenessViewController& s) { return s.completedStepCount() != 0; }
    static bool hasTimer(const LivenessViewController& s) { return s.timer != nullptr; }
    // A timer that is held but no longer valid gives true from hasTimer and false here; a null
    // timer gives false from both.
    static bool timerRunning(const LivenessViewController& s) { return s.timer && s.timer->isValid(); }
    static bool hasFrameSource(const LivenessViewController& s) { return s.videoCapture_ != nullptr; }
    static std::shared_ptr<CameraPreview> frameSource(const LivenessViewController& s) { return s.videoCapture_; }
    static bool hasFaceDetector(const LivenessViewController& s) { return s.faceDetector != nullptr; }
    static const platform::vision::FaceDetectorOptions& options(const LivenessViewController& s) {
        return s.options;
    }
};

namespace testing {

// A liveness screen on a window with a scripted front camera, face detector and speech.
class LivenessScreenFixture : public HostScreenFixture {
protected:
    using Report = platform::vision::ScriptedFaceDetector::Report;

    void SetUp() override {
        HostScreenFixture::SetUp();
        faces = std::make_shared<platform::vision::ScriptedFaceDetector>();
        speech = std::make_shared<platform::speech::ScriptedSpeechSynthesizer>();
        // The lambda captures this, so it must be cleared before the fixture dies. Every request
        // for a detector gets the same object, and madeWith keeps the options of the latest
        // request, staying empty until there is one.
        LivenessViewController::setFaceDetectorFactory([this](const platform::vision::FaceDetectorOptions& o) {
            madeWith = o;
            return faces;
        });
        // Captures its own copy of the shared pointer instead of this, so the factory does not
        // depend on the fixture's lifetime.
        LivenessViewController::setSpeechSynthesizerFactory([s = speech] { return s; });
        camera = std::make_shared<platform::capture::ScriptedFrameSource>("front camera");
        platform::capture::DeviceRegistry::shared().setDevice(
            platform::capture::DevicePosition::front,
            platform::capture::Device::make(platform::capture::DevicePosition::front, camera));
    }
    // Observers go first because their callbacks capture this and write to its vectors. The
    // fixture then drops its screen while the scripted factories and camera are still installed,
    // and the base fixture is torn down last, the reverse of SetUp.
    void TearDown() override {
        for (auto token : observers) platform::foundation::NotificationCenter::defaultCenter().removeObserver(token);
        screen.reset();
        LivenessViewController::setFaceDetectorFactory(nullptr);
        LivenessViewController::setSpeechSynthesizerFactory(nullptr);
        platform::capture::DeviceRegistry::shared().removeAll();
        HostScreenFixture::TearDown();
    }

    // Stores a host UI configuration and locale, as the entry object does for a request.
    void storeLook(const nlohmann::json& general, const nlohmann::json& lang, const std::string& locale) {
        ConfigManager manager;
        manager.saveClientGeneral(general);
        manager.saveClientLang(lang);
        // An empty locale removes the stored language instead of storing an empty text, so a test
        // can cover the case of no language at all.
        if (locale.empty()) {
            manager.removeLang();
        } else {
            manager.saveLang(locale);
        }
    }

    // Product "00" through the entry object; the screen once on show with its camera running.
    std::shared_ptr<LivenessViewController> open(const std::string& level = "62000",
                                                std::optional<std::string> trxId = "trx-7") {
        screen = startShowing<LivenessViewController>(requestFor("00", level, std::move(trxId)));
        return screen;
    }

    // Validation mode, as the form opens it: pushed over a form on a presented navigation stack.
    std::shared_ptr<LivenessViewController> openFromForm(nlohmann::json identity) {
        form = std::make_shared<platform::ui::ViewController>();
        auto navigation = platform::ui::NavigationController::withRootViewController(form);
        // Presented without animation and run until idle, so the later push starts from a settled
        // stack with the form at its bottom.
        root->present(navigation, false);
        runUntilIdle();
        screen = VelmoraStoryboard::storyboard()->instantiate<LivenessViewController>("Liveness1");
        // The mode flag and both data objects are set before the push, so they are in place when
        // the stack first shows the screen.
        screen->isTrueIdValidation = true;
        screen->dataCore = {{"trxId", "trx-8"}, {"product", "02"}};
        screen->DataMasterId = std::move(identity);
        // This push is animated, so the transition has to be finished before the screen is
        // returned to the test.
        navigation->pushViewController(screen, true);
        runUntilIdle();
        finishTransition();
        return screen;
    }

    void observe(const std::string& name) {
        // The token is kept because TearDown needs it to remove the observer. One callback fills
        // posted and topWhenPosted together, so the same index in both describes the same
        // notification.
        observers.push_back(platform::foundation::NotificationCenter::defaultCenter().addObserver(
            name, [this](const platform::foundation::Notification& n) {
                posted.push_back({n.name, n.userInfo});
                // Stores false while the screen is still on top of its navigation stack. Stores
                // true once another controller is on top, and also when there is no screen or it
                // has no navigation controller.
                topWhenPosted.push_back(screen && screen->navigationController()
                                            ? screen->navigationController()->topViewController() != screen
                                            : true);
            }));
    }

    // One camera frame of one grey level (its brightness score), handled on the camera queue; then
    // the detector's report (the standing one unless `report` is given) is handled on the main queue.
    void frame(std::uint8_t level = 200, std::optional<Report> report = std::nullopt) {
        // Queued before the frame is pushed, so the report is already waiting when the detector
        // handles that frame.
        if (report) faces->queueReport(std::move(*report));
        // Gives each frame a later time than the one before: with a timescale of 1, the first
        // three frames are stamped 1, 2 and 3.
        frameTime += 1;
        camera->push(platform::capture::Time::make(frameTime, 1),
                     platform::capture::PixelBuffer::makeFilled(48, 64, level, level, level));
        runUntilIdle();
    }
    void oneFace(std::uint8_t level = 200) { frame(level, Report(platform::vision::ScriptedFaceDetector::faces(1))); }

    // Needs a screen from open or openFromForm, since the pointer is not checked. A label without
    // text reads the same as one with empty text.
    std::string counter() const { return screen->counterLabel->text().value_or(""); }
    std::string instruction() const { return screen->stepIndicator->text().value_or(""); }

    std::shared_ptr<platform::ui::AlertController> alertOnShow() const { return alertOver(screen); }

    struct Posted {
        std::string name;
        nlohmann::json userInfo;
    };

    std::shared_ptr<platform::vision::ScriptedFaceDetector> faces;
    std::optional<platform::vision::FaceDetectorOptions> madeWith;
    std::shared_ptr<platform::speech::ScriptedSpeechSynthesizer> speech;
    std::shared_ptr<platform::capture::ScriptedFrameSource> camera;
    // Set by openFromForm only; it stays null when the screen comes from open.
    std::shared_ptr<platform::ui::ViewController> form;
    std::shared_ptr<LivenessViewController> screen;
    std::vector<Posted> posted;
    std::vector<bool> topWhenPosted;
    std::vector<platform::foundation::NotificationCenter::Token> observers;
    std::int64_t frameTime = 0;
};

}  // namespace testing
}  // namespace velmora
