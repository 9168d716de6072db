#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "LivenessScreenTestSupport.h"
#include "module/Core.h"
#include "module/controller/IdValidationViewController.h"

namespace velmora {
namespace {

// The form and the liveness screen together: the form opened by the entry object, the liveness
// screen on the scripted front camera and face detector.
class ValidationFormRoadTest : public testing::LivenessScreenFixture {
protected:
    std::shared_ptr<IdValidationViewController> openForm() {
        auto request = testing::requestFor("02", "62020", "trx-2");
        request->vlmrID->nik = "3171012345678901";
        request->vlmrID->name = "SITI RAHAYU";
        request->vlmrID->address = "JL. MERDEKA NO. 10";
        validationForm = startShowing<IdValidationViewController>(request);
        return validationForm;
    }

    // The selfie button; the liveness screen it opens, once on show.
    std::shared_ptr<LivenessViewController> takeSelfie() {
        validationForm->btntakePicture->sendActions(platform::ui::ControlEvent::TouchUpInside);
        runUntilIdle();
        finishTransition();
        screen = std::dynamic_pointer_cast<LivenessViewController>(
            validationForm->navigationController()->topViewController());
        return screen;
    }

    // Back on the form, which stays open without a selfie: its "Warning" alert says `message`
    // and nothing has reached the host; "ok" closes it.
    void expectWarningClosedByOk(const std::string& message) {
        EXPECT_EQ(validationForm->navigationController()->topViewController(), validationForm);
        EXPECT_EQ(validationForm->txtImage->text(), "");
        auto alert = std::dynamic_pointer_cast<platform::ui::AlertController>(
            validationForm->navigationController()->presentedViewController());
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), "Warning");
        EXPECT_EQ(alert->message(), message);
        EXPECT_TRUE(fired.empty());
        alert->tapAction("ok");
        finishTransition();
    }

    std::shared_ptr<IdValidationViewController> validationForm;
};

TEST_F(ValidationFormRoadTest, ASelfieTakenThenAnAbandonedOneThenSendHandsBackTheFirstResult) {
    ASSERT_NE(openForm(), nullptr);
    ASSERT_NE(takeSelfie(), nullptr);
    EXPECT_TRUE(screen->isTrueIdValidation);

    oneFace(100);
    const nlohmann::json result = screen->checkStart();
    advance(3.0);  // the countdown; the check passes and the screen pops
    finishTransition();
    EXPECT_EQ(validationForm->navigationController()->topViewController(), validationForm);
    EXPECT_EQ(validationForm->txtImage->text(), "faceCaptureValidationImage.jpg");
    EXPECT_EQ(validationForm->checkStart, result);

    // A second attempt, left by the liveness screen's back button: the form warns and stays.
    ASSERT_NE(takeSelfie(), nullptr);
    frame(150);  // a frame that never passed the check
    screen->btnBack->sendAction();
    finishTransition();
    finishTransition();
    expectWarningClosedByOk("Liveness Process Canceled");

    validationForm->btnStart->sendActions(platform::ui::ControlEvent::TouchUpInside);
    finishTransition();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].callback, "complete");
    EXPECT_EQ(fired[0].data, result);
    const auto params = nlohmann::json::parse(fired[0].data["params"].get<std::string>());
    EXPECT_EQ(params, (nlohmann::json{{"nik", "3171012345678901"},
                                      {"name", "SITI RAHAYU"},
                                      {"birthdate", ""},
                                      {"birthplace", ""},
                                      {"address", "JL. MERDEKA NO. 10"},
                                      {"selfiePath", "faceCaptureValidationImage.jpg"}}));
    EXPECT_EQ(fired[0].data["trxId"], "trx-2");
    // The file the result names holds the selfie that passed, not the abandoned attempt's frame.
    const auto selfie = Core().loadImageFromDocumentsDirectory("faceCaptureValidationImage.jpg");
    ASSERT_TRUE(selfie.has_value());
    EXPECT_EQ(selfie->pixels()[0], 100);
}

// A device that cannot keep the selfie is told to the user on the form, as an abandoned attempt
// is; the form stays open and can try again once the folder takes files.
TEST_F(ValidationFormRoadTest, ASelfieThatCannotBeStoredIsWarnedOfOnTheFormWhichStaysOpen) {
    ASSERT_NE(openForm(), nullptr);
    std::filesystem::create_directories(std::filesystem::path(documentsDir()).parent_path());
    std::ofstream(documentsDir()) << "not a folder";
    ASSERT_NE(takeSelfie(), nullptr);
    oneFace(100);
    finishTransition();
    finishTransition();
    expectWarningClosedByOk("The selfie could not be stored on this device.");

    std::filesystem::remove(documentsDir());
    ASSERT_NE(takeSelfie(), nullptr);
    oneFace(100);
    advance(3.0);
    finishTransition();
    EXPECT_EQ(validationForm->txtImage->text(), "faceCaptureValidationImage.jpg");
    validationForm->btnStart->sendActions(platform::ui::ControlEvent::TouchUpInside);
    finishTransition();
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].callback, "complete");
    EXPECT_TRUE(Core().loadImageFromDocumentsDirectory("faceCaptureValidationImage.jpg").has_value());
}

}  // namespace
}  // namespace velmora
