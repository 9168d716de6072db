#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/vision/TesseractEngine.h"
#include "platform/vision/TextRecognizer.h"

namespace velmora::card {

// The card screen's text recognizer, on the platform's Tesseract engine. Recognition runs on the
// engine's worker thread, shared with every recognizer of the same languages for the life of the
// process; the report comes back on the main queue.
//
// Tesseract alone reads a photo of a card poorly: the light-blue security print and tint drown the
// small label text, and a page reading runs labels and their ": value" together. So a recognition
// goes through a small pipeline: the card's quadrilateral is found and rectified, `cardWidth`
// pixels wide; its dark ink is set apart from the coloured print (CardLayout::inkContrast); the
// label column's phrases are found from the ink's layout and each is read as a single line. Only
// when an expected line is still missing are the phrases read again, sharpened, keeping the
// recogniser's close alternatives for their symbols (a missing label is reported when a phrase
// spells it with one close alternative or, in a long label, one slipped letter a word, or with a
// worn word's remaining letters: CardLayout::labelAmongAlternatives); then the rows where the
// card's layout puts the missing labels, each read as a line whatever the phrases found
// (CardLayout::rowsOfLabel); then the whole card as a page, from the ink picture and at last in
// plain grey, so that the reading never does worse than a page reading of the rectified card.
// A picture without a card outline is read as a page. Every line is split where a form's label
// meets its colon, as on-device recognizers report a label apart from its value.
//
// Nearly all of the time goes to Tesseract's line recogniser, whose cost follows the amount of text
// read: a dozen short label phrases cost a fraction of the thirty lines of a whole card.
// With two languages ("eng+ind") Tesseract reads again with the second language every phrase in
// which one word falls short of its certainty threshold; one language reads every label the card's
// rules need, so it is the default.
//
// Tesseract itself may spread one recognition over several OpenMP threads; a host that wants it on
// one core sets OMP_THREAD_LIMIT=1 in the process's environment before start-up (the OpenMP runtime
// reads it when it loads, and Tesseract's parallel loops fix their own thread counts).
class CardTextReader : public platform::vision::TextRecognizer {
public:
    struct Options {
        // Tesseract's language names, joined by "+"; the first one reads every line.
        std::string languages = "ind";
        // Look for a card and read it rectified; otherwise read the whole picture as it stands.
        bool rectifyCard = true;
        // Width of the rectified card, in pixels: its field text comes out about 26 pixels high,
        // enough to find the label column's phrases apart.
        int cardWidth = 1080;
        // The lines the caller needs: the label column is read until they are all in, and their
        // absence calls for the further readings. None: the whole column is read, once.
        std::vector<std::string> expectedLines = {"NIK", "Berlaku Hingga"};
        // A gap between two words wider than this many line heights ends a line.
        double wideGap = 1.0;
    };

    CardTextReader();
    explicit CardTextReader(Options options);
    ~CardTextReader() override;

    void process(const platform::vision::VisionImage& image, Completion completion) override;

    // The same work done on the calling thread, for tools that measure it. Not to be used on the
    // main queue of a screen.
    struct Outcome {
        std::optional<platform::vision::Text> text;
        std::optional<std::string> error;
        bool cardFound = false;
        bool secondPass = false;
    };
    Outcome recognizeNow(const platform::vision::VisionImage& image);

    const Options& options() const { return options_; }

private:
    Options options_;
    std::shared_ptr<platform::vision::TesseractEngine::Worker> worker_;
};

}  // namespace velmora::card
