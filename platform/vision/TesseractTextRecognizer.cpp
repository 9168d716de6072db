/*
 * Converts a picture to upright grey and has the shared engine read it as a page or as one line.
 * `process` only queues the work; `recognize` runs later on the worker's queue. Its text or error
 * then reaches the completion on the main queue.
 */
#include "platform/vision/TesseractTextRecognizer.h"

#include <opencv2/imgproc.hpp>

#include "platform/vision/ImageMat.h"

namespace platform::vision {

namespace {

TesseractEngine::Worker::Answer recognize(TesseractEngine& engine, const TesseractTextRecognizer::Options& options,
                                          const VisionImage& image) {
    TesseractEngine::Worker::Answer outcome;
    // Besides finding an error, this initialises the engine, so it must come before either read.
    if ((outcome.error = engine.cannotRead(image))) return outcome;
    try {
        cv::Mat gray;
        cv::cvtColor(ImageMat::uprightBgr(image), gray, cv::COLOR_BGR2GRAY);
        if (options.segmentation == TesseractTextRecognizer::Segmentation::page) {
            outcome.text = engine.readPage(gray, options.wideGap);
        } else {
            Text text;
            // A line read as empty gives a text without blocks, not an error.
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

// `worker_` is made from `options_`, so `options_` must stay declared before it.
TesseractTextRecognizer::TesseractTextRecognizer(Options options)
    : options_(std::move(options)), worker_(TesseractEngine::shared(options_.languages)) {}

TesseractTextRecognizer::~TesseractTextRecognizer() = default;

void TesseractTextRecognizer::process(const VisionImage& image, Completion completion) {
    // The pending work keeps its own copy of the settings, not the recognizer.
    TesseractEngine::Worker::answer(
        worker_, [options = options_, image](TesseractEngine& engine) { return recognize(engine, options, image); },
        std::move(completion));
}

}  // namespace platform::vision
