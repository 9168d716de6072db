#include "card/CardLayout.h"

#include <algorithm>
#include <cctype>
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

std::string textOf(const CardLayout::WordReading& word) {
    std::string text;
    for (const auto& symbol : word) text += symbol.text;
    return text;
}

bool isColon(const CardLayout::SymbolReading& symbol) { return symbol.text == ":" || symbol.text == "."; }

// A word standing alone between a label and its colon or value that is no word of either: what a
// line recogniser makes of a colon whose dots ran together ("!"), or of the blank before a colon set
// apart ("Berlaku Hingga — : 05-03-2018").
bool isColonMark(const std::string& word) {
    static const std::vector<std::string> marks = {"-", "--", "–", "—", "!"};
    return std::find(marks.begin(), marks.end(), word) != marks.end();
}

// The phrase without the colon (or the full stop blur made of it) that ends it, alone or last in
// its last word.
std::vector<CardLayout::WordReading> withoutEndingColon(std::vector<CardLayout::WordReading> phrase) {
    std::erase_if(phrase, [](const CardLayout::WordReading& w) { return w.empty(); });
    if (phrase.empty()) return phrase;
    auto& last = phrase.back();
    if ((last.size() == 1 && isColon(last.front())) || isColonMark(textOf(last))) {
        phrase.pop_back();
    } else if (last.size() > 1 && isColon(last.back()) && !isColon(last[last.size() - 2])) {
        last.pop_back();
    }
    return phrase;
}

// A word made only of the marks that a card's edge, a rule or a stroke beside a phrase reads as.
bool isEdgeMark(const std::string& word) {
    static const std::string marks = "|!()[]{}'\"`/\\";
    static const std::vector<std::string> quotes = {"\u201C", "\u201D", "\u2018", "\u2019"};
    std::string rest = word;
    for (const auto& q : quotes) {
        for (std::size_t at; (at = rest.find(q)) != std::string::npos;) rest.erase(at, q.size());
    }
    return !word.empty() && rest.find_first_not_of(marks) == std::string::npos;
}

