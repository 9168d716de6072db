/*
 * Answers text-recognition requests with a preset text and error, whatever the picture shows.
 * `process` pairs the request's completion with copies of both, then posts them to the main run
 * loop through `answer` or stores them in `held_` for `release`. One mutex guards the report, the
 * holding flag, the held answers and the request records.
 */
#include "platform/vision/ScriptedTextRecognizer.h"

#include "platform/dispatch/RunLoop.h"

namespace platform::vision {

namespace {

void answer(TextRecognizer::Completion completion, std::optional<Text> text,
            std::optional<std::string> error) {
    dispatch::RunLoop::main().async(
        [completion = std::move(completion), text = std::move(text), error = std::move(error)]() mutable {
            // The lambda is mutable so that the captured text and error can be moved into the
            // completion; an empty completion is skipped.
            if (completion) completion(std::move(text), std::move(error));
        });
}

}  // namespace

Text ScriptedTextRecognizer::textOf(const std::vector<std::vector<std::string>>& blocks) {
    Text text;
    for (const auto& lines : blocks) {
        TextBlock block;
        // Nothing is filtered: an empty inner list becomes a block without lines.
        for (const auto& line : lines) block.lines.push_back({line});
        text.blocks.push_back(std::move(block));
    }
    return text;
}

void ScriptedTextRecognizer::setReport(std::optional<Text> text, std::optional<std::string> error) {
    std::lock_guard lock(mutex_);
    // Both halves are replaced together, so setting a text without an error clears an earlier
    // error.
    text_ = std::move(text);
    error_ = std::move(error);
}

void ScriptedTextRecognizer::setHolding(bool holding) {
    std::lock_guard lock(mutex_);
    holding_ = holding;
}

void ScriptedTextRecognizer::release() {
    std::vector<Held> held;
    {
        std::lock_guard lock(mutex_);
        // Takes the whole batch at once; a request held after this swap waits for the next
        // `release`.
        held.swap(held_);
    }
    for (auto& h : held) answer(std::move(h.completion), std::move(h.text), std::move(h.error));
}

std::size_t ScriptedTextRecognizer::heldCount() const {
    std::lock_guard lock(mutex_);
    return held_.size();
}

std::size_t ScriptedTextRecognizer::processCount() const {
    std::lock_guard lock(mutex_);
    return processCount_;
}

std::optional<VisionImage> ScriptedTextRecognizer::lastImage() const {
    std::lock_guard lock(mutex_);
    return lastImage_;
}

void ScriptedTextRecognizer::process(const VisionImage& image, Completion completion) {
    std::unique_lock lock(mutex_);
    // Counted on arrival, so held requests are included before they are answered.
    ++processCount_;
    lastImage_ = image;
    // The report is taken as it stands now; a later setReport changes later requests only.
    if (holding_) {
        held_.push_back({std::move(completion), text_, error_});
        return;
    }
    // Copied before unlocking, because another thread may replace the members as soon as the lock
    // is gone.
    auto text = text_;
    auto error = error_;
    lock.unlock();
    answer(std::move(completion), std::move(text), std::move(error));
}

}  // namespace platform::vision
