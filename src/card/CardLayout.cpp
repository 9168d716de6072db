#include "card/CardLayout.h"

#include <algorithm>
#include <opencv2/imgproc.hpp>

#include "platform/vision/ImageMat.h"

namespace velmora::card {

using platform::vision::ImageMat;

namespace {

// A field letter's height (capital and descender) on a rectified card, in card heights: the card
// prints its fields in about 40 rows of this size from top to bottom.
constexpr double LETTER_HEIGHT = 1.0 / 26;
// On the ink picture, a phrase's letters are what is darker than this share of white: faint and
// blurred strokes included, so that a soft photo's phrase is not broken into pieces.
constexpr double INK_SHADE = 0.7;

// The words of a line, split at blanks, none empty.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= line.size()) {
        std::size_t end = line.find(' ', start);
        if (end == std::string::npos) end = line.size();
        if (end > start) out.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// A word's symbols as UTF-8 characters, each standing alone with no alternatives.
CardLayout::WordReading symbolsOf(const std::string& word) {
    CardLayout::WordReading symbols;
    for (std::size_t i = 0; i < word.size();) {
        std::size_t length = 1;
        while (i + length < word.size() && (static_cast<unsigned char>(word[i + length]) & 0xC0) == 0x80) ++length;
        symbols.push_back({word.substr(i, length), {}});
        i += length;
    }
    return symbols;
}

bool isColon(const CardLayout::SymbolReading& symbol) { return symbol.text == ":" || symbol.text == "."; }

// The phrase without the colon (or the full stop blur made of it) that ends it, alone or last in
// its last word.
std::vector<CardLayout::WordReading> withoutEndingColon(std::vector<CardLayout::WordReading> phrase) {
    std::erase_if(phrase, [](const CardLayout::WordReading& w) { return w.empty(); });
    if (phrase.empty()) return phrase;
    auto& last = phrase.back();
    if (last.size() == 1 && isColon(last.front())) {
        phrase.pop_back();
    } else if (last.size() > 1 && isColon(last.back()) && !isColon(last[last.size() - 2])) {
        last.pop_back();
    }
    return phrase;
}

bool sameShape(const std::vector<CardLayout::WordReading>& phrase, const std::vector<std::string>& labelWords) {
    if (phrase.size() != labelWords.size()) return false;
    for (std::size_t w = 0; w < phrase.size(); ++w) {
        if (phrase[w].size() != symbolsOf(labelWords[w]).size()) return false;
    }
    return true;
}

// Whether a word of the same length reads as `wanted` with at most one symbol taken at a close
// alternative.
bool spells(const CardLayout::WordReading& word, const std::string& wanted, float closeAlternative) {
    const auto letters = symbolsOf(wanted);
    int taken = 0;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i].text == letters[i].text) continue;
        const bool close = std::any_of(word[i].alternatives.begin(), word[i].alternatives.end(), [&](const auto& a) {
            return a.first == letters[i].text && a.second >= closeAlternative;
        });
        if (!close || ++taken > 1) return false;
    }
    return true;
}

}  // namespace

cv::Mat CardLayout::inkContrast(const cv::Mat& bgr) {
    const cv::Mat brightest = ImageMat::brightestChannel(bgr);
    // The ground around a letter is the brightest thing within about a letter and a half of it: a
    // window wider than any stroke, smoothed so that its edges leave no marks.
    const int side = std::max(9, static_cast<int>(1.4 * LETTER_HEIGHT * std::min<double>(bgr.rows, bgr.cols * 0.63))) | 1;
    cv::Mat ground;
    cv::dilate(brightest, ground, cv::getStructuringElement(cv::MORPH_RECT, {side, side}));
    cv::blur(ground, ground, {side, side});
    cv::Mat ratio;
    brightest.convertTo(ratio, CV_32F);
    ground.convertTo(ground, CV_32F, 1, 1);
    cv::divide(ratio, ground, ratio);
    // Ink well under the ground's brightness goes black, the ground and its faint print white; in
    // between the scale stays gentle, which keeps the thin strokes of a soft photo's letters.
    cv::Mat ink;
    constexpr double black = 0.1, white = 0.95;
    ratio.convertTo(ink, CV_8U, 255 / (white - black), -black * 255 / (white - black));
    return ink;
}

