#pragma once

#include <string>
#include <vector>

namespace platform::ui {

class OutletBase;

// Keeps the list of outlets that an object declares, so that a scene's loader can check that
// every required one was connected.
class OutletOwner {
public:
    OutletOwner() = default;
    virtual ~OutletOwner() = default;
    OutletOwner(const OutletOwner&) = delete;
    OutletOwner& operator=(const OutletOwner&) = delete;

    const std::vector<const OutletBase*>& outlets() const { return outlets_; }
    // The names of the required outlets that hold nothing, in declaration order.
    std::vector<std::string> missingOutlets() const;

private:
    friend class OutletBase;
    void registerOutlet(const OutletBase* outlet) { outlets_.push_back(outlet); }
    std::vector<const OutletBase*> outlets_;
};

}  // namespace platform::ui
