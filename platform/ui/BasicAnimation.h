#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace platform::ui {

// A value an animation runs from or to. Integers stay integers so a caller can tell 3 from 3.0.
using AnimationValue = std::variant<std::monostate, std::int64_t, double, graphics::Point, graphics::Size,
                                    graphics::Rect, graphics::Color, graphics::AffineTransform>;

// The value as a number when it is one.
std::optional<double> animationNumber(const AnimationValue& value);

enum class FillMode { Removed, Forwards, Backwards, Both };

// An animation of one property of a layer from one value to another. Nothing is drawn: a layer
// keeps the record under its key for as long as the animation runs (or for good when it is not
// removed on completion), and its end is driven by the main queue's clock.
class BasicAnimation {
public:
    // Used when the duration is zero or negative, as the platform does.
    static constexpr double DEFAULT_DURATION = 0.25;

    BasicAnimation() = default;
    explicit BasicAnimation(std::string keyPath) : keyPath_(std::move(keyPath)) {}

    const std::string& keyPath() const { return keyPath_; }
    void setKeyPath(std::string keyPath) { keyPath_ = std::move(keyPath); }

    const AnimationValue& fromValue() const { return from_; }
    void setFromValue(AnimationValue value) { from_ = std::move(value); }
    const AnimationValue& toValue() const { return to_; }
    void setToValue(AnimationValue value) { to_ = std::move(value); }

    double duration() const { return duration_; }
    void setDuration(double seconds) { duration_ = seconds; }
    // The time the animation actually runs.
    double effectiveDuration() const { return duration_ > 0 ? duration_ : DEFAULT_DURATION; }

    FillMode fillMode() const { return fillMode_; }
    void setFillMode(FillMode mode) { fillMode_ = mode; }

    bool isRemovedOnCompletion() const { return removedOnCompletion_; }
    void setRemovedOnCompletion(bool removed) { removedOnCompletion_ = removed; }

    // The platform's name of the timing curve ("linear", "easeIn", "easeOut", "easeInEaseOut",
    // "default"); absent means linear pacing.
    const std::optional<std::string>& timingFunctionName() const { return timing_; }
    void setTimingFunctionName(std::optional<std::string> name) { timing_ = std::move(name); }

    // Called on the main queue when the animation ends: true when it ran its course, false when it
    // was removed or replaced first.
    using Completion = std::function<void(bool finished)>;
    const Completion& completion() const { return completion_; }
    void setCompletion(Completion completion) { completion_ = std::move(completion); }

    // Set by the layer when the animation is added: the main queue's time of the start.
    double beginTime() const { return beginTime_; }
    void setBeginTime(double time) { beginTime_ = time; }

private:
    std::string keyPath_;
    AnimationValue from_;
    AnimationValue to_;
    double duration_ = 0;
    FillMode fillMode_ = FillMode::Removed;
    bool removedOnCompletion_ = true;
    std::optional<std::string> timing_;
    Completion completion_;
    double beginTime_ = 0;
};

}  // namespace platform::ui
