#include "platform/ui/NamedImage.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "platform/foundation/FileSystem.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/Device.h"

namespace platform::ui {

std::optional<graphics::Image> imageNamed(const std::string& name, const foundation::Bundle& bundle) {
    if (name.empty()) return std::nullopt;
    std::string stem = name, extension;
    if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) {
        std::string ext = name.substr(dot);
        std::string lower = ext;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        if (lower == ".png" || lower == ".jpg" || lower == ".jpeg") {
            stem = name.substr(0, dot);
            extension = ext;
        }
    }
    const std::vector<std::string> extensions =
        extension.empty() ? std::vector<std::string>{".png", ".jpg", ".jpeg"} : std::vector<std::string>{extension};
    // Rounded, then held to 1..3: 2.6 gives 3, 4 gives 3 and 0 gives 1, so the loop below runs at
    // least once.
    const int screenScale = std::clamp(static_cast<int>(std::lround(Device::current().screenScale())), 1, 3);
    for (const auto& ext : extensions) {
        for (int scale = screenScale; scale >= 1; --scale) {
            const std::string file = scale == 1 ? stem + ext : stem + "@" + std::to_string(scale) + "x" + ext;
            auto path = bundle.pathForResource(file);
            if (!path) continue;
            auto bytes = foundation::readFile(*path);
            if (!bytes) continue;
            auto image = graphics::decodeImage(*bytes);
            if (!image) continue;
            return image->withScale(scale);
        }
    }
    return std::nullopt;
}

}  // namespace platform::ui
