#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "velmora/ConfigManager.h"

namespace platform::ui {
class ViewController;
}

namespace velmora {

// An object found on a picture: its bounding box in normalised coordinates of the picture (0..1 on
// both axes, origin at the bottom left, y growing upwards).
struct DetectedObjectObservation {
    platform::graphics::Rect boundingBox;
};

// Shows the screens' one-button error and warning alerts, in the host's colours when a UI
// configuration is stored. Keeps nothing between alerts: every alert reads the store anew.
class TarnLoading {
public:
    TarnLoading();

    std::shared_ptr<ConfigManager> configManager;

    // An alert with the title and message as given and one "ok" button that only closes it,
    // presented animated from `vc`. Main queue only; nothing waits for the alert to be closed.
    void showAlertMessage(const std::shared_ptr<platform::ui::ViewController>& vc,
                          const std::string& titleStr, const std::string& messageStr);

    // A copy of `image` at one pixel a point, opaque, with every observation's box outlined in black
    // (2 points wide, rounded corners) and filled in translucent green. The boxes are placed one point
    // to the right of where they were found. An image that cannot be drawn into a bitmap (no pixels,
    // an empty or oversized point size) is handed back as it is.
    platform::graphics::Image visualization(const platform::graphics::Image& image,
                                            const std::vector<DetectedObjectObservation>& observations) const;
};

}  // namespace velmora
