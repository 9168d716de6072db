#pragma once

#include <optional>
#include <string>

#include "platform/capture/CaptureTypes.h"

namespace platform::capture {

// The names of the session presets. A preset names the capture size asked of the camera; the
// frames then become portrait (see FrameShaper), so "640x480" gives 360 x 480 frames.
struct SessionPreset {
    inline static const std::string photo = "photo";
    inline static const std::string high = "high";
    inline static const std::string medium = "medium";
    inline static const std::string low = "low";
    inline static const std::string preset352x288 = "352x288";
    inline static const std::string preset640x480 = "640x480";
    inline static const std::string preset1280x720 = "1280x720";
    inline static const std::string preset1920x1080 = "1920x1080";
    inline static const std::string preset3840x2160 = "3840x2160";

    // The capture size of a known preset ("photo": the largest); absent for an unknown name.
    static std::optional<CaptureSize> captureSize(const std::string& preset) {
        if (preset == photo) return CaptureSize{};
        if (preset == high || preset == preset1920x1080) return CaptureSize{1920, 1080};
        if (preset == medium) return CaptureSize{480, 360};
        if (preset == low) return CaptureSize{192, 144};
        if (preset == preset352x288) return CaptureSize{352, 288};
        if (preset == preset640x480) return CaptureSize{640, 480};
        if (preset == preset1280x720) return CaptureSize{1280, 720};
        if (preset == preset3840x2160) return CaptureSize{3840, 2160};
        return std::nullopt;
    }
};

}  // namespace platform::capture
