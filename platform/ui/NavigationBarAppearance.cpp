/*
 * Holds one set of optional bar values for the whole process, which the NavigationBar constructor
 * reads. Getters copy under the mutex, so a caller never keeps a reference into a value that
 * another thread is replacing. Each call locks by itself, so several reads in a row are not one
 * snapshot.
 */
#include "platform/ui/NavigationBarAppearance.h"

#include "platform/ui/ColorRange.h"

namespace platform::ui {

NavigationBarAppearance& NavigationBarAppearance::shared() {
    static NavigationBarAppearance appearance;
    return appearance;
}

std::optional<graphics::Color> NavigationBarAppearance::tintColor() const {
    std::lock_guard lock(mutex_);
    return tint_;
}

void NavigationBarAppearance::setTintColor(std::optional<graphics::Color> color) {
    std::lock_guard lock(mutex_);
    tint_ = clamped(color);
}

std::optional<graphics::Color> NavigationBarAppearance::barTintColor() const {
    std::lock_guard lock(mutex_);
    return barTint_;
}

void NavigationBarAppearance::setBarTintColor(std::optional<graphics::Color> color) {
    std::lock_guard lock(mutex_);
    // Clamped here because the NavigationBar constructor copies this value straight into its
    // field, past its own clamping setter.
    barTint_ = clamped(color);
}

std::optional<TextAttributes> NavigationBarAppearance::titleTextAttributes() const {
    std::lock_guard lock(mutex_);
    return titleAttributes_;
}

void NavigationBarAppearance::setTitleTextAttributes(std::optional<TextAttributes> attributes) {
    std::lock_guard lock(mutex_);
    titleAttributes_ = std::move(attributes);
}

std::optional<bool> NavigationBarAppearance::isTranslucent() const {
    std::lock_guard lock(mutex_);
    return translucent_;
}

void NavigationBarAppearance::setTranslucent(std::optional<bool> translucent) {
    std::lock_guard lock(mutex_);
    translucent_ = translucent;
}

void NavigationBarAppearance::reset() {
    // One lock covers all four resets, so no getter runs between them.
    std::lock_guard lock(mutex_);
    tint_.reset();
    barTint_.reset();
    titleAttributes_.reset();
    translucent_.reset();
}

}  // namespace platform::ui
