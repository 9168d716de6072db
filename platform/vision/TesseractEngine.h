#pragma once

#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "platform/dispatch/SerialQueue.h"
#include "platform/vision/Text.h"
#include "platform/vision/TextRecognizer.h"
#include "platform/vision/VisionImage.h"

namespace tesseract {
class TessBaseAPI;
}

namespace platform::vision {

// Tesseract's recognizer on upright grey pictures, read as a page or as a single line. An engine
// is not safe for concurrent use: each is touched only on the thread of the queue it comes with
// (`Worker`), and recognizers share one per language set (`shared`).
class TesseractEngine {
public:
    // `languages`: Tesseract's language names, joined by "+"; the first one reads every line.
    explicit TesseractEngine(std::string languages);
    ~TesseractEngine();
    TesseractEngine(const TesseractEngine&) = delete;
    TesseractEngine& operator=(const TesseractEngine&) = delete;

    const std::string& languages() const { return languages_; }

    // Initialises on first use. False when the languages cannot be loaded.
    bool ready();
    // Why `image` cannot be read here (it has no bitmap, or the languages cannot be loaded); none
    // when it can.
    std::optional<std::string> cannotRead(const VisionImage& image);

    // Reads a picture as a page, its layout found by Tesseract; a gap between two words wider than
    // `wideGap` line heights ends a line.
    Text readPage(const cv::Mat& gray, double wideGap);
    // Reads one line of text standing alone on a picture; empty when nothing is read.
    std::string readLine(const cv::Mat& gray);
    // Reads one line as above, keeping for every symbol the alternatives the line recogniser
    // weighed for it, and every word's box on the picture. Listing them costs a little on every
    // line.
    struct LineReading {
        std::string text;
        std::vector<WordReading> words;
        std::vector<cv::Rect> boxes;  // one a word
    };
    LineReading readLineWithAlternatives(const cv::Mat& gray);

    // An engine with the serial queue it runs on.
    struct Worker;
    // One worker, and so one engine, per language set for the life of the process; its languages
    // start loading on its queue when it is made.
    static std::shared_ptr<Worker> shared(const std::string& languages);

private:
    void setLine(const cv::Mat& gray);

    std::string languages_;
    std::unique_ptr<tesseract::TessBaseAPI> api_;
    bool failed_ = false;
};

struct TesseractEngine::Worker {
    explicit Worker(const std::string& languages);
    // Declared first so that it is destroyed last, after the queue has finished its tasks.
    TesseractEngine engine;  // used only on `queue`
    dispatch::SerialQueue queue;

    // What a reading gives a recognizer's caller.
    struct Answer {
        std::optional<Text> text;
        std::optional<std::string> error;
    };
    // Runs `read` on the worker's queue and hands its answer to `completion` on the main queue, as
    // a recognizer answers. The pending work keeps the worker alive, not the recognizer.
    static void answer(std::shared_ptr<Worker> worker, std::function<Answer(TesseractEngine&)> read,
                       TextRecognizer::Completion completion);
};

}  // namespace platform::vision
