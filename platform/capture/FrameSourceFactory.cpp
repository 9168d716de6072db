#include "platform/capture/FrameSourceFactory.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "platform/capture/FolderStillPhotoSource.h"
#include "platform/capture/ImageFolderFrameSource.h"
#include "platform/capture/ImageSequenceFrameSource.h"
#include "platform/capture/VideoCaptureFrameSource.h"

namespace platform::capture {

namespace {
bool allDigits(const std::string& text) {
    return !text.empty() && text.size() < 6 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// A path that names something (a file, a link, even a broken one) is that thing, whatever its
// name holds: "card 100%.jpg" is a picture. Only a path that names nothing may be a pattern.
bool isSequencePattern(const std::string& spec) {
    if (spec.find('%') == std::string::npos) return false;
    std::error_code ignored;
    return !std::filesystem::exists(std::filesystem::symlink_status(spec, ignored));
}
}  // namespace

std::shared_ptr<FrameSource> makeFrameSource(const std::string& spec) {
    using Kind = VideoCaptureFrameSource::Kind;
    if (spec.empty()) return nullptr;
    if (spec.rfind("v4l2:", 0) == 0) {
        const std::string device = spec.substr(5);
        if (device.empty()) return nullptr;
        return std::make_shared<VideoCaptureFrameSource>(Kind::camera,
                                                         allDigits(device) ? "/dev/video" + device : device);
    }
    if (spec.rfind("/dev/video", 0) == 0)
        return std::make_shared<VideoCaptureFrameSource>(Kind::camera, spec);
    if (allDigits(spec)) return std::make_shared<VideoCaptureFrameSource>(Kind::camera, "/dev/video" + spec);
    std::error_code ignored;
    if (std::filesystem::is_directory(spec, ignored)) return std::make_shared<ImageFolderFrameSource>(spec);
    if (isSequencePattern(spec)) return std::make_shared<ImageSequenceFrameSource>(spec);
    if (ImageFolderFrameSource::isPictureFile(spec)) return std::make_shared<ImageFolderFrameSource>(spec);
    return std::make_shared<VideoCaptureFrameSource>(Kind::videoFile, spec);
}

std::shared_ptr<StillPhotoSource> makeStillPhotoSource(const std::string& spec) {
    std::error_code ignored;
    if (spec.empty() || spec.rfind("/dev/video", 0) == 0) return nullptr;
    if (std::filesystem::is_directory(spec, ignored) ||
        (!isSequencePattern(spec) && ImageFolderFrameSource::isPictureFile(spec))) {
        return std::make_shared<FolderStillPhotoSource>(spec);
    }
    return nullptr;
}

}  // namespace platform::capture
