/*
 * Exercises capture devices on scripted frame sources: the lookup of a default device, the torch
 * behind the configuration lock, scripted failures, inputs and registered sources that cannot
 * open, and the camera permission. The device registry and the permission state are shared by all
 * tests, so the fixtures clear them around each test. Many device calls return an optional error,
 * so EXPECT_FALSE on such a call means that it succeeded.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/capture/Authorization.h"
#include "platform/capture/Device.h"
#include "platform/capture/DeviceInput.h"
#include "platform/capture/DeviceRegistry.h"
#include "platform/capture/ScriptedFrameSource.h"

namespace {

using namespace platform::capture;

class DeviceTest : public ::testing::Test {
protected:
    // `back` has a torch but is not registered, so a lookup finds no device until a test registers
    // one.
    void SetUp() override {
        back = Device::make(DevicePosition::back, std::make_shared<ScriptedFrameSource>());
        back->setHasTorch(true);
    }
    void TearDown() override { DeviceRegistry::shared().removeAll(); }

    std::shared_ptr<Device> back;
};

TEST_F(DeviceTest, DefaultDevicesComeFromTheRegistryByPosition) {
    EXPECT_EQ(Device::defaultDevice(MediaType::video), nullptr);
    auto front = Device::make(DevicePosition::front, std::make_shared<ScriptedFrameSource>());
    DeviceRegistry::shared().setDevice(DevicePosition::front, front);
    EXPECT_EQ(
        Device::defaultDevice(DeviceType::builtInWideAngleCamera, MediaType::video, DevicePosition::front),
        front);
    EXPECT_EQ(
        Device::defaultDevice(DeviceType::builtInWideAngleCamera, MediaType::video, DevicePosition::back),
        nullptr);
    EXPECT_EQ(Device::defaultDevice(MediaType::video), front);  // no back camera: the front one
    EXPECT_EQ(
        Device::defaultDevice(DeviceType::builtInWideAngleCamera, MediaType::audio, DevicePosition::front),
        nullptr);

    // With both positions filled the back camera wins. Setting null empties its position again,
    // and the lookup returns to the front one.
    DeviceRegistry::shared().setDevice(DevicePosition::back, back);
    EXPECT_EQ(Device::defaultDevice(MediaType::video), back);
    DeviceRegistry::shared().setDevice(DevicePosition::back, nullptr);
    EXPECT_EQ(Device::defaultDevice(MediaType::video), front);
}

TEST_F(DeviceTest, TorchNeedsTheLockAndATorch) {
    EXPECT_EQ(back->torchMode(), TorchMode::off);
    auto unlocked = back->setTorchModeOn(1.0f);
    ASSERT_TRUE(unlocked);
    EXPECT_EQ(unlocked->code, Error::NOT_LOCKED_FOR_CONFIGURATION);

    ASSERT_FALSE(back->lockForConfiguration());
    EXPECT_TRUE(back->isLockedForConfiguration());
    EXPECT_FALSE(back->setTorchModeOn(Device::MAX_AVAILABLE_TORCH_LEVEL));
    EXPECT_EQ(back->torchMode(), TorchMode::on);
    EXPECT_FLOAT_EQ(back->torchLevel(), 1.0f);
    EXPECT_TRUE(back->isTorchActive());
    // Even with the lock held, the levels 0.0 and 1.5 are refused, and the refusals leave the
    // torch on.
    EXPECT_TRUE(back->setTorchModeOn(0.0f));
    EXPECT_TRUE(back->setTorchModeOn(1.5f));
    EXPECT_EQ(back->torchMode(), TorchMode::on);
    EXPECT_FALSE(back->setTorchMode(TorchMode::off));
    EXPECT_FALSE(back->isTorchActive());
    EXPECT_FALSE(back->setTorchMode(TorchMode::automatic));
    EXPECT_EQ(back->torchMode(), TorchMode::automatic);
    back->unlockForConfiguration();
    EXPECT_FALSE(back->isLockedForConfiguration());

    // The lock is taken first, so that the missing torch and not the missing lock is the reason
    // for the refusal.
    auto plain = Device::make(DevicePosition::front, std::make_shared<ScriptedFrameSource>());
    EXPECT_FALSE(plain->hasTorch());
    ASSERT_FALSE(plain->lockForConfiguration());
    auto noTorch = plain->setTorchModeOn(1.0f);
    ASSERT_TRUE(noTorch);
    EXPECT_EQ(noTorch->code, Error::NO_TORCH);
}

TEST_F(DeviceTest, ScriptedFailuresHitTheirStepOnceAndChangeNothing) {
    // Each failure is bound to its own step: the failing lock call uses up the first one and
    // leaves the second waiting for setTorchModeOn.
    back->failNext(Device::Step::lockForConfiguration, "The camera is busy.");
    back->failNext(Device::Step::setTorchModeOn, "The torch is too hot.");

    auto lockFailure = back->lockForConfiguration();
    ASSERT_TRUE(lockFailure);
    EXPECT_EQ(lockFailure->localizedDescription, "The camera is busy.");
    EXPECT_FALSE(back->isLockedForConfiguration());

    ASSERT_FALSE(back->lockForConfiguration());
    auto torchFailure = back->setTorchModeOn(1.0f);
    ASSERT_TRUE(torchFailure);
    EXPECT_EQ(torchFailure->localizedDescription, "The torch is too hot.");
    EXPECT_EQ(back->torchMode(), TorchMode::off);
    EXPECT_FALSE(back->setTorchModeOn(1.0f));  // the failure was for one call
    EXPECT_EQ(back->torchMode(), TorchMode::on);

    // The torch is on at this point, so a failed switch to off must leave it on.
    back->failNext(Device::Step::setTorchMode, "Stuck.");
    auto offFailure = back->setTorchMode(TorchMode::off);
    ASSERT_TRUE(offFailure);
    EXPECT_EQ(offFailure->localizedDescription, "Stuck.");
    EXPECT_EQ(back->torchMode(), TorchMode::on);
    back->unlockForConfiguration();
}

TEST_F(DeviceTest, DeviceInputFailsWhenTheSourceCannotOpen) {
    auto source = std::make_shared<ScriptedFrameSource>();
    auto device = Device::make(DevicePosition::front, source);
    EXPECT_TRUE(DeviceInput::make(device));

    // The same device gave an input a moment ago; the refusal shows that the source is asked again
    // for each new input.
    source->setAvailabilityError("The camera is in use by another application.");
    auto refused = DeviceInput::make(device);
    EXPECT_FALSE(refused);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->localizedDescription, "The camera is in use by another application.");

    auto none = DeviceInput::make(nullptr);
    EXPECT_FALSE(none);
    EXPECT_TRUE(none.error);
}

TEST_F(DeviceTest, RegistryNamesUnknownSpecsAndReportsUnavailableSources) {
    auto empty = DeviceRegistry::shared().registerSource(DevicePosition::front, "");
    EXPECT_EQ(empty.device, nullptr);
    EXPECT_TRUE(empty.error);

    // An empty spec registers nothing, while a path that does not exist still yields a device
    // along with the error. That device even becomes the default one, but no input can be made
    // from it.
    auto missing =
        DeviceRegistry::shared().registerSource(DevicePosition::back, "/nonexistent/velmora/cards");
    ASSERT_NE(missing.device, nullptr);  // registered all the same: the file may come later
    EXPECT_TRUE(missing.error);
    EXPECT_EQ(Device::defaultDevice(MediaType::video), missing.device);
    EXPECT_FALSE(DeviceInput::make(missing.device));
}

class AuthorizationTest : public ::testing::Test {
protected:
    void SetUp() override { Authorization::reset(); }
    void TearDown() override { Authorization::reset(); }

    // Asks and waits for the answer on the answer queue.
    bool ask() {
        // The callback shares ownership of the answer, so it can still write to it after this
        // function has returned.
        auto answer = std::make_shared<std::optional<bool>>();
        Authorization::requestAccess(MediaType::video, [answer](bool granted) { *answer = granted; });
        // The empty block runs after the work already on the queue, so the answer has been written
        // once sync returns.
        Authorization::answerQueue()->sync([] {});
        EXPECT_TRUE(answer->has_value());
        return answer->value_or(false);
    }
};

TEST_F(AuthorizationTest, TheFirstRequestAsksAndFixesTheStatus) {
    EXPECT_EQ(Authorization::status(MediaType::video), AuthorizationStatus::notDetermined);
    Authorization::setPromptAnswer(false);
    EXPECT_FALSE(ask());
    EXPECT_EQ(Authorization::status(MediaType::video), AuthorizationStatus::denied);
    // The status is already denied, so the new prompt answer is not used: the second request gets
    // false and the prompt count stays 1.
    Authorization::setPromptAnswer(true);
    EXPECT_FALSE(ask());  // asked once only
    EXPECT_EQ(Authorization::promptCount(), 1);

    // After a reset the status is open again, so the next request can prompt once more.
    Authorization::reset();
    EXPECT_TRUE(ask());
    EXPECT_EQ(Authorization::status(MediaType::video), AuthorizationStatus::authorized);
}

TEST_F(AuthorizationTest, AnswersArriveOnTheAnswerQueueAfterTheRequestReturns) {
    // A status that is already settled is answered without a prompt: restricted gives false, and
    // the prompt count stays 0.
    Authorization::setStatus(MediaType::video, AuthorizationStatus::restricted);
    auto queue = Authorization::answerQueue();
    auto onQueue = std::make_shared<std::optional<bool>>();
    bool returned = false;
    queue->sync([&] {
        // Asked from the answer queue itself, the answer still waits for a later turn.
        Authorization::requestAccess(
            MediaType::video, [onQueue, queue](bool granted) { *onQueue = queue->isCurrent() && !granted; });
        // The queue is still busy with this block, so the answer cannot have arrived yet; a
        // callback run directly inside requestAccess would make this false.
        returned = !onQueue->has_value();
    });
    // Waits for the turn in which the answer is delivered.
    queue->sync([] {});
    EXPECT_TRUE(returned);
    // A missing answer counts as false here, so the check fails both when no answer came and when
    // it came on the wrong queue.
    EXPECT_EQ(onQueue->value_or(false), true);
    EXPECT_EQ(Authorization::promptCount(), 0);
}

}  // namespace
