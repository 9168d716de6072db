/*
 * Carries the two ends of one transition, and its identifier if it has one, from `performSegue` to
 * the source's `prepare`, with read access only once it is built.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace platform::ui {

class ViewController;

// The segue handed to the source's `prepare` before the destination is shown.
class StoryboardSegue {
public:
    StoryboardSegue(std::optional<std::string> identifier, std::shared_ptr<ViewController> source,
                    std::shared_ptr<ViewController> destination)
        : identifier_(std::move(identifier)), source_(std::move(source)), destination_(std::move(destination)) {}

    const std::optional<std::string>& identifier() const { return identifier_; }
    const std::shared_ptr<ViewController>& source() const { return source_; }
    const std::shared_ptr<ViewController>& destination() const { return destination_; }

private:
    std::optional<std::string> identifier_;
    // Both ends are held strongly, so neither controller can go away while the segue exists.
    std::shared_ptr<ViewController> source_;
    std::shared_ptr<ViewController> destination_;
};

}  // namespace platform::ui
