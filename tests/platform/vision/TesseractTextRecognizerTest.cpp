#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <memory>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Console.h"
#include "platform/vision/ImageMat.h"
#include "platform/vision/TesseractTextRecognizer.h"
#include "support/vision/RecognitionReport.h"

namespace {

using platform::dispatch::RunLoop;
using platform::vision::ImageMat;
using platform::vision::TesseractTextRecognizer;
using platform::vision::Text;
using platform::vision::VisionImage;
using ::testing::ElementsAre;

using velmora::testing::linesOf;
using velmora::testing::RecognitionReport;

// Dark printed lines on a light ground, one below the other.
VisionImage printed(const std::vector<std::string>& lines) {
    cv::Mat page(120 + 90 * static_cast<int>(lines.size()), 1000, CV_8UC3, cv::Scalar(235, 240, 245));
    for (std::size_t i = 0; i < lines.size(); ++i) {
        cv::putText(page, lines[i], {60, 110 + 90 * static_cast<int>(i)}, cv::FONT_HERSHEY_DUPLEX, 1.6,
                    cv::Scalar(20, 20, 20), 2, cv::LINE_AA);
    }
    return VisionImage(ImageMat::toImage(page));
}

// Real recognition runs on a worker thread; the main queue is driven on the real clock.
class TesseractTextRecognizerTest : public ::testing::Test {
protected:
    void SetUp() override {
        RunLoop::main().reset();
        RunLoop::main().setClock(nullptr);
    }

    static std::shared_ptr<RecognitionReport> recognise(TesseractTextRecognizer& recognizer, const VisionImage& image) {
        auto report = velmora::testing::startRecognition(recognizer, image);
        EXPECT_FALSE(report->called) << "the report must come later, never inside the call";
        EXPECT_TRUE(velmora::testing::waitFor(report));
        EXPECT_TRUE(report->onMainQueue);
        return report;
    }
};

TEST_F(TesseractTextRecognizerTest, ReadsAPictureAsAPageOrAsOneLine) {
    TesseractTextRecognizer page;
    const auto pageReport = recognise(page, printed({"SELAMAT DATANG", "NOMOR 4821"}));
    ASSERT_FALSE(pageReport->error) << *pageReport->error;
    ASSERT_TRUE(pageReport->text);
    EXPECT_THAT(linesOf(*pageReport->text), ElementsAre("SELAMAT DATANG", "NOMOR 4821"));

    TesseractTextRecognizer line({.segmentation = TesseractTextRecognizer::Segmentation::line});
    const auto lineReport = recognise(line, printed({"SELAMAT DATANG"}));
    ASSERT_FALSE(lineReport->error) << *lineReport->error;
    ASSERT_TRUE(lineReport->text);
    EXPECT_THAT(linesOf(*lineReport->text), ElementsAre("SELAMAT DATANG"));
}

TEST_F(TesseractTextRecognizerTest, AnImageWithoutBitmapIsAnErrorReportedLater) {
    TesseractTextRecognizer recognizer;
    const auto report = recognise(recognizer, VisionImage(platform::graphics::Image()));
    EXPECT_TRUE(report->error);
    EXPECT_FALSE(report->text);
}

// Leptonica, under Tesseract, reports what it skips ("Error in boxClipToRectangle: box outside
// rectangle" on a photo of a card) straight to standard error unless told otherwise: once a
// recognizer has started, its lines reach the console, where a host can route or silence them.
TEST_F(TesseractTextRecognizerTest, LeptonicasMessagesGoToTheConsole) {
    // Work on the recognizer's queue runs after its engine has been set up.
    TesseractTextRecognizer recognizer;
    recognise(recognizer, VisionImage(platform::graphics::Image()));
    std::vector<std::string> lines;
    auto previous = platform::foundation::Console::setSink([&](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(boxClipToRectangle(nullptr, 10, 10), nullptr);
    platform::foundation::Console::setSink(previous);
    EXPECT_EQ(lines, std::vector<std::string>{"Error in boxClipToRectangle: box not defined"});
}

}  // namespace
