#include "platform/vision/TesseractTextRecognizer.h"

#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <opencv2/imgproc.hpp>
#include <string_view>

#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/SerialQueue.h"
#include "platform/vision/CardRectifier.h"
#include "platform/vision/ImageMat.h"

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
                    text.blocks.back().lines.push_back({line});
                    line.clear();
                }
                if (!line.empty()) line += ' ';
                line += words[i].text;
            }
            text.blocks.back().lines.push_back({line});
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

private:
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

// Unsharp masking: the picture plus `amount` times its difference from a blurred copy.
cv::Mat sharpened(const cv::Mat& gray, double sigma, double amount) {
    cv::Mat blurred, out;
    cv::GaussianBlur(gray, blurred, {0, 0}, sigma);
    cv::addWeighted(gray, 1 + amount, blurred, -amount, 0, out);
    return out;
}

// Stretches grey levels so that the darkest and lightest percent span the whole range.
cv::Mat stretched(const cv::Mat& gray) {
    int histogram[256] = {};
    for (int y = 0; y < gray.rows; ++y) {
        const uchar* row = gray.ptr<uchar>(y);
        for (int x = 0; x < gray.cols; ++x) ++histogram[row[x]];
    }
    const double total = double(gray.total());
    int lo = 0, hi = 255;
    for (double seen = 0; lo < 255 && (seen += histogram[lo]) < 0.01 * total;) ++lo;
    for (double seen = 0; hi > 0 && (seen += histogram[hi]) < 0.01 * total;) --hi;
    cv::Mat out;
    if (hi - lo < 16) return gray;
    gray.convertTo(out, CV_8U, 255.0 / (hi - lo), -lo * 255.0 / (hi - lo));
    return out;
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
    try {
        cv::Mat picture = ImageMat::uprightBgr(image);
        cv::Mat gray;
        std::optional<CardRectifier::Quad> quad;
        if (options.rectifyCard) quad = CardRectifier::findCard(picture);
        if (quad) {
            cv::cvtColor(CardRectifier::rectify(picture, *quad, options.cardWidth), gray, cv::COLOR_BGR2GRAY);
            gray = stretched(gray);
            outcome.cardFound = true;
        } else {
            cv::cvtColor(picture, gray, cv::COLOR_BGR2GRAY);
        }
        Text text = worker.engine.read(gray, tesseract::PSM_AUTO, options.wideGap);
        const bool missing = std::any_of(options.expectedLines.begin(), options.expectedLines.end(),
                                         [&](const std::string& line) { return !hasLine(text, line); });
        if (missing) {
            outcome.secondPass = true;
            // Blur and compression soften thin letters (an l read as t or i); a sharpened copy
            // brings them back. Sharpening every photo instead costs more than these few second
            // readings and blurs the colons after the labels into other signs.
            Text extra = worker.engine.read(sharpened(gray, 2.0, 1.0), tesseract::PSM_AUTO, options.wideGap);
            // Only what the first reading did not already report.
            for (auto& block : extra.blocks) {
                std::erase_if(block.lines, [&](const TextLine& line) { return hasLine(text, line.text); });
                if (!block.lines.empty()) text.blocks.push_back(std::move(block));
            }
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
