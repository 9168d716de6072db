#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include "card/CardLayout.h"
#include "card/CardRectifier.h"
#include "platform/vision/ImageMat.h"
#include "support/vision/VisionFixtures.h"

namespace {

using velmora::card::CardLayout;
using velmora::card::CardRectifier;
using platform::vision::ImageMat;
using platform::vision::VisionImage;
using velmora::cardgen::Variant;
using ::testing::ElementsAreArray;

struct Split {
    const char* line;
    std::vector<std::string> lines;
};

TEST(CardLayout, SplitsALineWhereTheLabelMeetsItsColon) {
    const Split cases[] = {
        {"Berlaku Hingga: 24-01-2017", {"Berlaku Hingga", ": 24-01-2017"}},
        {"Berlaku Hingga : SEUMUR HIDUP", {"Berlaku Hingga", ": SEUMUR HIDUP"}},
        {"Berlaku Hingga:", {"Berlaku Hingga", ":"}},
        {"Berlaku Hingga :", {"Berlaku Hingga", ":"}},
        {"NIK :3171234567890001", {"NIK", ":3171234567890001"}},
        {"NIK", {"NIK"}},
        {": SEUMUR HIDUP", {": SEUMUR HIDUP"}},
        // A colon inside a word is no column: a time, a ratio.
        {"Jam 10:30 WIB", {"Jam 10:30 WIB"}},
        {"", {}},
        {"  ", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_THAT(CardLayout::splitAtLabelColon(c.line), ElementsAreArray(c.lines));
    }
}

TEST(CardLayout, TakesAFullStopEndingALabelPhraseForItsColon) {
    const Split cases[] = {
        {"Berlaku Hingga.", {"Berlaku Hingga", ":"}},
        {"Berlaku Hingga. ", {"Berlaku Hingga", ":"}},
        {"NIK.", {"NIK", ":"}},
        {"Berlaku Hingga:", {"Berlaku Hingga", ":"}},
        // Inside the phrase a full stop is the label's own; an ellipsis or a stop alone is no colon.
        {"Gol. Darah", {"Gol. Darah"}},
        {"Nama...", {"Nama..."}},
        {".", {"."}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_THAT(CardLayout::splitLabelPhrase(c.line), ElementsAreArray(c.lines));
    }
}

TEST(CardLayout, InkContrastKeepsDarkTextAndDropsColouredPrint) {
    // Black text over light-blue guilloche and a pale red line on a blue-tinted ground, under
    // light falling off from left to right.
    cv::Mat card(340, 540, CV_8UC3, cv::Scalar(235, 215, 190));
    for (int y = 20; y < 340; y += 24) cv::line(card, {0, y}, {539, y + 30}, cv::Scalar(225, 165, 110), 2);
    cv::line(card, {0, 300}, {539, 200}, cv::Scalar(200, 190, 236), 3);
    cv::putText(card, "Berlaku Hingga", {20, 200}, cv::FONT_HERSHEY_SIMPLEX, 0.8, cv::Scalar(25, 25, 30), 2);
    for (int x = 0; x < card.cols; ++x) card.col(x) *= 1.0 - 0.4 * x / card.cols;

    const cv::Mat ink = CardLayout::inkContrast(card);
    ASSERT_EQ(ink.size(), card.size());
    ASSERT_EQ(ink.type(), CV_8U);
    cv::Mat text, print;
    cv::inRange(card, cv::Scalar(0, 0, 0), cv::Scalar(40, 40, 40), text);
    cv::inRange(card, cv::Scalar(110, 100, 70), cv::Scalar(230, 200, 240), print);
    print &= ~text;
    double darkestPrint = 0, lightestText = 0;
    cv::minMaxLoc(ink, &darkestPrint, nullptr, nullptr, nullptr, print);
    cv::minMaxLoc(ink, nullptr, &lightestText, nullptr, nullptr, text);
    EXPECT_GT(darkestPrint, 200) << "the coloured print must fade into the ground";
    EXPECT_LT(lightestText, 80) << "the text must stay dark, in the light and in the shade";
}

TEST(CardLayout, FindsTheLabelColumnOfARectifiedCard) {
    for (Variant v : {Variant::Clean, Variant::Printed}) {
        const auto& photo = velmora::testing::cardPhoto(v, 1);
        SCOPED_TRACE(photo.name);
        CardRectifier::Quad corners;
        std::copy(photo.cardCorners.begin(), photo.cardCorners.end(), corners.begin());
        const cv::Mat card =
            CardRectifier::rectify(ImageMat::uprightBgr(VisionImage(velmora::testing::cardImage(v, 1))), corners, 1080);
        const auto phrases = CardLayout::labelPhrases(CardLayout::inkContrast(card));
        // The NIK row and the twelve label rows, top to bottom, all left of the values.
        ASSERT_EQ(phrases.size(), 13u);
        for (std::size_t i = 0; i < phrases.size(); ++i) {
            EXPECT_LT(phrases[i].x, card.cols / 10) << i;
            EXPECT_LT(phrases[i].br().x, card.cols * 0.3) << i;
            if (i > 0) {
                EXPECT_GT(phrases[i].y, phrases[i - 1].br().y - 2) << i;
            }
        }
        EXPECT_GT(phrases[0].height, phrases[1].height) << "the NIK row is printed larger";
    }
}

TEST(CardLayout, FindsNoPhrasesInAnEmptyPicture) {
    EXPECT_TRUE(CardLayout::labelPhrases(cv::Mat()).empty());
    EXPECT_TRUE(CardLayout::labelPhrases(cv::Mat(681, 1080, CV_8U, cv::Scalar(255))).empty());
}

// A phrase as the line recogniser reports it, written as words of symbols: a letter alone is read
// crisply (no alternative it weighs), and "t(l=78)" is a t read with an l weighed at 78.
std::vector<CardLayout::WordReading> reading(const std::string& phrase) {
    std::vector<CardLayout::WordReading> words(1);
    for (std::size_t i = 0; i < phrase.size(); ++i) {
        if (phrase[i] == ' ') {
            words.emplace_back();
        } else if (phrase[i] == '(') {
            const std::size_t end = phrase.find(')', i);
            const std::string choice = phrase.substr(i + 1, end - i - 1);
            words.back().back().alternatives.emplace_back(choice.substr(0, 1), std::stof(choice.substr(2)));
            i = end;
        } else {
            words.back().push_back({std::string(1, phrase[i]), {{std::string(1, phrase[i]), 90.f}}});
        }
    }
    return words;
}

TEST(CardLayout, SpellsAMissingLabelOnlyWithTheRecognisersCloseAlternatives) {
    const std::vector<std::string> labels = {"NIK", "Berlaku Hingga"};
    const struct {
        const char* phrase;
        std::optional<std::string> label;
    } cases[] = {
        {"Bert(l=78)aku Hingga", "Berlaku Hingga"},
        {"Beri(t=77)(l=50)aku Hingga:", "Berlaku Hingga"},
        {"Bert(l=78)aku Ht(i=74)ngga .", "Berlaku Hingga"},
        {"Nj(I=60)K :", "NIK"},
        // In a long label the rest of its letters read as printed vouch for a fainter alternative;
        // in a short one they do not.
        {"Bert(l=30)aku Hingga", "Berlaku Hingga"},
        {"Nj(I=30)K", std::nullopt},
        // The letter weighed too faintly, or not at all: a crisply printed wrong word stays wrong.
        {"Bert(l=10)aku Hingga", std::nullopt},
        {"Bertaku Hingga", std::nullopt},
        // Two letters of one word taken at alternatives are a guess, not a reading.
        {"Bert(l=78)am(k=80)u Hingga", std::nullopt},
        {"Nj(I=60)k(K=60)", std::nullopt},
        // Look-alike cards' labels have other words and lengths, whatever is weighed.
        {"Masa B(H=90)e(i=90)r(n=90)l(g=90)a(g=90)k(a=90)u", std::nullopt},
        {"No. K(I=90)T(K=90)A", std::nullopt},
        {"N(K=90)o(I=90) K(K=90)", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phrase);
        EXPECT_EQ(CardLayout::labelAmongAlternatives(reading(c.phrase), labels), c.label);
    }
}

TEST(CardLayout, TellsWhetherAPhraseHasTheShapeOfALabel) {
    EXPECT_TRUE(CardLayout::shapedLike("Bertaku Hingga", "Berlaku Hingga"));
    EXPECT_TRUE(CardLayout::shapedLike("Beriaku Hingga.", "Berlaku Hingga"));
    EXPECT_TRUE(CardLayout::shapedLike("Nlk :", "NIK"));
    EXPECT_FALSE(CardLayout::shapedLike("Berau Hingga", "Berlaku Hingga"));
    EXPECT_FALSE(CardLayout::shapedLike("Masa Berlaku", "Berlaku Hingga"));
    EXPECT_FALSE(CardLayout::shapedLike("", "NIK"));
    EXPECT_FALSE(CardLayout::shapedLike("NIK", ""));
}

}  // namespace
