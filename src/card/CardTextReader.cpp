#include "card/CardTextReader.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <opencv2/imgproc.hpp>

#include "card/CardLayout.h"
#include "card/CardRectifier.h"
#include "card/MotionBlur.h"
#include "platform/vision/ImageMat.h"

namespace velmora::card {

namespace {

using platform::vision::ImageMat;
using platform::vision::TesseractEngine;
using platform::vision::Text;
using platform::vision::TextBlock;
using platform::vision::TextLine;
using platform::vision::VisionImage;
using Engine = TesseractEngine;

// A line as a phone's recognizer reports it: a form's label apart from its ": value".
Text splitAtLabelColons(Text text) {
    for (auto& block : text.blocks) {
        std::vector<TextLine> lines;
        for (const auto& line : block.lines) {
            for (auto& piece : CardLayout::splitAtLabelColon(line.text)) lines.push_back({std::move(piece)});
        }
        block.lines = std::move(lines);
    }
    std::erase_if(text.blocks, [](const TextBlock& b) { return b.lines.empty(); });
    return text;
}

bool hasLine(const Text& text, const std::string& wanted) {
    for (const auto& block : text.blocks) {
        for (const auto& line : block.lines) {
            if (line.text == wanted) return true;
        }
    }
    return false;
}

// The page reading of a grey picture, each line split at a label's colon. A page reading keeps no
// alternatives and none of its lines passes the label column's closer looks, so a line that spells
// an expected label but for what blur or wear did to its letters (CardLayout::labelAmongAlternatives,
// with nothing weighed) brings that label as a line of its own.
Text readPage(Engine& engine, const cv::Mat& gray, const CardTextReader::Options& options) {
    Text text = splitAtLabelColons(engine.readPage(gray, options.wideGap));
    TextBlock mended;
    for (const auto& block : text.blocks) {
        for (const auto& line : block.lines) {
            const auto label =
                CardLayout::labelAmongAlternatives(CardLayout::wordsOf(line.text), options.expectedLines);
            if (label && !hasLine(text, *label) &&
                std::none_of(mended.lines.begin(), mended.lines.end(),
                             [&](const TextLine& m) { return m.text == *label; }))
                mended.lines.push_back({*label});
        }
    }
    if (!mended.lines.empty()) text.blocks.push_back(std::move(mended));
    return text;
}

constexpr double BLURRED_NARROWING = 0.7;

// A phrase of a soft or blurred photo made readable again. Blur joins neighbouring thin strokes:
// the arm of an r runs into the l after it, which then reads as a t ("Bertaku"), or an l's top
// fades and it reads as an i. Such phrases read right far more often narrowed to 0.7 of their
// width and unsharp-masked hard than only sharpened; the letters keep their height, by which the
// line recogniser sizes them.
cv::Mat blurredLetters(const cv::Mat& crop) {
    cv::Mat narrowed;
    cv::resize(crop, narrowed, {}, BLURRED_NARROWING, 1, cv::INTER_AREA);
    return ImageMat::sharpened(narrowed, 1.5, 3.0);
}

// Boxes stretched across by `factor`, as on a picture that much wider.
std::vector<cv::Rect> widened(std::vector<cv::Rect> boxes, double factor) {
    for (auto& box : boxes) {
        const int right = static_cast<int>(std::ceil(box.br().x * factor));
        box.x = static_cast<int>(box.x * factor);
        box.width = right - box.x;
    }
    return boxes;
}

// The expected lines that `text` does not hold yet.
std::vector<std::string> missingLines(const Text& text, const CardTextReader::Options& options) {
    std::vector<std::string> missing;
    for (const auto& line : options.expectedLines) {
        if (!hasLine(text, line)) missing.push_back(line);
    }
    return missing;
}

bool missingExpected(const Text& text, const CardTextReader::Options& options) {
    return !missingLines(text, options).empty();
}

// The options, expecting only the lines that `text` does not hold yet.
CardTextReader::Options stillMissing(const Text& text, CardTextReader::Options options) {
    options.expectedLines = missingLines(text, options);
    return options;
}

// Adds the lines of `extra` that `text` does not already hold.
void addNewLines(Text& text, Text extra) {
    for (auto& block : extra.blocks) {
        std::erase_if(block.lines, [&](const TextLine& line) { return hasLine(text, line.text); });
        if (!block.lines.empty()) text.blocks.push_back(std::move(block));
    }
}

constexpr double PHRASE_HEIGHT = 30;

// The label column as one block of the phrases' lines, top to bottom.
Text columnOf(std::vector<TextBlock> rows) {
    Text text;
    TextBlock column;
    for (auto& row : rows) {
        for (auto& line : row.lines) column.lines.push_back(std::move(line));
    }
    if (!column.lines.empty()) text.blocks.push_back(std::move(column));
    return text;
}

// The label column of a rectified card's ink picture, one line read at a time: the rules need the
// labels, and reading a dozen short phrases costs a fraction of reading the whole card as a page.
// The labels asked for are a card's first and last rows (NIK at the top, the validity date at the
// bottom), so the phrases are read from both ends of the column towards its middle, and reading
// stops once every expected line is in: two phrases of a dozen on most cards. Blur and
// compression soften thin letters (an l read as t or i); when an expected label is still missing,
// each phrase is read again, with the recogniser's alternatives for its symbols. `fromEachEnd`
// phrases at most are read from either end.
Text readLabelColumn(Engine& engine, const cv::Mat& ink, const CardTextReader::Options& options,
                     std::size_t fromEachEnd = std::numeric_limits<std::size_t>::max()) {
    const auto phrases = CardLayout::labelPhrases(ink);
    const cv::Rect whole(0, 0, ink.cols, ink.rows);
    std::vector<cv::Mat> crops;
    for (const auto& p : phrases) {
        const int pad = std::max(4, p.height / 3);
        cv::Mat crop = ink(cv::Rect(p.x - pad, p.y - pad, p.width + 2 * pad, p.height + 2 * pad) & whole);
        // Tesseract's line recogniser works best on letters about 30 pixels high.
        const double factor = PHRASE_HEIGHT / p.height;
        cv::resize(crop, crop, {}, factor, factor, factor > 1 ? cv::INTER_CUBIC : cv::INTER_AREA);
        crops.push_back(crop);
    }
    std::vector<std::size_t> order;
    for (std::size_t front = 0, back = crops.size(); front < back;) {
        order.push_back(front++);
        if (front < back) order.push_back(--back);
    }
    if (order.size() / 2 > fromEachEnd) order.resize(2 * fromEachEnd);
    const bool untilExpected = !options.expectedLines.empty();
    Text seen;  // every line read so far, once
    seen.blocks.emplace_back();
    std::vector<TextBlock> rows(crops.size());  // each phrase's new lines, in the column's order
    const auto complete = [&] { return untilExpected && !missingExpected(seen, options); };
    const auto note = [&](std::size_t i, std::string line) {
        if (hasLine(seen, line)) return;
        seen.blocks.front().lines.push_back({line});
        rows[i].lines.push_back({std::move(line)});
    };
    std::vector<std::string> readings(crops.size());
    for (std::size_t i : order) {
        if (complete()) break;
        readings[i] = engine.readLine(crops[i]);
        for (auto& line : CardLayout::splitLabelPhrase(readings[i])) note(i, std::move(line));
    }
    if (!untilExpected) return columnOf(std::move(rows));

    // Still missing a label: each phrase again, weighing the recogniser's close alternatives for
    // the missing labels' letters. The phrase as first read when it has such a label's shape, and
    // its narrowed and sharpened copy. Whether a word is printed fainter than the rest is told on
    // the phrase as it stands: sharpening turns faint strokes as black as the others.
    // A closer look finds a label only where the layout prints it (NIK in its band's tallest
    // phrase), as wide as its letters: a blurred "Nama" sharpened into "NIK" or read "NIA" with a K
    // weighed close, or a blurred "No. KTA" read "NAK" with an I weighed close, is no NIK.
    const auto placed = [&](std::size_t i, const std::string& label) {
        const auto at = CardLayout::phraseOfLabel(phrases, ink.rows, label);
        return (!at || *at == i) && CardLayout::mayHoldLabel((phrases[i].y + phrases[i].height / 2.0) / ink.rows, label) &&
               CardLayout::fitsLabel(phrases[i].width, phrases[i].height, label);
    };
    const auto noteReading = [&](std::size_t i, const Engine::LineReading& reading, double narrowing) {
        auto labels = missingLines(seen, options);
        for (auto& line : CardLayout::splitLabelPhrase(reading.text)) {
            const bool label = std::find(labels.begin(), labels.end(), line) != labels.end();
            if (!label || placed(i, line)) note(i, std::move(line));
        }
        std::erase_if(labels, [&](const std::string& label) { return !placed(i, label); });
        if (auto label = CardLayout::labelAmongAlternatives(
                reading.words, labels, CardLayout::faintWords(crops[i], widened(reading.boxes, 1 / narrowing))))
            note(i, std::move(*label));
    };
    for (std::size_t i : order) {
        if (complete()) break;
        // The phrase as first read may spell a long label but for a slip of one letter.
        noteReading(i, {readings[i], CardLayout::wordsOf(readings[i]), {}}, 1);
        if (complete()) break;
        const auto labels = missingLines(seen, options);
        if (std::any_of(labels.begin(), labels.end(),
                        [&](const std::string& label) { return CardLayout::shapedLike(readings[i], label); })) {
            noteReading(i, engine.readLineWithAlternatives(crops[i]), 1);
            if (complete()) break;
        }
        noteReading(i, engine.readLineWithAlternatives(blurredLetters(crops[i])), BLURRED_NARROWING);
    }
    return columnOf(std::move(rows));
}

// A line's label as a line recogniser read it: its first run of words, from the first word with a
// letter or digit (marks read from the card's edge stand apart) up to a gap wider than `wideGap`
// times the words' height, or to its colon.
TesseractEngine::LineReading labelOfLine(TesseractEngine::LineReading line, double wideGap) {
    const auto hasLetter = [](const platform::vision::WordReading& word) {
        return std::any_of(word.begin(), word.end(), [](const auto& symbol) {
            return !symbol.text.empty() && std::isalnum(static_cast<unsigned char>(symbol.text.front())) != 0;
        });
    };
    const auto textOf = [](const platform::vision::WordReading& word) {
        std::string text;
        for (const auto& symbol : word) text += symbol.text;
        return text;
    };
    std::size_t begin = 0;
    while (begin < line.words.size() && !hasLetter(line.words[begin])) ++begin;
    std::vector<int> heights;
    for (const auto& box : line.boxes) heights.push_back(box.height);
    std::size_t end = begin;
    if (begin < line.words.size()) {
        std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
        const double gap = wideGap * heights[heights.size() / 2];
        end = begin + 1;
        const auto endsLabel = [&](std::size_t w) {
            const std::string before = textOf(line.words[w - 1]), word = textOf(line.words[w]);
            return line.boxes[w].x - line.boxes[w - 1].br().x > gap || (!before.empty() && before.back() == ':') ||
                   (!word.empty() && word.front() == ':');
        };
        while (end < line.words.size() && !endsLabel(end)) ++end;
    }
    TesseractEngine::LineReading label;
    for (std::size_t w = begin; w < end; ++w) {
        if (!label.text.empty()) label.text += ' ';
        label.text += textOf(line.words[w]);
        label.words.push_back(std::move(line.words[w]));
        label.boxes.push_back(line.boxes[w]);
    }
    return label;
}

// The rows where the card's layout puts the labels still missing, each read as a single line from
// the card's margin to the portrait, independently of the label column's phrases: a worn or faint
// word that breaks a phrase, or a print crossing a row, does not move a row. The line's label is
// read as the column's phrases are, with the recogniser's close alternatives.
Text readLabelRows(Engine& engine, const cv::Mat& ink, const CardTextReader::Options& options) {
    Text text;
    text.blocks.emplace_back();
    const auto note = [&](std::string line) {
        if (!hasLine(text, line)) text.blocks.front().lines.push_back({std::move(line)});
    };
    const cv::Rect whole(0, 0, ink.cols, ink.rows);
    for (const auto& label : options.expectedLines) {
        for (const auto& row : CardLayout::rowsOfLabel(ink, label)) {
            if (hasLine(text, label)) break;
            const int pad = std::max(4, row.height / 3);
            const int margin = static_cast<int>(0.01 * ink.cols);
            cv::Mat crop = ink(cv::Rect(margin, row.y - pad, row.width - margin, row.height + 2 * pad) & whole);
            const double factor = PHRASE_HEIGHT / row.height;
            cv::resize(crop, crop, {}, factor, factor, factor > 1 ? cv::INTER_CUBIC : cv::INTER_AREA);
            const auto reading = labelOfLine(engine.readLineWithAlternatives(crop), options.wideGap);
            for (auto& line : CardLayout::splitLabelPhrase(reading.text)) note(std::move(line));
            if (reading.boxes.empty()) continue;
            cv::Rect extent = reading.boxes.front();
            for (const auto& box : reading.boxes) extent |= box;
            if (!CardLayout::fitsLabel(extent.width, PHRASE_HEIGHT, label)) continue;
            if (auto found = CardLayout::labelAmongAlternatives(reading.words, {label},
                                                                CardLayout::faintWords(crop, reading.boxes)))
                note(std::move(*found));
        }
    }
    if (text.blocks.front().lines.empty()) text.blocks.clear();
    return text;
}

// The ink picture of a card whose photo the camera smeared along `streak`, the smear undone.
cv::Mat deblurredInk(const cv::Mat& card, const MotionBlur::Streak& streak) {
    cv::Mat ink = CardLayout::inkContrast(MotionBlur::deconvolved(card, streak));
    // Undoing the smear brings the sensor's grain up with the letters, and Tesseract's line finder
    // takes the grain for specks of ink and reads nothing; a 3 x 3 median clears it and keeps the
    // strokes.
    cv::medianBlur(ink, ink, 3);
    // The card's edge, smeared over the ground around it, rings back inside for about a streak's
    // length: blanked, so that no row of the label column seems to start there.
    const int margin = static_cast<int>(std::ceil(streak.length));
    cv::rectangle(ink, cv::Rect(0, 0, ink.cols, ink.rows), cv::Scalar(255), 2 * margin);
    return ink;
}

// A phone that moves while the shutter is open smears the small labels beyond reading, even with
// their letters' close alternatives. The field part of the card, all text, tells the streak's
// direction and length; the ends of the label column, where the labels are, are read again with
// the smear undone, the likeliest streak first, and then the rows where the layout puts the labels
// still missing: what undoing a smear leaves of worn or thin letters often misleads the column's
// phrase finder, which the rows do not depend on.
Text readDeblurred(Engine& engine, const cv::Mat& card, const CardTextReader::Options& options) {
    constexpr std::size_t STREAKS = 3, PHRASES_FROM_EACH_END = 2;
    cv::Mat gray;
    cv::cvtColor(card, gray, cv::COLOR_BGR2GRAY);
    const cv::Mat fields = gray.colRange(0, static_cast<int>(gray.cols * CardLayout::portraitArea().x));
    Text text;
    for (const auto& streak : MotionBlur::estimate(fields, STREAKS)) {
        const cv::Mat ink = deblurredInk(card, streak);
        addNewLines(text, readLabelColumn(engine, ink, options, PHRASES_FROM_EACH_END));
        if (!missingExpected(text, options)) break;
        addNewLines(text, readLabelRows(engine, ink, stillMissing(text, options)));
        if (!missingExpected(text, options)) break;
    }
    return text;
}

CardTextReader::Outcome recognize(Engine& engine,
                                           const CardTextReader::Options& options,
                                           const VisionImage& image) {
    CardTextReader::Outcome outcome;
    if ((outcome.error = engine.cannotRead(image))) return outcome;
    try {
        const cv::Mat picture = ImageMat::uprightBgr(image);
        std::optional<CardRectifier::Quad> quad;
        if (options.rectifyCard) quad = CardRectifier::findCard(image);
        Text text;
        if (quad) {
            outcome.cardFound = true;
            const cv::Mat card = CardRectifier::rectify(picture, *quad, options.cardWidth);
            const cv::Mat ink = CardLayout::inkContrast(card);
            text = readLabelColumn(engine, ink, options);
            if (missingExpected(text, options))
                addNewLines(text, readLabelRows(engine, ink, stillMissing(text, options)));
            if (missingExpected(text, options))
                addNewLines(text, readDeblurred(engine, card, stillMissing(text, options)));
            if (missingExpected(text, options)) {
                // The column was not where the card's rows put it (an outline found too wide, a
                // row run into its value): the whole card, as a page.
                outcome.secondPass = true;
                addNewLines(text, readPage(engine, ink, options));
            }
            if (missingExpected(text, options)) {
                // The ink picture and the rows found on it can lose letters that a page reading of
                // the rectified card in plain grey keeps; the reading must never do worse than that.
                cv::Mat gray;
                cv::cvtColor(card, gray, cv::COLOR_BGR2GRAY);
                addNewLines(text, readPage(engine, gray, options));
            }
        } else if (options.rectifyCard) {
            // No card outline (a card filling the frame, or none at all): the whole picture as a
            // page, its dark ink apart from coloured print.
            text = readPage(engine, CardLayout::inkContrast(picture), options);
        } else {
            cv::Mat gray;
            cv::cvtColor(picture, gray, cv::COLOR_BGR2GRAY);
            text = readPage(engine, gray, options);
        }
        outcome.text = std::move(text);
    } catch (const std::exception& e) {
        outcome.error = std::string("Text recognition failed: ") + e.what();
    }
    return outcome;
}

}  // namespace

CardTextReader::CardTextReader() : CardTextReader(Options{}) {}

CardTextReader::CardTextReader(Options options)
    : options_(std::move(options)), worker_(TesseractEngine::shared(options_.languages)) {}

CardTextReader::~CardTextReader() = default;

void CardTextReader::process(const VisionImage& image, Completion completion) {
    // The pending work keeps its own copy of the settings, not the reader.
    TesseractEngine::Worker::answer(
        worker_,
        [options = options_, image](TesseractEngine& engine) -> TesseractEngine::Worker::Answer {
            auto outcome = recognize(engine, options, image);
            return {std::move(outcome.text), std::move(outcome.error)};
        },
        std::move(completion));
}

CardTextReader::Outcome CardTextReader::recognizeNow(const VisionImage& image) {
    Outcome outcome;
    worker_->queue.sync([&] { outcome = recognize(worker_->engine, options_, image); });
    return outcome;
}

}  // namespace velmora::card
