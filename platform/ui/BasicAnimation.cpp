/*
 * Reads an animation value as a double, widening integers; points, colours and an unset value give
 * nullopt.
 */
#include "platform/ui/BasicAnimation.h"

namespace platform::ui {

std::optional<double> animationNumber(const AnimationValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&value)) return *d;
    return std::nullopt;
}

}  // namespace platform::ui