std::string withoutLeadingMarks(const std::string& phrase) {
    const auto all = words(phrase);
    std::size_t first = 0;
    while (first < all.size() && isEdgeMark(all[first])) ++first;
    if (first == 0) return phrase;
    std::string rest;
    for (std::size_t i = first; i < all.size(); ++i) rest += (rest.empty() ? "" : " ") + all[i];
    return rest;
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

// Whether a faint word reads as `printed` worn: the letters that remain, in order, taken as read or
// at a close alternative, are at least half of the printed word's (a longest common subsequence),
// and wear has broken or run together no more than WORN_SYMBOLS of them.
bool readsAsWorn(const CardLayout::WordReading& word, const CardLayout::WordReading& printed, float closeAlternative) {
    constexpr std::size_t WORN_SYMBOLS = 2;
    if (word.size() + WORN_SYMBOLS < printed.size() || word.size() > printed.size() + WORN_SYMBOLS) return false;
    std::vector<std::vector<std::size_t>> common(word.size() + 1, std::vector<std::size_t>(printed.size() + 1, 0));
    for (std::size_t i = 1; i <= word.size(); ++i) {
        for (std::size_t j = 1; j <= printed.size(); ++j) {
            const bool same = spells({word[i - 1]}, printed[j - 1].text, closeAlternative);
            common[i][j] = same ? common[i - 1][j - 1] + 1 : std::max(common[i - 1][j], common[i][j - 1]);
        }
    }
    return 2 * common[word.size()][printed.size()] >= printed.size();
}

// Whether a word was read with marks or digits among its letters ("tir:g9a", "H'nyua"): what a line
// recogniser makes of damaged print, where a crisply printed other word reads as letters.
bool marred(const CardLayout::WordReading& word) {
    return std::any_of(word.begin(), word.end(), [](const CardLayout::SymbolReading& symbol) {
        return symbol.text.size() != 1 || std::isalpha(static_cast<unsigned char>(symbol.text.front())) == 0;
    });
}

// Whether a word reads as `printed` but for one symbol read as another, left out or added: the
// slip of a line recogniser on one blurred letter ("Bertaku", "Hingg").
bool oneSlipFrom(const CardLayout::WordReading& word, const CardLayout::WordReading& printed) {
    if (word.size() == printed.size()) {
        std::size_t off = 0;
        for (std::size_t i = 0; i < word.size(); ++i) off += word[i].text != printed[i].text;
        return off <= 1;
    }
    // One symbol more on one side: the rest match once it is skipped.
    const auto& longer = word.size() > printed.size() ? word : printed;
    const auto& shorter = word.size() > printed.size() ? printed : word;
    if (longer.size() != shorter.size() + 1) return false;
    std::size_t i = 0;
    while (i < shorter.size() && longer[i].text == shorter[i].text) ++i;
    for (; i < shorter.size(); ++i) {
        if (longer[i + 1].text != shorter[i].text) return false;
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

namespace {
// The bands of a rectified card's height where the layout puts a label's row: wide enough for an
// outline found a little off and for a wrapped address.
std::optional<std::pair<double, double>> bandOf(const std::string& label) {
    if (label == "NIK") return std::pair{0.14, 0.28};
    if (label == "Berlaku Hingga") return std::pair{0.74, 0.98};
    return std::nullopt;
}
}  // namespace

bool CardLayout::mayHoldLabel(double middle, const std::string& label) {
    const auto band = bandOf(label);
    return !band || (middle >= band->first && middle <= band->second);
}

std::optional<std::size_t> CardLayout::phraseOfLabel(const std::vector<cv::Rect>& phrases, int rows,
                                                     const std::string& label) {
    if (label != "NIK" || rows <= 0) return std::nullopt;
    std::optional<std::size_t> best;
    for (std::size_t i = 0; i < phrases.size(); ++i) {
        if (!mayHoldLabel((phrases[i].y + phrases[i].height / 2.0) / rows, label)) continue;
        if (!best || phrases[i].height > phrases[*best].height) best = i;
    }
    return best;
}

bool CardLayout::fitsLabel(double width, double height, const std::string& label) {
    // A capital is about 0.7 of its height wide; the colon and the blank before it, two more.
    constexpr double LETTER_WIDTH = 0.7, COLON_AND_BLANK = 2;
    std::size_t symbols = 0;
    for (const auto& word : words(label)) symbols += symbolsOf(word).size() + 1;
    return height > 0 && width <= (static_cast<double>(symbols) - 1 + COLON_AND_BLANK) * LETTER_WIDTH * height;
}

std::vector<cv::Rect> CardLayout::rowsOfLabel(const cv::Mat& ink, const std::string& label, std::size_t most) {
    const auto band = bandOf(label);
    if (ink.empty() || !band) return {};
    const bool nik = label == "NIK";
    const auto [from, to] = *band;
    // The labels' part of a row: from the card's margin to past its longest label's start.
    const int left = static_cast<int>(0.03 * ink.cols), right = static_cast<int>(0.22 * ink.cols);
    const int top = static_cast<int>(from * ink.rows), bottom = std::min(ink.rows, static_cast<int>(to * ink.rows));
    const double letter = std::max(8.0, LETTER_HEIGHT * ink.rows);
    // A row of text has ink in every pixel row of its letters' height; a guilloche line crossing
    // the band leaves a few pixels a row.
    const int least = std::max(2, (right - left) / 60);
    std::vector<cv::Rect> rows;
    int start = -1;
    for (int y = top; y <= bottom; ++y) {
        int inked = 0;
        if (y < bottom) {
            const uchar* row = ink.ptr<uchar>(y);
            for (int x = left; x < right; ++x) inked += row[x] < 255 * INK_SHADE;
        }
        if (y < bottom && inked >= least) {
            if (start < 0) start = y;
        } else if (start >= 0) {
            const int height = y - start;
            if (height >= 0.4 * letter && height <= 2.2 * letter) {
                rows.emplace_back(0, start, static_cast<int>(portraitArea().x * ink.cols), height);
            }
            start = -1;
        }
    }
    // NIK: the tallest row; the validity label: the lowest.
    if (nik) {
        std::stable_sort(rows.begin(), rows.end(), [](const cv::Rect& a, const cv::Rect& b) { return a.height > b.height; });
    } else {
        std::reverse(rows.begin(), rows.end());
    }
    if (rows.size() > most) rows.resize(most);
    // A row much taller than letters has a finger or a thumb over or under its letters, whose ink
    // ran into the row's: the letters' own height at its top and at its bottom is read too, one of
    // them without the finger.
    std::vector<cv::Rect> parts;
    const int height = static_cast<int>(1.25 * letter);
    for (const cv::Rect& row : rows) {
        parts.push_back(row);
        if (row.height <= 1.6 * letter) continue;
        parts.emplace_back(row.x, row.y, row.width, height);
        parts.emplace_back(row.x, row.y + row.height - height, row.width, height);
    }
    return parts;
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
        if ((word.front() == ':' || isColonMark(word)) && !current.empty()) {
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
    phrase = withoutLeadingMarks(phrase);
    while (!phrase.empty() && phrase.back() == ' ') phrase.pop_back();
    if (phrase.size() > 1 && phrase.back() == '.' && phrase[phrase.size() - 2] != '.') phrase.back() = ':';
    return splitAtLabelColon(phrase);
}

std::optional<std::string> CardLayout::labelAmongAlternatives(const std::vector<WordReading>& phrase,
                                                               const std::vector<std::string>& labels,
                                                               const std::vector<bool>& faint) {
    // Faintness belongs to the words as read; the marks before the first and the empty ones are
    // left out together with their flags.
    std::vector<WordReading> kept;
    std::vector<bool> keptFaint;
    for (std::size_t w = 0; w < phrase.size(); ++w) {
        if (phrase[w].empty() || (kept.empty() && isEdgeMark(textOf(phrase[w])))) continue;
        kept.push_back(phrase[w]);
        keptFaint.push_back(w < faint.size() && faint[w]);
    }
    const auto read = withoutEndingColon(std::move(kept));
    keptFaint.resize(read.size());
    for (const auto& label : labels) {
        const auto labelWords = words(label);
        if (labelWords.empty()) continue;
        std::size_t letters = 0;
        for (const auto& word : labelWords) letters += symbolsOf(word).size();
        const bool longLabel = letters >= LONG_LABEL;
        const float closeAlternative = longLabel ? CLOSE_ALTERNATIVE_IN_LONG_LABEL : CLOSE_ALTERNATIVE;
        const auto spellsLabel = [&](const std::vector<WordReading>& phrase,
                                     const std::vector<bool>& faintWord) {
            if (phrase.size() != labelWords.size()) return false;
            bool spelled = true, wornTaken = false;
            for (std::size_t w = 0; w < phrase.size() && spelled; ++w) {
                const auto printed = symbolsOf(labelWords[w]);
                spelled =
                    phrase[w].size() == printed.size() && spells(phrase[w], labelWords[w], closeAlternative);
                if (spelled || !longLabel || (spelled = oneSlipFrom(phrase[w], printed))) continue;
                if (!wornTaken && (faintWord[w] || marred(phrase[w])))
                    spelled = wornTaken = readsAsWorn(phrase[w], printed, closeAlternative);
            }
            return spelled;
        };
        if (spellsLabel(read, keptFaint)) return label;
        // Wear opens gaps inside a long label's last word, which the recogniser takes for blanks
        // ("Berlaku ji saga"): its pieces, up to WORN_PIECES of them, are that one word.
        constexpr std::size_t WORN_PIECES = 3;
        const std::size_t last = labelWords.size() - 1;
        if (!longLabel || read.size() <= labelWords.size() || read.size() > last + WORN_PIECES) continue;
        std::vector<WordReading> joined(read.begin(), read.begin() + static_cast<std::ptrdiff_t>(last));
        std::vector<bool> joinedFaint(keptFaint.begin(),
                                      keptFaint.begin() + static_cast<std::ptrdiff_t>(last));
        joined.emplace_back();
        joinedFaint.push_back(false);
        for (std::size_t w = last; w < read.size(); ++w) {
            joined.back().insert(joined.back().end(), read[w].begin(), read[w].end());
            joinedFaint.back() = joinedFaint.back() || keptFaint[w];
        }
        if (spellsLabel(joined, joinedFaint)) return label;
    }
    return std::nullopt;
}

std::vector<bool> CardLayout::faintWords(const cv::Mat& crop, const std::vector<cv::Rect>& wordBoxes) {
    // Of a word's ink (darker than INK_SHADE of white), the share that is dark (under DARK of it).
    // The words of a phrase printed alike share within about a tenth of one another, on sharp and
    // soft photos; a worn word's share was 0.4 to 0.75 of the rest's on generated worn cards.
    constexpr double DARK = 0.4, FAINTER = 0.8;
    // Of a word's box, the share that is ink. Where wear took whole pieces of letters, what is left
    // is as dark as the rest: a worn "Hingga" held 0.7 of the ink per area of its "Berlaku", while
    // the bold label words printed alike lie within about a sixth of one another.
    constexpr double THINNER = 0.75;
    const cv::Rect whole(0, 0, crop.cols, crop.rows);
    const std::size_t count = wordBoxes.size();
    std::vector<int> ink(count), dark(count), area(count);
    for (std::size_t w = 0; w < count; ++w) {
        const cv::Mat box = crop(wordBoxes[w] & whole);
        area[w] = box.rows * box.cols;
        for (int y = 0; y < box.rows; ++y) {
            const uchar* row = box.ptr<uchar>(y);
            for (int x = 0; x < box.cols; ++x) {
                ink[w] += row[x] < 255 * INK_SHADE;
                dark[w] += row[x] < 255 * DARK;
            }
        }
    }
    std::vector<bool> faint(count, false);
    for (std::size_t w = 0; w < count; ++w) {
        int otherInk = 0, otherDark = 0, otherArea = 0;
        for (std::size_t o = 0; o < count; ++o) {
            if (o == w) continue;
            otherInk += ink[o];
            otherDark += dark[o];
            otherArea += area[o];
        }
        if (ink[w] == 0 || otherInk == 0 || otherDark == 0) continue;
        const double share = double(dark[w]) / ink[w], others = double(otherDark) / otherInk;
        const double cover = double(ink[w]) / area[w], othersCover = double(otherInk) / otherArea;
        faint[w] = share < FAINTER * others || cover < THINNER * othersCover;
    }
    return faint;
}

std::vector<CardLayout::WordReading> CardLayout::wordsOf(const std::string& phrase) {
    std::vector<WordReading> read;
    for (const auto& word : words(phrase)) read.push_back(symbolsOf(word));
    return read;
}

bool CardLayout::shapedLike(const std::string& phrase, const std::string& label) {
    const auto labelWords = words(label);
    return !labelWords.empty() && sameShape(withoutEndingColon(wordsOf(phrase)), labelWords);
}

}  // namespace velmora::card
