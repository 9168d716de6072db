// The card screen with the real text recognizer and face detector on generated e-KTP photos. Each
// recognition costs about half a second (more under the sanitizers), so there are few of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>

#include "CardScreenTestSupport.h"
#include "card/CardTextReader.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/graphics/Base64.h"
#include "tools/cardgen/CardGenerator.h"

namespace velmora {
namespace {

using cardgen::CardGenerator;
using cardgen::Variant;

const std::vector<std::uint8_t>& cardPhoto(Variant variant, std::uint32_t seed) {
    static std::mutex mutex;
    static std::map<std::pair<Variant, std::uint32_t>, std::vector<std::uint8_t>> photos;
    std::lock_guard lock(mutex);
    auto [it, added] = photos.try_emplace({variant, seed});
    if (added) {
        static const CardGenerator generator(VELMORA_TEST_FIXTURES_DIR "/faces");
        it->second = generator.generate(variant, seed).jpeg;
    }
    return it->second;
}

// The real recognizer's whole pipeline, run on a queue of the test's own so that the test can wait
// for a report by waiting on that queue; the report comes on the main queue, as the real one's does.
class QueuedRecognizer : public platform::vision::TextRecognizer {
public:
    void process(const platform::vision::VisionImage& image, Completion completion) override {
        queue_.async([inner = inner_, image, completion = std::move(completion)] {
            auto outcome = inner->recognizeNow(image);
            platform::dispatch::RunLoop::main().async(
                [outcome = std::move(outcome), completion] { completion(outcome.text, outcome.error); });
        });
    }
    // Returns once every recognition asked for so far has been posted to the main queue.
    void waitForReports() {
        queue_.sync([] {});
    }

private:
    const std::shared_ptr<velmora::card::CardTextReader> inner_ =
        std::make_shared<velmora::card::CardTextReader>();
    platform::dispatch::SerialQueue queue_{"test.card-recognizer"};
};

class CardEndToEndTest : public testing::CardScreenFixture {
protected:
    void SetUp() override {
        CardScreenFixture::SetUp();
        real = std::make_shared<QueuedRecognizer>();
        IdRecognizeViewController::setTextRecognizerFactory([r = real] { return r; });
        IdRecognizeViewController::setFaceLandmarksDetectorFactory(nullptr);  // the on-device detector
    }
    // Takes the generated photo and lets its recognition report.
    void shootAndWait(Variant variant, std::uint32_t seed) {
        shoot(cardPhoto(variant, seed));
        real->waitForReports();
        runUntilIdle();
    }

    std::shared_ptr<QueuedRecognizer> real;
};

TEST_F(CardEndToEndTest, AGoodCardIsAcceptedAtTheMediumLevelWithItsPhotoInThePayload) {
    ASSERT_NE(open("01", "62011"), nullptr);
    shootAndWait(Variant::Clean, 1);
    EXPECT_EQ(alertOnShow(), nullptr);
    EXPECT_TRUE(screen->tempOCR.count("face"));
    finishSuccess();
    ASSERT_EQ(fired.size(), 1u);
    ASSERT_EQ(fired[0].callback, "complete");
    const auto params = nlohmann::json::parse(fired[0].data["params"].get<std::string>());
    const auto jpeg = platform::graphics::base64Decode(params.at("idImage").get<std::string>());
    ASSERT_TRUE(jpeg.has_value());
    ASSERT_GT(jpeg->size(), 2u);
    EXPECT_EQ((*jpeg)[0], 0xFF);
    EXPECT_EQ((*jpeg)[1], 0xD8);
    const auto image = platform::graphics::decodeImage(*jpeg);
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->pixelWidth(), CardGenerator::FRAME_WIDTH);
    EXPECT_EQ(image->pixelHeight(), CardGenerator::FRAME_HEIGHT);
}

TEST_F(CardEndToEndTest, ACardWithoutItsLabelsIsRefusedAsNotProper) {
    ASSERT_NE(open("01", "62011"), nullptr);
    shootAndWait(Variant::NoLabels, 1);
    EXPECT_EQ(alertMessage(), "It is not a proper E-KTP image,\nplease try again.");
    EXPECT_TRUE(screen->session->isRunning());
    EXPECT_TRUE(fired.empty());
}

TEST_F(CardEndToEndTest, RealIdModeHandsBackTheSavedFilesLocation) {
    ASSERT_NE(open("06", ""), nullptr);
    shootAndWait(Variant::Clean, 1);
    finishSuccess();
    ASSERT_EQ(fired.size(), 1u);
    ASSERT_EQ(fired[0].callback, "complete");
    const std::string saved = documentsDir() + "/idImage.jpg";
    EXPECT_EQ(fired[0].data["params"], nlohmann::json({{"idImagePath", "file://" + saved}}).dump());
    EXPECT_TRUE(std::filesystem::exists(saved));
    EXPECT_EQ(fired[0].data["trxId"], "trx-9");
}

}  // namespace
}  // namespace velmora
