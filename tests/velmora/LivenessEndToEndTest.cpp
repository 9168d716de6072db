#include <gtest/gtest.h>

#include "LivenessScreenTestSupport.h"
#include "platform/capture/DeviceRegistry.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/graphics/Base64.h"
#include "platform/graphics/ImageCodec.h"

namespace velmora {
namespace {

// The shipped selfie clip played by the front camera, judged by the on-device face detector, on
// the real clock: one face through the countdown, the gate, and the selfie handed to the host.
class LivenessEndToEndTest : public testing::LivenessScreenFixture {
protected:
    void SetUp() override {
        LivenessScreenFixture::SetUp();
        LivenessViewController::setFaceDetectorFactory(nullptr);  // the on-device detector
        auto registration = platform::capture::DeviceRegistry::shared().registerSource(
            platform::capture::DevicePosition::front, VELMORA_TEST_FIXTURES_DIR "/../../examples/selfies/one-face.mp4");
        ASSERT_NE(registration.device, nullptr);
        ASSERT_FALSE(registration.error.has_value());
        mainLoop().setClock(platform::dispatch::SystemClock::shared());
    }
};

TEST_F(LivenessEndToEndTest, AClipOfOneWellLitFaceCompletesWithItsSelfie) {
    storeLook({}, {}, "en");
    ASSERT_NE(open("62000"), nullptr);
    ASSERT_TRUE(mainLoop().runUntil([&] { return !fired.empty(); }, 60));
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].callback, "complete");
    const auto params = nlohmann::json::parse(fired[0].data["params"].get<std::string>());
    const auto jpeg = platform::graphics::base64Decode(params.at("selfieImage").get<std::string>());
    ASSERT_TRUE(jpeg.has_value());
    const auto selfie = platform::graphics::decodeImage(*jpeg);
    ASSERT_TRUE(selfie.has_value());
    EXPECT_EQ(selfie->pixelWidth(), 360);  // the 640 x 480 preset, portrait
    EXPECT_EQ(selfie->pixelHeight(), 480);
    EXPECT_EQ(alertOnShow(), nullptr);
}

}  // namespace
}  // namespace velmora
