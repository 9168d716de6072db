#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/vision/TextRecognizer.h"

namespace platform::vision {

// A text recognizer whose report the test sets. Like the real one it answers on the main queue,
// never inside `process`; when holding, it keeps the answers until the test releases them, so a
// test can act while recognition is pending.
class ScriptedTextRecognizer : public TextRecognizer {
public:
    // Blocks of lines, e.g. {{"Page title"}, {"first line", "second line"}}.
    static Text textOf(const std::vector<std::vector<std::string>>& blocks);

    void setReport(std::optional<Text> text, std::optional<std::string> error = std::nullopt);
    void setLines(const std::vector<std::vector<std::string>>& blocks) { setReport(textOf(blocks)); }
    void setError(const std::string& error) { setReport(std::nullopt, error); }

    void setHolding(bool holding);
    // Posts every held answer to the main queue, in the order of the requests.
    void release();
    std::size_t heldCount() const;

    std::size_t processCount() const;
    std::optional<VisionImage> lastImage() const;

    void process(const VisionImage& image, Completion completion) override;

private:
    struct Held {
        Completion completion;
        std::optional<Text> text;
        std::optional<std::string> error;
    };
    mutable std::mutex mutex_;
    std::optional<Text> text_ = Text{};
    std::optional<std::string> error_;
    bool holding_ = false;
    std::vector<Held> held_;
    std::size_t processCount_ = 0;
    std::optional<VisionImage> lastImage_;
};

}  // namespace platform::vision
