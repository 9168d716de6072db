#pragma once

#include <memory>
#include <string>

#include "platform/vision/TesseractEngine.h"
#include "platform/vision/TextRecognizer.h"

namespace platform::vision {

// The text recognizer on Tesseract: the picture, in grey, read as a page or as a single line.
// Recognition runs on a worker thread that owns one engine, initialised once and reused by every
// recognizer with the same languages for the life of the process; the report comes back on the
// main queue.
//
// Tesseract itself may spread one recognition over several OpenMP threads; a host that wants it on
// one core sets OMP_THREAD_LIMIT=1 in the process's environment before start-up (the OpenMP runtime
// reads it when it loads, and Tesseract's parallel loops fix their own thread counts).
class TesseractTextRecognizer : public TextRecognizer {
public:
    enum class Segmentation { page, line };
    struct Options {
        // Tesseract's language names, joined by "+"; the first one reads every line.
        std::string languages = "ind";
        Segmentation segmentation = Segmentation::page;
        // On a page, a gap between two words wider than this many line heights ends a line.
        double wideGap = 1.0;
    };

    TesseractTextRecognizer();
    explicit TesseractTextRecognizer(Options options);
    ~TesseractTextRecognizer() override;

    void process(const VisionImage& image, Completion completion) override;

    const Options& options() const { return options_; }

private:
    Options options_;
    std::shared_ptr<TesseractEngine::Worker> worker_;
};

}  // namespace platform::vision
