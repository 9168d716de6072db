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
        // A colon run together into a stroke, or the blank before it read as a dash.
        {"Berlaku Hingga \u2014 : 05-03-2018", {"Berlaku Hingga", "\u2014", ": 05-03-2018"}},
        {"Berlaku Hingga ! SEUMUR HIDUP", {"Berlaku Hingga", "! SEUMUR HIDUP"}},
        {"Berlaku Hingga -", {"Berlaku Hingga", "-"}},
        {"RT/RW - 001/002", {"RT/RW", "- 001/002"}},
        {"-", {"-"}},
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

// The layout's rows found without the phrases fall on the label column's first and last phrases,
// where a card's address wraps to a second line too (the blue-cast photo's always does).
TEST(CardLayout, FindsTheRowsOfTheNikAndValidityLabelsWhereTheLayoutPutsThem) {
    for (Variant v : {Variant::Clean, Variant::Printed, Variant::Scan, Variant::BlueCast}) {
        const auto& photo = velmora::testing::cardPhoto(v, 1);
        SCOPED_TRACE(photo.name);
        CardRectifier::Quad corners;
        std::copy(photo.cardCorners.begin(), photo.cardCorners.end(), corners.begin());
        const cv::Mat ink = CardLayout::inkContrast(
            CardRectifier::rectify(ImageMat::uprightBgr(VisionImage(velmora::testing::cardImage(v, 1))), corners, 1080));
        const auto phrases = CardLayout::labelPhrases(ink);
        ASSERT_GE(phrases.size(), 2u);
        const auto overlap = [](const cv::Rect& row, const cv::Rect& phrase) {
            return std::min(row.br().y, phrase.br().y) - std::max(row.y, phrase.y) > phrase.height / 2;
        };
        const auto nik = CardLayout::rowsOfLabel(ink, "NIK"), validity = CardLayout::rowsOfLabel(ink, "Berlaku Hingga");
        ASSERT_FALSE(nik.empty());
        ASSERT_FALSE(validity.empty());
        EXPECT_TRUE(overlap(nik.front(), phrases.front()));
        EXPECT_TRUE(overlap(validity.front(), phrases.back()));
        EXPECT_LE(nik.size(), 2u);
        EXPECT_LE(nik.front().br().x, ink.cols * CardLayout::portraitArea().x + 1) << "rows end at the portrait";
        EXPECT_TRUE(CardLayout::rowsOfLabel(ink, "Nama").empty());
    }
    EXPECT_TRUE(CardLayout::rowsOfLabel(cv::Mat(681, 1080, CV_8U, cv::Scalar(255)), "NIK").empty());
    EXPECT_TRUE(CardLayout::rowsOfLabel(cv::Mat(), "NIK").empty());
}

// A finger holding the card from below runs into the validity label's letters and makes its row a
// finger tall, which read as a line brings the finger's marks, not the label: the letters' own
// height at the row's top is a row too.
TEST(CardLayout, FindsTheValidityLabelsRowAboveAFingerThatRunsIntoIt) {
    cv::Mat ink(681, 1080, CV_8U, cv::Scalar(255));
    cv::putText(ink, "Berlaku Hingga", {40, 615}, cv::FONT_HERSHEY_SIMPLEX, 0.8, cv::Scalar(0), 2);
    cv::ellipse(ink, cv::Point(170, 630), cv::Size(20, 18), 0, 0, 360, cv::Scalar(60), cv::FILLED);
    const auto rows = CardLayout::rowsOfLabel(ink, "Berlaku Hingga");
    ASSERT_FALSE(rows.empty());
    EXPECT_GT(rows.front().height, 40) << "the row with the finger";
    const bool letters = std::any_of(rows.begin(), rows.end(), [](const cv::Rect& row) {
        return std::abs(row.y - 597) <= 4 && row.height <= 34;
    });
    EXPECT_TRUE(letters) << "a row of the letters' height at their top";
}

