#include "platform/vision/TesseractTextRecognizer.h"

#include <opencv2/imgproc.hpp>

#include "platform/dispatch/RunLoop.h"
#include "platform/vision/ImageMat.h"

namespace platform::vision {

namespace {

struct Outcome {
    std::optional<Text> text;
    std::optional<std::string> error;
};

Outcome recognize(TesseractEngine& engine, const TesseractTextRecognizer::Options& options,
                  const VisionImage& image) {
    Outcome outcome;
    if (!image.image.hasBitmap()) {
        outcome.error = "The image has no bitmap to recognise.";
        return outcome;
    }
    if (!engine.ready()) {
        outcome.error = "Text recognition is unavailable: the languages " + options.languages + " cannot be loaded.";
        return outcome;
    }
    try {
        cv::Mat gray;
        cv::cvtColor(ImageMat::uprightBgr(image), gray, cv::COLOR_BGR2GRAY);
        if (options.segmentation == TesseractTextRecognizer::Segmentation::page) {
            outcome.text = engine.readPage(gray, options.wideGap);
        } else {
            Text text;
            if (auto line = engine.readLine(gray); !line.empty()) text.blocks.push_back({{{std::move(line)}}});
            outcome.text = std::move(text);
        }
    } catch (const std::exception& e) {
        outcome.error = std::string("Text recognition failed: ") + e.what();
    }
    return outcome;
}

}  // namespace

TesseractTextRecognizer::TesseractTextRecognizer() : TesseractTextRecognizer(Options{}) {}

TesseractTextRecognizer::TesseractTextRecognizer(Options options)
    : options_(std::move(options)), worker_(TesseractEngine::shared(options_.languages)) {}

TesseractTextRecognizer::~TesseractTextRecognizer() = default;

void TesseractTextRecognizer::process(const VisionImage& image, Completion completion) {
    // The pending work keeps the worker and its own copy of the settings, not the recognizer.
    worker_->queue.async([worker = worker_, options = options_, image, completion = std::move(completion)]() mutable {
        auto outcome = recognize(worker->engine, options, image);
        dispatch::RunLoop::main().async([completion = std::move(completion), text = std::move(outcome.text),
                                         error = std::move(outcome.error)]() mutable {
            if (completion) completion(std::move(text), std::move(error));
        });
    });
}

}  // namespace platform::vision
