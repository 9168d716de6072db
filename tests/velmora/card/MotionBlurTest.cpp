/*
 * Smears sharp drawn print along streaks of known angle and length, then checks that the estimate
 * recovers both and that deconvolving with it brings the picture back towards the sharp one. The
 * sharp page serves as source and as yardstick, so nothing depends on a stored photo. Pictures
 * without a directional smear must give an empty estimate.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "card/MotionBlur.h"

namespace {

using velmora::card::MotionBlur;

// Rows of small dark print on white, like a card's field column.
cv::Mat printedRows() {
    cv::Mat page(420, 640, CV_8U, cv::Scalar(245));
    const char* rows[] = {"Tempat/Tgl Lahir : JAKARTA",
                          "Jenis Kelamin : LAKI-LAKI",
                          "Alamat : JL. MAWAR NO. 7",
                          "Kel/Desa : SUKAMAJU",
                          "Agama : ISLAM",
                          "Pekerjaan : KARYAWAN",
                          "Kewarganegaraan : WNI",
                          "Berlaku Hingga : SEUMUR HIDUP"};
    // Baseline of the first row; eight rows 48 apart end at 376, inside the page's 420.
    int y = 40;
    for (const char* row : rows) {
        cv::putText(page, row, {24, y}, cv::FONT_HERSHEY_SIMPLEX, 0.75, cv::Scalar(30), 2, cv::LINE_AA);
        y += 48;
    }
    return page;
}

cv::Mat smeared(const cv::Mat& picture, double degrees, double length) {
    // Odd, so the filter's default anchor falls on a middle pixel: a length of 12 gives 15, 20
    // gives 23.
    const int size = 2 * static_cast<int>(std::ceil(length / 2)) + 3;
    cv::Mat kernel(size, size, CV_32F, cv::Scalar(0));
    const double a = degrees * CV_PI / 180;
    const cv::Point2d half(std::cos(a) * length / 2, std::sin(a) * length / 2), mid(size / 2.0, size / 2.0);
    cv::line(kernel, cv::Point(mid - half), cv::Point(mid + half), cv::Scalar(1), 1, cv::LINE_AA);
    // Weights summing to 1 keep the page's brightness: plain 245 stays 245.
    kernel /= cv::sum(kernel)[0];
    cv::Mat out;
    cv::filter2D(picture, out, -1, kernel, {-1, -1}, 0, cv::BORDER_REPLICATE);
    return out;
}

// How closely a picture follows the sharp print, from 0 (not at all) to 1 (exactly).
double likeness(const cv::Mat& picture, const cv::Mat& sharp) {
    cv::Mat score;
    // Both pictures must be the same size, which leaves a single score at (0, 0).
    cv::matchTemplate(picture, sharp, score, cv::TM_CCOEFF_NORMED);
    return score.at<float>(0, 0);
}

TEST(MotionBlur, FindsTheStreakAndUndoesMostOfItsSmear) {
    const cv::Mat sharp = printedRows();
    const struct { double degrees, length; } streaks[] = {{0, 12}, {35, 16}, {90, 10}, {128, 20}, {170, 14}};
    for (const auto& s : streaks) {
        SCOPED_TRACE(::testing::Message() << s.degrees << " deg, " << s.length << " px");
        const cv::Mat blurred = smeared(sharp, s.degrees, s.length);
        const auto found = MotionBlur::estimate(blurred);
        ASSERT_FALSE(found.empty());
        // A streak has no forward or backward, so angles compare modulo 180: 179 found for 0 is 1
        // degree off.
        const double turn = std::abs(std::remainder(found.front().angle * 180 / CV_PI - s.degrees, 180));
        EXPECT_LT(turn, 8);
        EXPECT_NEAR(found.front().length, s.length, 0.2 * s.length);
        const cv::Mat restored = MotionBlur::deconvolved(blurred, found.front());
        // At least a fifth of the lost likeness must return: from 0.70, above 0.76.
        EXPECT_LT(1 - likeness(restored, sharp), 0.8 * (1 - likeness(blurred, sharp)));
    }
}

TEST(MotionBlur, SeesNoStreakOnSharpOrEvenlySoftPrint) {
    cv::Mat soft;
    // Spreads equally in every direction, leaving no streak to find.
    cv::GaussianBlur(printedRows(), soft, {0, 0}, 2);
    EXPECT_TRUE(MotionBlur::estimate(printedRows()).empty());
    EXPECT_TRUE(MotionBlur::estimate(soft).empty());
    // Too small to hold a streak's length several times over.
    EXPECT_TRUE(MotionBlur::estimate(cv::Mat(60, 60, CV_8U, cv::Scalar(128))).empty());
}

}  // namespace
