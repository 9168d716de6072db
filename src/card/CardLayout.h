#pragma once

#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/vision/Text.h"

namespace velmora::card {

// What is known of an e-KTP's face once it has been rectified (upright, long sides horizontal):
// where its printed ink stands out from the security print, where its label column lies and where
// its portrait sits.
class CardLayout {
public:
    // The portrait's part of the card, as fractions of its width and height: right of the fields,
    // with room for a card rectified a little off its true outline.
    static cv::Rect2d portraitArea() { return {0.64, 0.08, 0.36, 0.82}; }

    // Dark ink on a plain white ground, as a grey picture. The card's background print (guilloche
    // lines, map, watermark) and its tint are light blue or pale red: saturated colours whose
    // brightest channel stays high, while the black field text is dark in every channel. So each
    // pixel is taken at its brightest channel and divided by the local ground's brightness, which
    // also evens out shading and soft glare.
    static cv::Mat inkContrast(const cv::Mat& bgr);

    // Boxes of the label column's phrases on an ink picture of a rectified card, top to bottom:
    // for every printed row in the field part of the card (left of the portrait), its first run of
    // words, ending where a gap wider than about a letter's height opens (before the value column,
    // or after a colon set close to its label).
    static std::vector<cv::Rect> labelPhrases(const cv::Mat& ink);

    // Splits a recognised line where a form's label ends: before a word that is a colon, or after
    // the colon that ends a word ("Berlaku Hingga: 24-01-2017" gives "Berlaku Hingga" and
    // ": 24-01-2017"; "NIK :" gives "NIK" and ":"). A colon inside a word (a time) splits nothing.
    static std::vector<std::string> splitAtLabelColon(const std::string& line);

    // Splits a phrase read alone from the label column as above, taking a full stop at its end for
    // the colon: blur fades a colon's upper dot, and no label ends with a full stop
    // ("Berlaku Hingga." gives "Berlaku Hingga" and ":"; "Gol. Darah" stays whole).
    static std::vector<std::string> splitLabelPhrase(std::string phrase);

    // One symbol of a word as the line recogniser read it, with the other symbols it weighed for
    // the same place and its confidence in each (0 to 100).
    using SymbolReading = platform::vision::SymbolReading;
    using WordReading = platform::vision::WordReading;

    // The confidence from which a symbol's alternative counts as the recogniser's close second
    // reading: on a crisp letter the others it weighs score next to nothing.
    static constexpr float CLOSE_ALTERNATIVE = 50;
    // In a label of at least LONG_LABEL letters, every other letter read as printed is itself the
    // evidence a language model weighs: an alternative counts from this lower confidence there.
    // Soft photos read "Bertaku" with the l weighed at 20 to 50; a crisp t leaves it near 0.
    static constexpr std::size_t LONG_LABEL = 10;
    static constexpr float CLOSE_ALTERNATIVE_IN_LONG_LABEL = 20;

    // The label among `labels` that a phrase read alone from the label column spells when, in each
    // of its words, at most one symbol is taken at a close alternative instead of its reading
    // (a colon or full stop ending the phrase set apart as in splitLabelPhrase). Blur runs an l
    // into the letter before it, and the recogniser reads "Bertaku" while weighing the l a close
    // second; a word with two letters off, a letter read crisply, or a phrase of other words or
    // lengths ("Masa Berlaku", "No. KTA") spells no label.
    static std::optional<std::string> labelAmongAlternatives(const std::vector<WordReading>& phrase,
                                                             const std::vector<std::string>& labels);

    // Whether a phrase read from the label column has the words and letter counts of `label`, so
    // that its alternatives may spell it (the phrase's ending colon or full stop aside).
    static bool shapedLike(const std::string& phrase, const std::string& label);
};

}  // namespace velmora::card
