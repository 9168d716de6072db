/*
 * Checks the registered outlets afresh on each call, so an outlet whose object has since died
 * counts as missing.
 */
#include "platform/ui/OutletOwner.h"

#include "platform/ui/Outlet.h"

namespace platform::ui {

std::vector<std::string> OutletOwner::missingOutlets() const {
    std::vector<std::string> missing;
    for (const auto* outlet : outlets_) {
        if (outlet->isRequired() && !outlet->isConnected()) missing.emplace_back(outlet->name());
    }
    return missing;
}

}  // namespace platform::ui
