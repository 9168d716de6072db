#pragma once

#include <memory>

#include "platform/ui/OutletOwner.h"

namespace platform::ui {

// One named outlet of an OutletOwner (a view controller). Declared as a member, it registers
// itself with its owner, so it can be neither copied nor moved.
class OutletBase {
public:
    OutletBase(OutletOwner* owner, const char* name, bool required) : name_(name), required_(required) {
        owner->registerOutlet(this);
    }
    virtual ~OutletBase() = default;
    OutletBase(const OutletBase&) = delete;
    OutletBase& operator=(const OutletBase&) = delete;

    const char* name() const { return name_; }
    bool isRequired() const { return required_; }
    virtual bool isConnected() const = 0;

private:
    const char* name_;
    bool required_;
};

// A weak reference to an object of the scene (a view or a bar button item) that the view tree
// or a navigation item owns. `outlet->member()` reaches the object; the scene's loader makes sure
// that a required outlet is connected before anyone sees the controller.
//
//     ui::Outlet<ui::Button> btnStart{this, "btnStart"};
template <class T>
class Outlet : public OutletBase {
public:
    Outlet(OutletOwner* owner, const char* name, bool required = true) : OutletBase(owner, name, required) {}

    void connect(const std::shared_ptr<T>& object) { ref_ = object; }
    std::shared_ptr<T> get() const { return ref_.lock(); }
    std::shared_ptr<T> operator->() const { return ref_.lock(); }
    T& operator*() const { return *ref_.lock(); }
    explicit operator bool() const { return !ref_.expired(); }
    bool isConnected() const override { return !ref_.expired(); }

private:
    std::weak_ptr<T> ref_;
};

}  // namespace platform::ui
