/*
 * Tests how the card screen handles pictures, by calling its methods directly instead of taking
 * photos through the camera. The first group sets a preview width, has a strip cut from a photo
 * and checks its size, its rows and its colour verdict. The second group scripts a face detector,
 * runs the face check and reads the marked picture back from the screen's tempOCR map. The
 * scripted detector and recognizer reach the screen through factories, which have to be set before
 * the screen is built.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "CardScreenTestSupport.h"
#include "common/utils/ImageUtils.h"
#include "platform/ui/Device.h"

namespace velmora {
namespace {

using platform::graphics::Image;
using platform::graphics::ImageOrientation;
using platform::graphics::Rect;
using platform::vision::FaceObservation;
using platform::vision::ScriptedFaceLandmarksDetector;

// A picture whose green channel tells each pixel row's place: row p of n shows 255 * p / (n - 1).
Image rowRamp(int width, int height, double scale) {
    // Four bytes a pixel, rows without padding. The ramp divides by height - 1, so the picture
    // needs at least two rows. In a picture of 1008 rows, row 504 gets 255 * 504 / 1007 = 127.6,
    // stored as 128.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        const auto g = static_cast<std::uint8_t>(std::lround(255.0 * y / (height - 1)));
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = 40;
            p[1] = g;
            p[2] = 40;
            p[3] = 255;
        }
    }
    return Image(width, height, std::move(rgba), scale);
}

// Returns the four RGBA bytes of one pixel, addressed in pixels and not in points. The coordinates
// must lie inside the image, and the pointer is valid only as long as the image's data.
const std::uint8_t* pixel(const Image& image, int x, int y) {
    return image.data() + (static_cast<std::size_t>(y) * image.pixelWidth() + x) * 4;
}

// Gives each test a screen that is never opened; the band depends on the preview layer's width,
// which a test sets through previewWidth() first.
class CardBandTest : public ::testing::Test {
protected:
    std::shared_ptr<IdRecognizeViewController> screen = std::make_shared<IdRecognizeViewController>();
    void previewWidth(double width) { screen->videoPreviewLayer->setBounds(Rect(0, 0, width, 700)); }
};

// One preview and photo size with the band expected from it. The first row is the scaled height
// less the preview width, rounded down: 520 - 390 = 130, and 520 - 390.5 = 129.5 gives 129. It is
// negative when the scaled photo is lower than the preview is wide, as in 292 - 390 = -98.
struct BandCase {
    double previewWidth;
    double photoWidth, photoHeight;  // in points
    int firstScaledRow;              // the scaled photo's row shown in the band's top row
    int bandPixelWidth;
};

TEST_F(CardBandTest, TheBandShowsThePreviewWideStripAboveTheBottomSquareOfTheScaledPhoto) {
    const BandCase cases[] = {
        {390, 3024, 4032, 130, 390},    // scaled height 520, offset 130
        {375, 3024, 4032, 125, 375},    // scaled height 500
        {390.5, 3024, 4032, 129, 391},  // 520 and 129, both by floor
        {390, 4032, 3024, -98, 390},    // landscape: scaled height 292, the photo starts 98 rows down
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.previewWidth);
        previewWidth(c.previewWidth);
        // A quarter of a pixel a point keeps the photo small; its point size is what counts.
        const Image photo =
            rowRamp(static_cast<int>(c.photoWidth / 4), static_cast<int>(c.photoHeight / 4), 0.25);
        // Guards the quarter-size trick: 3024 / 4 = 756 pixels at scale 0.25 must count as 3024
        // points again, or the expected rows below would not apply.
        ASSERT_EQ(photo.size().width, c.photoWidth);
        const auto band = screen->processImageIntoSquare(photo);
        ASSERT_TRUE(band.has_value());
        EXPECT_EQ(band->pixelWidth(), c.bandPixelWidth);
        EXPECT_EQ(band->pixelHeight(), 200);
        EXPECT_EQ(band->scale(), 1.0);

        // The height is rounded down after scaling: 390.5 / 3024 * 4032 = 520.67 becomes 520.
        const double scaledHeight = std::floor(c.previewWidth / c.photoWidth * c.photoHeight);
        // The top row, one inside and the last of the band's 200 rows. In the landscape case the
        // first two map to -98 and -41, above the photo, and only the last reaches it, at row 101.
        for (int row : {0, 57, 199}) {
            const int scaledRow = c.firstScaledRow + row;
            const std::uint8_t* p = pixel(*band, 10, row);
            if (scaledRow < 0) {
                EXPECT_EQ(p[3], 0) << "row " << row << " is above the photo: transparent";
                continue;
            }
            ASSERT_EQ(p[3], 255) << "row " << row;
            // The ramp is read at the middle of the scaled row, hence the added half. Band row 0
            // of the first case shows scaled row 130, so 255 * 130.5 / 520 = 64 is expected; the
            // tolerance of 3 leaves room for resampling.
            const double expected = 255.0 * (scaledRow + 0.5) / scaledHeight;
            EXPECT_NEAR(p[1], expected, 3.0) << "row " << row;
        }
    }
}

TEST_F(CardBandTest, TheColourTestAnswersWhatTheSharedInkTestAnswersForTheBand) {
    previewWidth(390);
    // Two colours that count as ink and one neutral grey that does not; the last check in the loop
    // tells them apart by the red value 128.
    for (auto [r, g, b] : {std::tuple{255, 0, 0}, std::tuple{0x2d, 0x43, 0x7b}, std::tuple{128, 128, 128}}) {
        const Image photo = Image::filled(300, 400, static_cast<std::uint8_t>(r),
                                          static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(b));
        const auto band = screen->processImageIntoSquare(photo);
        ASSERT_TRUE(band.has_value());
        EXPECT_EQ(screen->isIdColored(*band), ImageUtils::isPhotoColored(*band));
        EXPECT_EQ(screen->isIdColored(*band), r != 128);
    }
    EXPECT_FALSE(screen->isIdColored(Image()));
}

TEST_F(CardBandTest, NoBandIsMadeWithoutAPreviewWidthOrAPhotoWidth) {
    // Either width at zero leaves no scale to compute, so the result is empty rather than a band
    // of no size.
    previewWidth(0);
    EXPECT_FALSE(screen->processImageIntoSquare(Image::filled(10, 10, 0, 0, 0)).has_value());
    previewWidth(390);
    EXPECT_FALSE(screen->processImageIntoSquare(Image()).has_value());
}

// --- the face on the card

class CardFaceTest : public testing::Sandbox {
protected:
    // The factories come before the screen, so that it gets the scripted objects. The detector is
    // shared with the test, which can therefore change its observations after the screen exists.
    void SetUp() override {
        Sandbox::SetUp();
        faces = std::make_shared<ScriptedFaceLandmarksDetector>();
        IdRecognizeViewController::setFaceLandmarksDetectorFactory([f = faces] { return f; });
        IdRecognizeViewController::setTextRecognizerFactory(
            [] { return std::make_shared<platform::vision::ScriptedTextRecognizer>(); });
        screen = std::make_shared<IdRecognizeViewController>();
    }
    void TearDown() override {
        // The device's screen and both factories outlive a single test, so they are put back here;
        // otherwise a scale or a scripted detector set in one test would reach the next.
        platform::ui::Device::current().reset();
        IdRecognizeViewController::setFaceLandmarksDetectorFactory(nullptr);
        IdRecognizeViewController::setTextRecognizerFactory(nullptr);
        Sandbox::TearDown();
    }
    // Null both when there is no "face" entry and when the entry holds something other than an
    // Image. The pointer refers into tempOCR, so it must not be used after the map is cleared or
    // the entry replaced.
    const Image* marked() const {
        auto it = screen->tempOCR.find("face");
        return it == screen->tempOCR.end() ? nullptr : std::any_cast<Image>(&it->second);
    }
    // The pixel under a point of the image.
    static const std::uint8_t* at(const Image& image, double x, double y) {
        // Points are turned into pixels by the image's own scale and cut to whole numbers: x 78.5
        // is column 235 at scale 3 and column 78 at scale 1.
        return pixel(image, static_cast<int>(x * image.scale()), static_cast<int>(y * image.scale()));
    }
    // Ranges instead of exact values, so that a stroke pixel slightly blended with the grey photo
    // still counts.
    static bool isRed(const std::uint8_t* p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; }
    static bool isYellow(const std::uint8_t* p) { return p[0] > 200 && p[1] > 200 && p[2] < 60; }
    static int count(const Image& image, bool (*test)(const std::uint8_t*)) {
        int n = 0;
        for (int y = 0; y < image.pixelHeight(); ++y)
            for (int x = 0; x < image.pixelWidth(); ++x) n += test(pixel(image, x, y));
        return n;
    }

    std::shared_ptr<ScriptedFaceLandmarksDetector> faces;
    std::shared_ptr<IdRecognizeViewController> screen;
    // A grey photo of 300 x 400 points drawn at two pixels a point.
    const Image photo = Image::filled(600, 800, 90, 90, 90, 255, 2.0);
};

TEST_F(CardFaceTest, AFaceIsMarkedWithARedBoxAndYellowOutlinesOnACopyAtTheScreensScale) {
    // The box is given in fractions of the photo with y counted from the bottom, and the last
    // argument adds the landmarks that are drawn in yellow.
    faces->setObservations({ScriptedFaceLandmarksDetector::face({0.25, 0.5, 0.5, 0.25}, true)});
    // The photo has two pixels a point, so the three scales cover a copy finer than the photo (900
    // x 1200), equal to it (600 x 800) and coarser (300 x 400).
    for (const double scale : {3.0, 2.0, 1.0}) {
        SCOPED_TRACE(scale);
        platform::ui::Device::current().setScreen({390 * scale, 844 * scale}, scale);
        // Without this, marked() could return the copy made at the previous scale.
        screen->tempOCR.clear();
        screen->checkFaceDetection(photo);
        ASSERT_TRUE(screen->images.has_value());
        EXPECT_TRUE(testing::sameImage(screen->images, photo));
        const Image* copy = marked();
        ASSERT_NE(copy, nullptr);
        // The photo's 300 x 400 points, at the screen's pixels a point.
        EXPECT_EQ(copy->pixelWidth(), 300 * scale);
        EXPECT_EQ(copy->pixelHeight(), 400 * scale);
        EXPECT_EQ(copy->scale(), scale);
        EXPECT_EQ(copy->size().width, 300);

        // The box is x 75..225 and, counted from the bottom, y 200..300: rows 100..200 from the top.
        EXPECT_TRUE(isRed(at(*copy, 75, 150)));  // left edge, 8 points wide around the line
        EXPECT_TRUE(isRed(at(*copy, 78.5, 150)));
        EXPECT_FALSE(isRed(at(*copy, 80, 150)));
        EXPECT_TRUE(isRed(at(*copy, 150, 100)));  // top edge
        EXPECT_TRUE(isRed(at(*copy, 150, 199)));  // bottom edge
        EXPECT_FALSE(isRed(at(*copy, 150, 60)));  // well outside
        EXPECT_EQ(at(*copy, 10, 10)[0], 90);      // the photo itself
        // The longer an outline is in pixels, the more of them are yellow, so the least count
        // grows with the scale.
        EXPECT_GT(count(*copy, isYellow), 50 * scale);
    }
    EXPECT_TRUE(testing::sameImage(screen->images, photo));  // the photo itself is not drawn on
}

TEST_F(CardFaceTest, EachFaceIsDrawnOnAFreshCopyAndTheLastOneStays) {
    faces->setObservations({ScriptedFaceLandmarksDetector::face({0.05, 0.6, 0.3, 0.3}),
                            ScriptedFaceLandmarksDetector::face({0.6, 0.1, 0.3, 0.3})});
    screen->checkFaceDetection(photo);
    const Image* copy = marked();
    ASSERT_NE(copy, nullptr);
    // The first box's left edge is x 15, rows 40..160; the second's is x 180, rows 240..360.
    EXPECT_FALSE(isRed(at(*copy, 15, 100)));
    EXPECT_TRUE(isRed(at(*copy, 180, 300)));
    EXPECT_EQ(count(*copy, isYellow), 0);  // no landmarks: the box alone
}

TEST_F(CardFaceTest, NoFaceOrAFailedRequestAddsNothingAndKeepsWhatIsThere) {
    // A string stands in the entry so that any write by the face check would show, as a changed
    // type or value.
    screen->tempOCR["face"] = std::string("earlier");
    screen->checkFaceDetection(photo);  // no face found
    EXPECT_EQ(std::any_cast<std::string>(screen->tempOCR["face"]), "earlier");

    screen->tempOCR.clear();
    faces->setError("The face request failed.");
    const auto before = consoleLines().size();
    screen->checkFaceDetection(photo);
    EXPECT_TRUE(screen->tempOCR.empty());
    ASSERT_EQ(consoleLines().size(), before + 1);
    EXPECT_EQ(consoleLines().back(), "The face request failed.");

    // A face is now scripted, so an empty map alone would not tell whether the detector was asked;
    // the unchanged count does.
    faces->setObservations({ScriptedFaceLandmarksDetector::face({0.2, 0.2, 0.2, 0.2})});
    const auto performed = faces->performCount();
    screen->checkFaceDetection(Image());  // no bitmap: nothing is looked for
    EXPECT_EQ(faces->performCount(), performed);
    EXPECT_TRUE(screen->tempOCR.empty());
}

TEST_F(CardFaceTest, TheDetectorIsHandedThePhotosOrientationMirroredOnesAsUp) {
    // The first of each pair is the photo's orientation, the second what the detector must
    // receive. The four plain ones pass through, while the mirrored ones all become Up.
    const std::pair<ImageOrientation, ImageOrientation> table[] = {
        {ImageOrientation::Up, ImageOrientation::Up},
        {ImageOrientation::Down, ImageOrientation::Down},
        {ImageOrientation::Left, ImageOrientation::Left},
        {ImageOrientation::Right, ImageOrientation::Right},
        {ImageOrientation::UpMirrored, ImageOrientation::Up},
        {ImageOrientation::DownMirrored, ImageOrientation::Up},
        {ImageOrientation::LeftMirrored, ImageOrientation::Up},
        {ImageOrientation::RightMirrored, ImageOrientation::Up},
    };
    for (const auto& [own, handed] : table) {
        screen->checkFaceDetection(photo.withOrientation(own));
        ASSERT_TRUE(faces->lastImage().has_value());
        EXPECT_EQ(faces->lastImage()->orientation, handed);
    }
}

TEST_F(CardFaceTest, TheRecognizerIsHandedThePhotoWithItsOwnOrientation) {
    // The cast also confirms that the screen took its recognizer from the factory set in SetUp.
    auto recognizer =
        std::dynamic_pointer_cast<platform::vision::ScriptedTextRecognizer>(screen->textRecognizer);
    ASSERT_NE(recognizer, nullptr);
    screen->runTextRecognition(photo.withOrientation(ImageOrientation::LeftMirrored));
    ASSERT_TRUE(recognizer->lastImage().has_value());
    EXPECT_EQ(recognizer->lastImage()->orientation, ImageOrientation::LeftMirrored);
    EXPECT_TRUE(screen->tempOCR.empty());  // nothing before the report
    // Lets the outstanding report arrive while the screen and the fixture still exist.
    runUntilIdle();
}

}  // namespace
}  // namespace velmora
