#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/vision/TextRecognizer.h"

namespace platform::vision {

// The text recognizer on Tesseract. Recognition runs on a worker thread that owns one engine,
// initialised once and reused by every recognizer with the same settings for the life of the
// process; the report comes back on the main queue.
//
// Tesseract alone reads a photo of a card on a desk poorly, so a recognition goes through a small
// pipeline: the card's quadrilateral is found and rectified, turned grey with its contrast
// stretched and scaled so that its field text is about 26 pixels high; when that first reading
// lacks one of the expected lines, a second reading of a sharpened copy adds the lines the first
// did not report. Lines are split where two words stand further apart than about one line height,
// as on-device recognizers report a form's label column apart from its value column.
//
// Nearly all of the time goes to Tesseract's line recogniser, whose cost follows the amount of text,
// not the picture's resolution. With two languages ("eng+ind") Tesseract reads again with the
// second language every phrase in which one word falls short of its certainty threshold, and on a
// card that is nearly every value, whose leading colon is always read with little certainty. That
// costs about a third of the recognition (a judgement of a card photo then takes about 0.9 times a
// plain two-language Tesseract run of the whole photo instead of 0.6) and reads the colons and
// spacing of the values more faithfully, but no label that one language misses. The labels are
// what the card's rules read, so one language is the default; pass "eng+ind" for faithful values.
//
// Tesseract itself may spread one recognition over several OpenMP threads; a host that wants it on
// one core sets OMP_THREAD_LIMIT=1 in the process's environment before start-up (the OpenMP runtime
// reads it when it loads, and Tesseract's parallel loops fix their own thread counts).
class TesseractTextRecognizer : public TextRecognizer {
public:
    struct Options {
        // Tesseract's language names, joined by "+"; the first one reads every line.
        std::string languages = "ind";
        // Look for a card and read it rectified; otherwise read the whole picture as it stands.
        bool rectifyCard = true;
        // Width of the rectified card, in pixels: its field text comes out about 26 pixels high.
        // Wider costs more in layout analysis for no label read better; narrower reads the small
        // signs (colons, thin letters of blurred photos) less well.
        int cardWidth = 1080;
        // Lines whose absence from the first reading calls for a second one; none: never.
        std::vector<std::string> expectedLines = {"NIK", "Berlaku Hingga"};
        // A gap between two words wider than this many line heights ends a line.
        double wideGap = 1.0;
    };

    TesseractTextRecognizer();
    explicit TesseractTextRecognizer(Options options);
    ~TesseractTextRecognizer() override;

    void process(const VisionImage& image, Completion completion) override;

    // The same work done on the calling thread, for tools that measure it. Not to be used on the
    // main queue of a screen.
    struct Outcome {
        std::optional<Text> text;
        std::optional<std::string> error;
        bool cardFound = false;
        bool secondPass = false;
    };
    Outcome recognizeNow(const VisionImage& image);

    const Options& options() const { return options_; }

    struct Worker;

private:
    Options options_;
    std::shared_ptr<Worker> worker_;
};

}  // namespace platform::vision
