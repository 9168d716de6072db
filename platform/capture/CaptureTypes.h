#pragma once

namespace platform::capture {

enum class MediaType { video, audio };

enum class DeviceType { builtInWideAngleCamera };

enum class DevicePosition { unspecified, back, front };

enum class TorchMode { off, on, automatic };

enum class FlashMode { off, on, automatic };

// How a connection's pictures are meant to be held. The stand-in sources deliver upright
// portrait frames already, so the value is kept for those who read it and turns nothing.
enum class VideoOrientation { portrait, portraitUpsideDown, landscapeRight, landscapeLeft };

// How a preview fits the camera picture into its bounds.
enum class VideoGravity { resize, resizeAspect, resizeAspectFill };

// The capture size a session asks of its camera, landscape as camera sensors are; zero for the
// largest the source offers.
struct CaptureSize {
    int width = 0;
    int height = 0;
    bool isLargest() const { return width <= 0 || height <= 0; }
    bool operator==(const CaptureSize&) const = default;
};

}  // namespace platform::capture