// A label found on a closer look must stand where the layout prints it and be no wider than its
// letters: not a blurred look-alike's "No. KTA" in the NIK's place, nor the "Nama" row below.
TEST(CardLayout, TakesALabelOnlyWhereTheLayoutPrintsItAndAsWideAsItsLetters) {
    EXPECT_TRUE(CardLayout::mayHoldLabel(0.22, "NIK"));
    EXPECT_FALSE(CardLayout::mayHoldLabel(0.30, "NIK")) << "the Nama row";
    EXPECT_FALSE(CardLayout::mayHoldLabel(0.86, "NIK"));
    EXPECT_TRUE(CardLayout::mayHoldLabel(0.86, "Berlaku Hingga"));
    EXPECT_TRUE(CardLayout::mayHoldLabel(0.91, "Berlaku Hingga")) << "below a wrapped address";
    EXPECT_FALSE(CardLayout::mayHoldLabel(0.22, "Berlaku Hingga"));
    EXPECT_TRUE(CardLayout::mayHoldLabel(0.5, "Agama")) << "a label the layout does not place";
    // Heights and widths of phrases on 681-pixel rectified cards.
    EXPECT_TRUE(CardLayout::fitsLabel(55, 25, "NIK"));
    EXPECT_TRUE(CardLayout::fitsLabel(75, 25, "NIK")) << "with its colon a blank away";
    EXPECT_FALSE(CardLayout::fitsLabel(127, 29, "NIK")) << "\"No. KTA\"";
    EXPECT_TRUE(CardLayout::fitsLabel(189, 24, "Berlaku Hingga"));
    EXPECT_FALSE(CardLayout::fitsLabel(420, 24, "Berlaku Hingga")) << "the row run into its value";
    EXPECT_FALSE(CardLayout::fitsLabel(10, 0, "NIK"));

    // Phrases of a 681-pixel card: a header line, the larger NIK row, Nama, ... and the last rows.
    const std::vector<cv::Rect> phrases = {{200, 60, 300, 30}, {40, 138, 60, 26}, {40, 180, 70, 21},
                                           {40, 550, 210, 21}, {40, 585, 180, 22}};
    EXPECT_EQ(CardLayout::phraseOfLabel(phrases, 681, "NIK"), 1u) << "the tallest in its band, not Nama";
    EXPECT_EQ(CardLayout::phraseOfLabel(phrases, 681, "Berlaku Hingga"), std::nullopt) << "its band is enough";
    EXPECT_EQ(CardLayout::phraseOfLabel(phrases, 681, "Agama"), std::nullopt);
    EXPECT_EQ(CardLayout::phraseOfLabel({{40, 300, 60, 21}}, 681, "NIK"), std::nullopt);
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
        // In a long label the rest vouches for one slip a word, with nothing weighed for it: a
        // letter read as another, left out or added. Two slips in a word are another word.
        {"Bert(l=10)aku Hingga", "Berlaku Hingga"},
        {"Bertaku Hingga", "Berlaku Hingga"},
        {"Berlaku Hingg", "Berlaku Hingga"},
        {"Berlakuu Hingga", "Berlaku Hingga"},
        {"Bertaku ingga", "Berlaku Hingga"},
        {"Bertaku Hinqa", std::nullopt},
        {"Bertaku Hinqga", "Berlaku Hingga"},
        {"Bertakku Hingga", std::nullopt},
        {"Beriaku Hingga", "Berlaku Hingga"},
        {"Berkah Hingga", std::nullopt},
        {"NjK", std::nullopt},
        {"NI", std::nullopt},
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

TEST(CardLayout, ReadsAWornWordOfALongLabelOnlyWhereItIsPrintedFainter) {
    const std::vector<std::string> labels = {"NIK", "Berlaku Hingga"};
    const struct {
        const char* phrase;
        std::vector<bool> faint;
        std::optional<std::string> label;
    } cases[] = {
        // Worn letters read as other marks or not at all; half of them or more remain, in order.
        {"Berlaku H..gua:", {false, true}, "Berlaku Hingga"},
        {"| Berlaku Hiroga", {false, false, true}, "Berlaku Hingga"},
        {"Berlaku ngga", {false, true}, "Berlaku Hingga"},
        {"Berlaku #(H=64)iinjua:", {false, true}, "Berlaku Hingga"},
        // Wear opened gaps in the label's last word: its pieces are that word.
        {"Berlaku ji saga", {false, true, true}, "Berlaku Hingga"},
        {"Berlaku Hi gs:", {false, true, false}, "Berlaku Hingga"},
        {"Berlaku Hin gga", {false, false, false}, "Berlaku Hingga"},
        {"Berlaku ji saga", {false, false, false}, std::nullopt},
        {"Berlaku H i n gga", {false, true, true, true, true}, std::nullopt},
        {"Ber laku Hingga", {false, false, false}, std::nullopt},
        // Marks or digits among its letters are damaged print, however dark it is.
        {"Berlaku tir:g9a", {false, false}, "Berlaku Hingga"},
        {"Berlaku H'nyua:", {}, "Berlaku Hingga"},
        // Printed as dark as the rest and read as letters only, a reading is a different word, not a
        // worn one.
        {"Berlaku Hiroga", {false, false}, std::nullopt},
        {"Berlaku Hiroga:", {}, std::nullopt},
        // Too little of the label's word remains, or wear made far more or fewer symbols of it.
        {"Berlaku K..yua", {false, true}, std::nullopt},
        {"Berlaku H..yuo", {false, true}, std::nullopt},
        {"Berlaku Sampai", {false, true}, std::nullopt},
        {"Berlaku Hga", {false, true}, std::nullopt},
        {"Berlaku H.....gua", {false, true}, std::nullopt},
        // Only one word may be worn, and the rest must be read as the label.
        {"Bertamu H..gua", {false, true}, std::nullopt},
        {"B..laku H..gua", {true, true}, std::nullopt},
        // A short label has too few letters left to vouch for a worn one.
        {"N.K", {true}, std::nullopt},
        {"Masa Berlaku", {true, true}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.phrase);
        EXPECT_EQ(CardLayout::labelAmongAlternatives(reading(c.phrase), labels, c.faint), c.label);
    }
}

TEST(CardLayout, TellsAWornWordFromAPhraseThatIsSoftThroughout) {
    // Two words of dark strokes on white; wear turns most of the second word's strokes light grey.
    cv::Mat crop(40, 200, CV_8U, cv::Scalar(255));
    const cv::Rect first(10, 8, 80, 24), second(110, 8, 80, 24);
    for (int x = first.x; x < first.br().x; x += 6) cv::line(crop, {x, 10}, {x, 30}, cv::Scalar(30), 2);
    for (int x = second.x; x < second.br().x; x += 6) {
        cv::line(crop, {x, 10}, {x, 30}, cv::Scalar(x % 24 == 0 ? 30 : 150), 2);
    }
    EXPECT_EQ(CardLayout::faintWords(crop, {first, second}), (std::vector<bool>{false, true}));
    // The same phrase evenly soft (everything light grey) has no word fainter than the others.
    cv::Mat soft = crop.clone();
    soft.setTo(150, crop < 200);
    EXPECT_EQ(CardLayout::faintWords(soft, {first, second}), (std::vector<bool>{false, false}));
    EXPECT_EQ(CardLayout::faintWords(crop, {first}), (std::vector<bool>{false}));
}

TEST(CardLayout, LeavesOutTheMarksOfAnEdgeReadBeforeALabel) {
    EXPECT_EQ(CardLayout::splitLabelPhrase("| Berlaku Hingga"), (std::vector<std::string>{"Berlaku Hingga"}));
    EXPECT_EQ(CardLayout::splitLabelPhrase("(| NIK :"), (std::vector<std::string>{"NIK", ":"}));
    EXPECT_EQ(CardLayout::splitLabelPhrase("\u201C Berlaku Hingga."), (std::vector<std::string>{"Berlaku Hingga", ":"}));
    // Marks inside or after the label are what was read there, and stay.
    EXPECT_EQ(CardLayout::splitLabelPhrase("Berlaku | Hingga"), (std::vector<std::string>{"Berlaku | Hingga"}));
    EXPECT_EQ(CardLayout::splitLabelPhrase("|"), (std::vector<std::string>{}));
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
