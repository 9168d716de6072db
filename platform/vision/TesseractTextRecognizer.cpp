#include "platform/vision/TesseractTextRecognizer.h"

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <opencv2/imgproc.hpp>
#include <string_view>

#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/vision/CardLayout.h"
#include "platform/vision/CardRectifier.h"
#include "platform/vision/ImageMat.h"
#include "platform/vision/LeptonicaMessages.h"
#include "platform/vision/MotionBlur.h"

namespace platform::vision {

namespace {

struct Word {
    std::string text;
    int left, right, height;
};

// One engine, touched only on its worker's thread.
class Engine {
public:
    explicit Engine(std::string languages) : languages_(std::move(languages)) {}
    ~Engine() {
        if (!api_) return;
        api_->End();
        api_.reset();
        // The dictionaries stay in Tesseract's process-wide cache unless it is emptied.
        tesseract::TessBaseAPI::ClearPersistentCache();
    }

    // Initialises on first use. False when the languages cannot be loaded.
    bool ready() {
        if (api_) return true;
        if (failed_) return false;
        routeLeptonicaMessagesToConsole();
        auto api = std::make_unique<tesseract::TessBaseAPI>();
        api->SetVariable("debug_file", "/dev/null");
        if (api->Init(nullptr, languages_.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
            failed_ = true;
            return false;
        }
        // Printed cards carry no light-on-dark text; reading every doubtful line a second time
        // inverted would nearly double the work on patterned ground.
        api->SetVariable("tessedit_do_invert", "0");
        api_ = std::move(api);
        return true;
    }

    // Reads an upright grey picture; lines split at wide gaps.
    Text read(const cv::Mat& gray, tesseract::PageSegMode mode, double wideGap) {
        api_->SetPageSegMode(mode);
        api_->SetImage(gray.data, gray.cols, gray.rows, 1, static_cast<int>(gray.step));
        api_->SetSourceResolution(300);
        Text text;
        if (api_->Recognize(nullptr) != 0) {
            api_->Clear();
            return text;
        }
        std::unique_ptr<tesseract::ResultIterator> it(api_->GetIterator());
        std::vector<Word> words;
        auto flushLine = [&] {
            if (words.empty()) return;
            if (text.blocks.empty()) text.blocks.emplace_back();
            // The line's height is its typical word's: a signature or a stain that Tesseract joins
            // to the line must not widen the gap that separates two columns.
            std::vector<int> heights;
            for (const auto& w : words) heights.push_back(w.height);
            std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
            const double lineHeight = heights[heights.size() / 2];
            std::string line;
            for (std::size_t i = 0; i < words.size(); ++i) {
                if (i > 0 && words[i].left - words[i - 1].right > wideGap * lineHeight) {
                    addLine(text.blocks.back(), line);
                    line.clear();
                }
                if (!line.empty()) line += ' ';
                line += words[i].text;
            }
            addLine(text.blocks.back(), line);
            words.clear();
        };
        if (it) {
            do {
                if (it->Empty(tesseract::RIL_WORD)) continue;
                if (it->IsAtBeginningOf(tesseract::RIL_BLOCK)) {
                    flushLine();
                    text.blocks.emplace_back();
                }
                if (it->IsAtBeginningOf(tesseract::RIL_TEXTLINE)) flushLine();
                std::unique_ptr<char[]> utf8(it->GetUTF8Text(tesseract::RIL_WORD));
                // A word read as nothing but blanks is no text (a stain between two columns).
                if (!utf8 || std::string_view(utf8.get()).find_first_not_of(" \t") == std::string_view::npos)
                    continue;
                int l = 0, t = 0, r = 0, b = 0;
                it->BoundingBox(tesseract::RIL_WORD, &l, &t, &r, &b);
                words.push_back({utf8.get(), l, r, b - t});
            } while (it->Next(tesseract::RIL_WORD));
        }
        flushLine();
        api_->Clear();
        std::erase_if(text.blocks, [](const TextBlock& b) { return b.lines.empty(); });
        return text;
    }

    // Reads one line of text standing alone on a grey picture; empty when nothing is read.
    std::string readLine(const cv::Mat& gray) {
        setLine(gray);
        std::unique_ptr<char[]> utf8(api_->GetUTF8Text());
        api_->Clear();
        std::string line = utf8 ? utf8.get() : "";
        while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
        return line;
    }

    // Reads one line as above, keeping for every symbol the alternatives the line recogniser
    // weighed for it. Asked only on the fallback path: listing them costs a little on every line.
    struct LineReading {
        std::string text;
        std::vector<CardLayout::WordReading> words;
    };
    LineReading readLineWithAlternatives(const cv::Mat& gray) {
        api_->SetVariable("lstm_choice_mode", "2");
        setLine(gray);
        LineReading line;
        std::unique_ptr<tesseract::ResultIterator> it;
        if (api_->Recognize(nullptr) == 0) it.reset(api_->GetIterator());
        if (it) {
            do {
                // A word without symbols has no choices to walk (Tesseract asserts on it).
                if (it->Empty(tesseract::RIL_WORD)) continue;
                std::unique_ptr<char[]> word(it->GetUTF8Text(tesseract::RIL_WORD));
                if (!word || !*word.get()) continue;
                if (!line.text.empty()) line.text += ' ';
                line.text += word.get();
                CardLayout::WordReading symbols;
                do {
                    std::unique_ptr<char[]> symbol(it->GetUTF8Text(tesseract::RIL_SYMBOL));
                    CardLayout::SymbolReading reading{symbol ? symbol.get() : "", {}};
                    tesseract::ChoiceIterator choice(*it);
                    do {
                        if (const char* text = choice.GetUTF8Text())
                            reading.alternatives.emplace_back(text, choice.Confidence());
                    } while (choice.Next());
                    symbols.push_back(std::move(reading));
                } while (!it->IsAtFinalElement(tesseract::RIL_WORD, tesseract::RIL_SYMBOL) &&
                         it->Next(tesseract::RIL_SYMBOL));
                line.words.push_back(std::move(symbols));
            } while (it->Next(tesseract::RIL_WORD));
        }
        it.reset();
        api_->Clear();
        api_->SetVariable("lstm_choice_mode", "0");
        return line;
    }

    // A line as a phone's recognizer reports it: a form's label apart from its ": value".
    static void addLine(TextBlock& block, const std::string& line) {
        for (auto& piece : CardLayout::splitAtLabelColon(line)) block.lines.push_back({std::move(piece)});
    }

private:
    // A grey picture of one line of text, standing alone, for the next recognition.
    void setLine(const cv::Mat& gray) {
        api_->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
        api_->SetImage(gray.data, gray.cols, gray.rows, 1, static_cast<int>(gray.step));
        api_->SetSourceResolution(300);
    }

    std::string languages_;
    std::unique_ptr<tesseract::TessBaseAPI> api_;
    bool failed_ = false;
};

bool hasLine(const Text& text, const std::string& wanted) {
    for (const auto& block : text.blocks) {
        for (const auto& line : block.lines) {
            if (line.text == wanted) return true;
        }
    }
    return false;
}

// A phrase of a soft or blurred photo made readable again. Blur joins neighbouring thin strokes:
// the arm of an r runs into the l after it, which then reads as a t ("Bertaku"), or an l's top
// fades and it reads as an i. Such phrases read right far more often narrowed to 0.7 of their
// width and unsharp-masked hard than only sharpened; the letters keep their height, by which the
// line recogniser sizes them.
cv::Mat blurredLetters(const cv::Mat& crop) {
    cv::Mat narrowed;
    cv::resize(crop, narrowed, {}, 0.7, 1, cv::INTER_AREA);
    return ImageMat::sharpened(narrowed, 1.5, 3.0);
}

}  // namespace

struct TesseractTextRecognizer::Worker {
    explicit Worker(const std::string& languages) : engine(languages), queue("vision.text-recognizer") {}
    // Declared first so that it is destroyed last, after the queue has finished its tasks.
    Engine engine;  // used only on `queue`
    dispatch::SerialQueue queue;
};

namespace {

// One worker, and so one engine, per language set for the life of the process.
std::shared_ptr<TesseractTextRecognizer::Worker> sharedWorker(const std::string& languages) {
    // The workers are never destroyed: a recognizer may be released during the process's exit-time
    // teardown (held by a screen that a static object keeps), after Tesseract's own statics are
    // gone, and an engine ending then would crash. The process's end reclaims them.
    static std::mutex mutex;
    static auto* workers = new std::map<std::string, std::shared_ptr<TesseractTextRecognizer::Worker>>();
    std::lock_guard lock(mutex);
    auto& worker = (*workers)[languages];
    if (!worker) {
        worker = std::make_shared<TesseractTextRecognizer::Worker>(languages);
        std::weak_ptr<TesseractTextRecognizer::Worker> weak = worker;
        // Load the languages ahead of the first photo.
        worker->queue.async([weak] {
            if (auto w = weak.lock()) w->engine.ready();
        });
    }
    return worker;
}

// The expected lines that `text` does not hold yet.
std::vector<std::string> missingLines(const Text& text, const TesseractTextRecognizer::Options& options) {
    std::vector<std::string> missing;
    for (const auto& line : options.expectedLines) {
        if (!hasLine(text, line)) missing.push_back(line);
    }
    return missing;
}

bool missingExpected(const Text& text, const TesseractTextRecognizer::Options& options) {
    return !missingLines(text, options).empty();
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
Text readLabelColumn(Engine& engine, const cv::Mat& ink, const TesseractTextRecognizer::Options& options,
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
    // its narrowed and sharpened copy.
    const auto noteReading = [&](std::size_t i, const Engine::LineReading& reading) {
        for (auto& line : CardLayout::splitLabelPhrase(reading.text)) note(i, std::move(line));
        if (auto label = CardLayout::labelAmongAlternatives(reading.words, missingLines(seen, options)))
            note(i, std::move(*label));
    };
    for (std::size_t i : order) {
        if (complete()) break;
        const auto labels = missingLines(seen, options);
        if (std::any_of(labels.begin(), labels.end(),
                        [&](const std::string& label) { return CardLayout::shapedLike(readings[i], label); })) {
            noteReading(i, engine.readLineWithAlternatives(crops[i]));
            if (complete()) break;
        }
        noteReading(i, engine.readLineWithAlternatives(blurredLetters(crops[i])));
    }
    return columnOf(std::move(rows));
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
// the smear undone, the likeliest streak first.
Text readDeblurred(Engine& engine, const cv::Mat& card, const TesseractTextRecognizer::Options& options) {
    constexpr std::size_t STREAKS = 3, PHRASES_FROM_EACH_END = 2;
    cv::Mat gray;
    cv::cvtColor(card, gray, cv::COLOR_BGR2GRAY);
    const cv::Mat fields = gray.colRange(0, static_cast<int>(gray.cols * CardLayout::portraitArea().x));
    Text text;
    for (const auto& streak : MotionBlur::estimate(fields, STREAKS)) {
        addNewLines(text, readLabelColumn(engine, deblurredInk(card, streak), options, PHRASES_FROM_EACH_END));
        if (!missingExpected(text, options)) break;
    }
    return text;
}

TesseractTextRecognizer::Outcome recognize(TesseractTextRecognizer::Worker& worker,
                                           const TesseractTextRecognizer::Options& options,
                                           const VisionImage& image) {
    TesseractTextRecognizer::Outcome outcome;
    if (!image.image.hasBitmap()) {
        outcome.error = "The image has no bitmap to recognise.";
        return outcome;
    }
    if (!worker.engine.ready()) {
        outcome.error =
            "Text recognition is unavailable: the languages " + options.languages + " cannot be loaded.";
        return outcome;
    }
    // Tesseract would spread each line over a team of OpenMP threads that spin while they wait: a
    // dozen short lines gain nothing from it, and several recognitions at once (several processes
    // of a host) fight over the cores. Parallel regions started from this thread run it alone.
    omp_set_max_active_levels(0);
    try {
        const cv::Mat picture = ImageMat::uprightBgr(image);
        std::optional<CardRectifier::Quad> quad;
        if (options.rectifyCard) quad = CardRectifier::findCard(image);
        Text text;
        if (quad) {
            outcome.cardFound = true;
            const cv::Mat card = CardRectifier::rectify(picture, *quad, options.cardWidth);
            const cv::Mat ink = CardLayout::inkContrast(card);
            text = readLabelColumn(worker.engine, ink, options);
            if (missingExpected(text, options)) {
                auto stillMissing = options;
                stillMissing.expectedLines = missingLines(text, options);
                addNewLines(text, readDeblurred(worker.engine, card, stillMissing));
            }
            if (missingExpected(text, options)) {
                // The column was not where the card's rows put it (an outline found too wide, a
                // row run into its value): the whole card, as a page.
                outcome.secondPass = true;
                addNewLines(text, worker.engine.read(ink, tesseract::PSM_AUTO, options.wideGap));
            }
        } else if (options.rectifyCard) {
            // No card outline (a card filling the frame, or none at all): the whole picture as a
            // page, its dark ink apart from coloured print.
            text = worker.engine.read(CardLayout::inkContrast(picture), tesseract::PSM_AUTO, options.wideGap);
        } else {
            cv::Mat gray;
            cv::cvtColor(picture, gray, cv::COLOR_BGR2GRAY);
            text = worker.engine.read(gray, tesseract::PSM_AUTO, options.wideGap);
        }
        outcome.text = std::move(text);
    } catch (const std::exception& e) {
        outcome.error = std::string("Text recognition failed: ") + e.what();
    }
    return outcome;
}

}  // namespace

TesseractTextRecognizer::TesseractTextRecognizer() : TesseractTextRecognizer(Options{}) {}

TesseractTextRecognizer::TesseractTextRecognizer(Options options)
    : options_(std::move(options)), worker_(sharedWorker(options_.languages)) {}

TesseractTextRecognizer::~TesseractTextRecognizer() = default;

void TesseractTextRecognizer::process(const VisionImage& image, Completion completion) {
    // The pending work keeps the worker and its own copy of the settings, not the recognizer.
    worker_->queue.async([worker = worker_, options = options_, image,
                          completion = std::move(completion)]() mutable {
        auto outcome = recognize(*worker, options, image);
        dispatch::RunLoop::main().async([completion = std::move(completion), text = std::move(outcome.text),
                                         error = std::move(outcome.error)]() mutable {
            if (completion) completion(std::move(text), std::move(error));
        });
    });
}

TesseractTextRecognizer::Outcome TesseractTextRecognizer::recognizeNow(const VisionImage& image) {
    Outcome outcome;
    worker_->queue.sync([&] { outcome = recognize(*worker_, options_, image); });
    return outcome;
}

}  // namespace platform::vision
