#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/vision/Text.h"
#include "platform/vision/VisionImage.h"

namespace platform::vision {

// An on-device text recognizer. `process` returns at once; the completion runs later on the main
// queue (never inside the call) with either the recognised text or an error text.
class TextRecognizer {
public:
    using Completion = std::function<void(std::optional<Text> text, std::optional<std::string> error)>;

    virtual ~TextRecognizer() = default;
    virtual void process(const VisionImage& image, Completion completion) = 0;
};

}  // namespace platform::vision
