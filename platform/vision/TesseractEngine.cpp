#include "platform/vision/TesseractEngine.h"

#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string_view>

#include "platform/dispatch/RunLoop.h"
#include "platform/vision/LeptonicaMessages.h"

namespace platform::vision {

namespace {

struct Word {
    std::string text;
    int left, right, height;
};

}  // namespace

TesseractEngine::TesseractEngine(std::string languages) : languages_(std::move(languages)) {}

TesseractEngine::~TesseractEngine() {
    if (!api_) return;
    api_->End();
    api_.reset();
    // The dictionaries stay in Tesseract's process-wide cache unless it is emptied.
    tesseract::TessBaseAPI::ClearPersistentCache();
}

std::optional<std::string> TesseractEngine::cannotRead(const VisionImage& image) {
    if (!image.image.hasBitmap()) return "The image has no bitmap to recognise.";
    if (!ready()) return "Text recognition is unavailable: the languages " + languages_ + " cannot be loaded.";
    return std::nullopt;
}

bool TesseractEngine::ready() {
    // Tesseract would spread each line over a team of OpenMP threads that spin while they wait: a
    // dozen short lines gain nothing from it, and several recognitions at once (several processes
    // of a host) fight over the cores. Parallel regions started from this thread run it alone.
    omp_set_max_active_levels(0);
    if (api_) return true;
    if (failed_) return false;
    routeLeptonicaMessagesToConsole();
    auto api = std::make_unique<tesseract::TessBaseAPI>();
    api->SetVariable("debug_file", "/dev/null");
    if (api->Init(nullptr, languages_.c_str(), tesseract::OEM_LSTM_ONLY) != 0) {
        failed_ = true;
        return false;
    }
    // Printed documents carry no light-on-dark text; reading every doubtful line a second time
    // inverted would nearly double the work on patterned ground.
    api->SetVariable("tessedit_do_invert", "0");
    api_ = std::move(api);
    return true;
}

Text TesseractEngine::readPage(const cv::Mat& gray, double wideGap) {
    api_->SetPageSegMode(tesseract::PSM_AUTO);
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

std::string TesseractEngine::readLine(const cv::Mat& gray) {
    setLine(gray);
    std::unique_ptr<char[]> utf8(api_->GetUTF8Text());
    api_->Clear();
    std::string line = utf8 ? utf8.get() : "";
    while (!line.empty() && (line.back() == '\n' || line.back() == ' ')) line.pop_back();
    return line;
}

TesseractEngine::LineReading TesseractEngine::readLineWithAlternatives(const cv::Mat& gray) {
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
            int left = 0, top = 0, right = 0, bottom = 0;
            it->BoundingBox(tesseract::RIL_WORD, &left, &top, &right, &bottom);
            line.boxes.emplace_back(left, top, right - left, bottom - top);
            WordReading symbols;
            do {
                std::unique_ptr<char[]> symbol(it->GetUTF8Text(tesseract::RIL_SYMBOL));
                SymbolReading reading{symbol ? symbol.get() : "", {}};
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

// A grey picture of one line of text, standing alone, for the next recognition.
void TesseractEngine::setLine(const cv::Mat& gray) {
    api_->SetPageSegMode(tesseract::PSM_SINGLE_LINE);
    api_->SetImage(gray.data, gray.cols, gray.rows, 1, static_cast<int>(gray.step));
    api_->SetSourceResolution(300);
}

TesseractEngine::Worker::Worker(const std::string& languages) : engine(languages), queue("vision.text-recognizer") {}

void TesseractEngine::Worker::answer(std::shared_ptr<Worker> worker, std::function<Answer(TesseractEngine&)> read,
                                     TextRecognizer::Completion completion) {
    auto& queue = worker->queue;
    queue.async([worker = std::move(worker), read = std::move(read), completion = std::move(completion)]() mutable {
        auto answer = read(worker->engine);
        dispatch::RunLoop::main().async([completion = std::move(completion), answer = std::move(answer)]() mutable {
            if (completion) completion(std::move(answer.text), std::move(answer.error));
        });
    });
}

std::shared_ptr<TesseractEngine::Worker> TesseractEngine::shared(const std::string& languages) {
    // The workers are never destroyed: a recognizer may be released during the process's exit-time
    // teardown (held by a screen that a static object keeps), after Tesseract's own statics are
    // gone, and an engine ending then would crash. The process's end reclaims them.
    static std::mutex mutex;
    static auto* workers = new std::map<std::string, std::shared_ptr<Worker>>();
    std::lock_guard lock(mutex);
    auto& worker = (*workers)[languages];
    if (!worker) {
        worker = std::make_shared<Worker>(languages);
        std::weak_ptr<Worker> weak = worker;
        // Load the languages ahead of the first picture.
        worker->queue.async([weak] {
            if (auto w = weak.lock()) w->engine.ready();
        });
    }
    return worker;
}

}  // namespace platform::vision