std::vector<cv::Rect> CardLayout::labelPhrases(const cv::Mat& ink) {
    if (ink.empty()) return {};
    const double letter = std::max(8.0, LETTER_HEIGHT * ink.rows);
    cv::Mat mask;
    cv::threshold(ink, mask, 255 * INK_SHADE, 255, cv::THRESH_BINARY_INV);
    // The card's edge, or the desk just beyond it when the outline was found a little wide, would
    // join the letters next to it into one tall shape.
    const int margin = static_cast<int>(0.35 * letter);
    mask.rowRange(0, margin).setTo(0);
    mask.rowRange(mask.rows - margin, mask.rows).setTo(0);
    mask.colRange(0, margin).setTo(0);
    mask.colRange(mask.cols - margin, mask.cols).setTo(0);
    // Letters into words and words into phrases, but not across the wider gap before a column.
    const int join = std::max(3, static_cast<int>(0.7 * letter));
    cv::morphologyEx(mask, mask, cv::MORPH_CLOSE, cv::getStructuringElement(cv::MORPH_RECT, {join, 1}));

    cv::Mat labels, stats, centres;
    const int count = cv::connectedComponentsWithStats(mask, labels, stats, centres, 8, CV_32S);
    const int fieldsEnd = static_cast<int>(portraitArea().x * ink.cols);
    std::vector<cv::Rect> phrases;
    for (int i = 1; i < count; ++i) {
        const cv::Rect box(stats.at<int>(i, cv::CC_STAT_LEFT), stats.at<int>(i, cv::CC_STAT_TOP),
                           stats.at<int>(i, cv::CC_STAT_WIDTH), stats.at<int>(i, cv::CC_STAT_HEIGHT));
        // Field text from the ordinary rows to the larger number row; not specks, rules, the
        // portrait or a finger.
        if (box.height < 0.4 * letter || box.height > 2.0 * letter) continue;
        if (box.width < 1.2 * letter || box.x >= fieldsEnd) continue;
        if (stats.at<int>(i, cv::CC_STAT_AREA) < 0.12 * box.area()) continue;
        phrases.push_back(box);
    }
    // Rows: phrases that share most of their height; of each, the first from the left.
    std::sort(phrases.begin(), phrases.end(), [](const cv::Rect& a, const cv::Rect& b) { return a.x < b.x; });
    std::vector<cv::Rect> firsts;
    for (const auto& p : phrases) {
        const bool inRow = std::any_of(firsts.begin(), firsts.end(), [&](const cv::Rect& f) {
            const int common = std::min(f.br().y, p.br().y) - std::max(f.y, p.y);
            return common > 0.5 * std::min(f.height, p.height);
        });
        if (!inRow) firsts.push_back(p);
    }
    // A label starts in the left part of the fields; a title centred over the card does not.
    std::erase_if(firsts, [&](const cv::Rect& r) { return r.x > 0.25 * ink.cols; });
    std::sort(firsts.begin(), firsts.end(), [](const cv::Rect& a, const cv::Rect& b) { return a.y < b.y; });
    for (auto& r : firsts) r.width = std::min(r.width, fieldsEnd - r.x);
    return firsts;
}

std::vector<std::string> CardLayout::splitAtLabelColon(const std::string& line) {
    std::vector<std::string> lines;
    std::string current;
    auto flush = [&] {
        if (!current.empty()) lines.push_back(current);
        current.clear();
    };
    auto append = [&](const std::string& word) {
        if (!current.empty()) current += ' ';
        current += word;
    };
    for (const auto& word : words(line)) {
        if (word.front() == ':' && !current.empty()) {
            // ":" alone, or glued to the value that follows it.
            flush();
            append(word);
        } else if (word.size() > 1 && word.back() == ':') {
            append(word.substr(0, word.size() - 1));
            flush();
            append(":");
        } else {
            append(word);
        }
    }
    flush();
    return lines;
}

std::vector<std::string> CardLayout::splitLabelPhrase(std::string phrase) {
    while (!phrase.empty() && phrase.back() == ' ') phrase.pop_back();
    if (phrase.size() > 1 && phrase.back() == '.' && phrase[phrase.size() - 2] != '.') phrase.back() = ':';
    return splitAtLabelColon(phrase);
}

std::optional<std::string> CardLayout::labelAmongAlternatives(const std::vector<WordReading>& phrase,
                                                               const std::vector<std::string>& labels) {
    const auto read = withoutEndingColon(phrase);
    for (const auto& label : labels) {
        const auto labelWords = words(label);
        if (labelWords.empty() || !sameShape(read, labelWords)) continue;
        std::size_t letters = 0;
        for (const auto& word : labelWords) letters += symbolsOf(word).size();
        const float closeAlternative =
            letters >= LONG_LABEL ? CLOSE_ALTERNATIVE_IN_LONG_LABEL : CLOSE_ALTERNATIVE;
        bool spelled = true;
        for (std::size_t w = 0; w < read.size() && spelled; ++w)
            spelled = spells(read[w], labelWords[w], closeAlternative);
        if (spelled) return label;
    }
    return std::nullopt;
}

bool CardLayout::shapedLike(const std::string& phrase, const std::string& label) {
    std::vector<WordReading> read;
    for (const auto& word : words(phrase)) read.push_back(symbolsOf(word));
    const auto labelWords = words(label);
    return !labelWords.empty() && sameShape(withoutEndingColon(std::move(read)), labelWords);
}

}  // namespace velmora::card
