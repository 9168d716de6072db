#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/vision/Text.h"
#include "platform/vision/TextRecognizer.h"
#include "platform/vision/VisionImage.h"

namespace velmora::testing {

// What a text recognizer answered, and whether it answered on the main queue.
struct RecognitionReport {
    bool called = false;
    bool onMainQueue = false;
    std::optional<platform::vision::Text> text;
    std::optional<std::string> error;
};

// Starts a recognition; the report fills in when the recognizer answers.
std::shared_ptr<RecognitionReport> startRecognition(platform::vision::TextRecognizer& recognizer,
                                                    const platform::vision::VisionImage& image);
// Drives the main queue on its clock until the report has come; generous, for sanitizer builds.
bool waitFor(const std::shared_ptr<RecognitionReport>& report);

// The text's lines, block after block.
std::vector<std::string> linesOf(const platform::vision::Text& text);

}  // namespace velmora::testing
