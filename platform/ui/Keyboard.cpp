/*
 * Models the keyboard as one shared state and a set of notifications. Showing or hiding it changes
 * the visible flag, works out the begin and end frames from the device's screen, posts the "will"
 * notification before returning and queues the "did" one on the main run loop. Choosing the first
 * responder is a separate step that posts nothing, so the text field, a friend of the class, has
 * to combine the two.
 */
#include "platform/ui/Keyboard.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Device.h"
#include "platform/ui/TextField.h"

namespace platform::ui {

using graphics::Rect;

namespace {

struct KeyboardState {
    std::weak_ptr<TextField> responder;
    // Only compared, not dereferenced. It still identifies a field that is being destroyed, when
    // the weak pointer has already expired.
    const TextField* responderIdentity = nullptr;
    bool visible = false;
    double height = Keyboard::DEFAULT_HEIGHT;
};

// The keyboard belongs to the main queue, as every control does.
KeyboardState& state() {
    static KeyboardState s;
    return s;
}

// Just below the screen: with the default 390 x 844 points and height 336 it starts at y 844,
// while the shown frame starts at y 508.
Rect hiddenFrame() {
    const auto screen = Device::current().screenBounds();
    return {0, screen.size.height, screen.size.width, state().height};
}

nlohmann::json userInfo(const Rect& begin, const Rect& end) {
    return {{Keyboard::FRAME_BEGIN_USER_INFO_KEY, Keyboard::rectValue(begin)},
            {Keyboard::FRAME_END_USER_INFO_KEY, Keyboard::rectValue(end)},
            {Keyboard::ANIMATION_DURATION_USER_INFO_KEY, Keyboard::ANIMATION_DURATION}};
}

void postLater(const char* name, nlohmann::json info) {
    // The name is captured as a bare pointer, so it must outlive the queued call, as the class's
    // string constants do.
    dispatch::RunLoop::main().async([name, info = std::move(info)] {
        foundation::NotificationCenter::defaultCenter().post(name, info);
    });
}

}  // namespace

nlohmann::json Keyboard::rectValue(const Rect& r) {
    return {{"x", r.origin.x}, {"y", r.origin.y}, {"width", r.size.width}, {"height", r.size.height}};
}

std::optional<Rect> Keyboard::rectFromValue(const nlohmann::json& value) {
    if (!value.is_object()) return std::nullopt;
    for (const char* key : {"x", "y", "width", "height"}) {
        auto it = value.find(key);
        if (it == value.end() || !it->is_number()) return std::nullopt;
    }
    return Rect{value["x"].get<double>(), value["y"].get<double>(), value["width"].get<double>(),
                value["height"].get<double>()};
}

bool Keyboard::isVisible() { return state().visible; }

Rect Keyboard::shownFrame() {
    const auto screen = Device::current().screenBounds();
    return {0, screen.size.height - state().height, screen.size.width, state().height};
}

double Keyboard::height() { return state().height; }
void Keyboard::setHeight(double points) { state().height = points; }

std::shared_ptr<TextField> Keyboard::firstResponder() { return state().responder.lock(); }

// The height returns to its default as well.
void Keyboard::reset() { state() = KeyboardState{}; }

void Keyboard::setFirstResponder(const std::shared_ptr<TextField>& field) {
    state().responder = field;
    state().responderIdentity = field.get();
}

void Keyboard::clearFirstResponder(const TextField* field) {
    // A field that has already handed over must not clear its successor.
    if (state().responderIdentity != field) return;
    state().responder.reset();
    state().responderIdentity = nullptr;
}

void Keyboard::responderGone(const TextField* field) {
    if (state().responderIdentity != field) return;
    // Nobody is told from inside a destructor; the keyboard just goes.
    clearFirstResponder(field);
    state().visible = false;
}

void Keyboard::show() {
    // Read before the flag changes. When the keyboard is already up, begin and end are the same
    // frame.
    const Rect begin = state().visible ? shownFrame() : hiddenFrame();
    const Rect end = shownFrame();
    state().visible = true;
    auto info = userInfo(begin, end);
    foundation::NotificationCenter::defaultCenter().post(WILL_SHOW_NOTIFICATION, info);
    postLater(DID_SHOW_NOTIFICATION, std::move(info));
}

void Keyboard::hide() {
    if (!state().visible) return;
    // Cleared before the post, so observers already find the keyboard hidden.
    state().visible = false;
    auto info = userInfo(shownFrame(), hiddenFrame());
    foundation::NotificationCenter::defaultCenter().post(WILL_HIDE_NOTIFICATION, info);
    postLater(DID_HIDE_NOTIFICATION, std::move(info));
}

}  // namespace platform::ui
