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

    // The rows of an ink picture of a rectified card where the layout puts a label, likeliest first,
    // found without the label column's phrases: the card's regulation layout prints the NIK row,
    // larger than the others, under the header in the upper third, and the validity row last in the
    // column near the lower edge, one row lower when the address wraps. Each is a band across the
    // field part of the card, from the darkness profile of the label column's part of the band.
    // At most `most` rows, each followed by its top and bottom parts of a letter's height when it is
    // much taller than letters (a finger ran into it); none for other labels.
    static std::vector<cv::Rect> rowsOfLabel(const cv::Mat& ink, const std::string& label, std::size_t most = 2);

    // Whether a row whose middle lies `middle` of the way down a rectified card (0 at the top, 1 at
    // the bottom) is where the layout may put `label`'s row (the bands rowsOfLabel searches); true
    // for a label the layout does not place.
    static bool mayHoldLabel(double middle, const std::string& label);

    // Of the label column's phrases (labelPhrases) on an ink picture `rows` high, the one where the
    // layout prints NIK: the tallest in its band (mayHoldLabel), as its row is printed larger than
    // the rows near it. None for other labels, or when no phrase lies in the band.
    static std::optional<std::size_t> phraseOfLabel(const std::vector<cv::Rect>& phrases, int rows,
                                                    const std::string& label);

    // Whether a phrase `width` wide whose letters stand `height` high may be `label` (with a colon
    // beside it): no wider than its letters and a colon, generously spaced. A blurred "No. KTA" may
    // read "NAK" with an I weighed for its A, but it is twice as wide as "NIK".
    static bool fitsLabel(double width, double height, const std::string& label);

    // Splits a recognised line where a form's label ends: before a word that is a colon, or after
    // the colon that ends a word ("Berlaku Hingga: 24-01-2017" gives "Berlaku Hingga" and
    // ": 24-01-2017"; "NIK :" gives "NIK" and ":"). A dash or an exclamation mark standing alone
    // after a label is what a recogniser makes of a colon or of the blank before it, and splits
    // likewise ("Berlaku Hingga — : 05-03-2018"). A colon inside a word (a time) splits nothing.
    static std::vector<std::string> splitAtLabelColon(const std::string& line);

    // Splits a phrase read alone from the label column as above, taking a full stop at its end for
    // the colon: blur fades a colon's upper dot, and no label ends with a full stop
    // ("Berlaku Hingga." gives "Berlaku Hingga" and ":"; "Gol. Darah" stays whole). Marks read
    // before the first word from the card's edge or a stroke left of the label ("| NIK", "(| Nama")
    // are no part of it and are left out.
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
    // second; a word with two letters off, or a phrase of other words or lengths ("Masa Berlaku",
    // "No. KTA") spells no label. In a label of at least LONG_LABEL letters, the rest of its
    // letters vouch for one slip a word with nothing weighed for it: one symbol read as another,
    // left out or added ("Bertaku Hingga", "Berlaku Hingg"), as a language model mends it; a short
    // label ("NIK") has no such rest.
    //
    // Wear fades a word of a label until some of its letters read as other marks or not at all
    // ("Berlaku H..gua", "Berlaku ngga"), which a person still reads from the rest of the label and
    // the letters that remain. So in a label of at least LONG_LABEL letters, one word that `faint`
    // marks as printed visibly fainter than the rest of the phrase (see faintWords), or that was
    // read with marks or digits among its letters ("tir:g9a"), as damaged print reads, counts when at
    // least half of its letters remain in order (as read or at a close alternative) and it has at
    // most two symbols more or fewer; every other word must spell its word as above. Wear also
    // opens gaps that the recogniser takes for blanks: the last word of a long label may come in up
    // to three pieces ("Berlaku ji saga"), read as that one word.
    static std::optional<std::string> labelAmongAlternatives(const std::vector<WordReading>& phrase,
                                                             const std::vector<std::string>& labels,
                                                             const std::vector<bool>& faint = {});

    // Which of a phrase's words, boxed in `wordBoxes` on its grey crop, are printed visibly fainter
    // than the others: few of their ink pixels are dark while the rest of the phrase's are, or
    // their box holds far less ink than the others' do. Blur and shade lighten a whole phrase
    // alike; wear lightens a word, or rubs parts of its letters away and leaves the rest dark.
    static std::vector<bool> faintWords(const cv::Mat& crop, const std::vector<cv::Rect>& wordBoxes);

    // A phrase's text as words of symbols with nothing weighed beside them, for
    // labelAmongAlternatives on a reading that kept only its text.
    static std::vector<WordReading> wordsOf(const std::string& phrase);

    // Whether a phrase read from the label column has the words and letter counts of `label`, so
    // that its alternatives may spell it (the phrase's ending colon or full stop aside).
    static bool shapedLike(const std::string& phrase, const std::string& label);
};

}  // namespace velmora::card
