/*
 * Turns a recognizer's callback into a report that a test can wait for and inspect, by driving the
 * main loop until the callback has set its flag.
 */
#include "support/vision/RecognitionReport.h"

#include "platform/dispatch/RunLoop.h"

namespace velmora::testing {

using platform::dispatch::RunLoop;

std::shared_ptr<RecognitionReport> startRecognition(platform::vision::TextRecognizer& recognizer,
                                                    const platform::vision::VisionImage& image) {
    auto report = std::make_shared<RecognitionReport>();
    // Capturing the shared pointer by value keeps the report alive for a late answer, even after
    // the test has dropped it.
    recognizer.process(image, [report](std::optional<platform::vision::Text> text, std::optional<std::string> error) {
        report->called = true;
        report->onMainQueue = RunLoop::main().isCurrent();
        report->text = std::move(text);
        report->error = std::move(error);
    });
    return report;
}

bool waitFor(const std::shared_ptr<RecognitionReport>& report) {
    return RunLoop::main().runUntil([&] { return report->called; }, 600);
}

std::vector<std::string> linesOf(const platform::vision::Text& text) {
    std::vector<std::string> lines;
    for (const auto& block : text.blocks) {
        for (const auto& line : block.lines) lines.push_back(line.text);
    }
    return lines;
}

}  // namespace velmora::testing
