/*
 * Reads pictures through OpenCV's video input, from either a V4L2 camera or a video file, and
 * supplies them to the capture thread of the base class. The source itself holds just a kind and a
 * location; `makeReader` copies both into a new reader, which owns the open capture. A reader must
 * be opened before it is read, and the kind then decides how it is sized, paced and rewound. The
 * availability check uses the same file opening and pixel limit as the reader, but keeps nothing
 * open afterwards.
 */
#include "platform/capture/VideoCaptureFrameSource.h"

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <opencv2/videoio.hpp>

#include "platform/capture/DecoderMessages.h"
#include "platform/graphics/PictureHeader.h"

namespace platform::capture {

namespace {

// The index of "/dev/videoN", or -1 for another path.
int v4l2Index(const std::string& path) {
    static const std::string prefix = "/dev/video";
    if (path.rfind(prefix, 0) != 0 || path.size() == prefix.size()) return -1;
    int index = 0;
    for (std::size_t i = prefix.size(); i < path.size(); ++i) {
        // The bound is tested before the multiplication, so the index can reach at most 100000 *
        // 10 + 9 = 1000009 and never overflows an int. "/dev/video12" gives 12, while
        // "/dev/video1a" gives -1.
        if (!std::isdigit(static_cast<unsigned char>(path[i])) || index > 100000) return -1;
        index = index * 10 + (path[i] - '0');
    }
    return index;
}

// The largest capture size a camera is asked for under the "photo" preset; drivers answer with
// the nearest size they have.
constexpr int LARGEST_WIDTH = 8192;
constexpr int LARGEST_HEIGHT = 6144;

// Video files through the FFmpeg backend, else OpenCV's own Motion-JPEG reader. Not "any
// backend": that would also probe camera libraries (gPhoto2 and others) with the file name.
bool openVideoFile(cv::VideoCapture& capture, const std::string& path) {
    routeDecoderMessagesToConsole();
    // Passing an error code selects the overload that reports failure by its result, so an
    // unreadable path gives false instead of an exception.
    std::error_code ignored;
    if (!std::filesystem::is_regular_file(path, ignored)) return false;
    return capture.open(path, cv::CAP_FFMPEG) || capture.open(path, cv::CAP_OPENCV_MJPEG);
}

// The sentence refusing an opened video whose stream states frames over the pixel limit; absent
// when they are within it. The stream's size is known once the container's headers are read, and
// opening decodes no full frame.
std::optional<std::string> frameSizeIssue(const cv::VideoCapture& capture, const std::string& path) {
    const double width = capture.get(cv::CAP_PROP_FRAME_WIDTH),
                 height = capture.get(cv::CAP_PROP_FRAME_HEIGHT);
    // The product is taken in doubles, so large sizes cannot overflow an integer. A stream that
    // states 0 x 0 passes here, which leaves its frames to the check in `read`.
    if (!(width * height > static_cast<double>(graphics::MAX_PICTURE_PIXELS))) return std::nullopt;
    return "The video " + path + " is too large (" + std::to_string(static_cast<long long>(width)) + " x " +
           std::to_string(static_cast<long long>(height)) + " pixels).";
}

class VideoCaptureReader final : public FrameReader {
public:
    VideoCaptureReader(VideoCaptureFrameSource::Kind kind, std::string location)
        : kind_(kind), location_(std::move(location)) {}

    std::optional<Error> open(const CaptureSize& size) override {
        if (!openCapture()) {
            return Error::make(Error::DEVICE_NOT_AVAILABLE,
                               "The camera source " + location_ + " could not be opened.");
        }
        if (kind_ == VideoCaptureFrameSource::Kind::camera) {
            // The size can be requested only once the device is open. The results of `set` are
            // ignored, so a camera that refuses the size still counts as opened.
            capture_.set(cv::CAP_PROP_FRAME_WIDTH, size.isLargest() ? LARGEST_WIDTH : size.width);
            capture_.set(cv::CAP_PROP_FRAME_HEIGHT, size.isLargest() ? LARGEST_HEIGHT : size.height);
            fps_ = 0;
        } else {
            if (auto issue = frameSizeIssue(capture_, location_))
                return Error::make(Error::DEVICE_NOT_AVAILABLE, std::move(*issue));
            const double natural = capture_.get(cv::CAP_PROP_FPS);
            // Rates outside 1 to 240 count as unstated: 25 is kept, while 0, 1000 or NaN gives 30.
            fps_ = natural >= 1.0 && natural <= 240.0 ? natural
                                                      : VideoCaptureFrameSource::DEFAULT_FRAMES_PER_SECOND;
        }
        return std::nullopt;
    }

    bool read(cv::Mat& picture) override {
        if (!capture_.read(picture) || picture.empty()) return false;
        // A stream may state one size and hold frames of another; such a frame is decoded by
        // now, but it goes no further and none follows it.
        if (kind_ == VideoCaptureFrameSource::Kind::videoFile &&
            picture.total() > graphics::MAX_PICTURE_PIXELS) {
            picture.release();
            oversized_ = true;
            return false;
        }
        return true;
    }

    bool rewind() override {
        // Once a frame was too large, starting over would only decode the same frame again, so the
        // file stays ended.
        if (kind_ == VideoCaptureFrameSource::Kind::camera || oversized_) return false;
        // Going back to the start means reopening the file, not seeking. The frame rate found by
        // `open` is kept, and the stated size is not checked again.
        capture_.release();
        return openCapture();
    }

    double framesPerSecond() const override { return fps_; }

private:
    bool openCapture() {
        switch (kind_) {
            case VideoCaptureFrameSource::Kind::camera: {
                const int index = v4l2Index(location_);
                // A numbered device is opened by index; any other camera path, such as a link with
                // another name, is opened by the path itself.
                if (index >= 0) return capture_.open(index, cv::CAP_V4L2);
                return capture_.open(location_, cv::CAP_V4L2);
            }
            case VideoCaptureFrameSource::Kind::videoFile:
                return openVideoFile(capture_, location_);
        }
        return false;
    }

    const VideoCaptureFrameSource::Kind kind_;
    const std::string location_;
    cv::VideoCapture capture_;
    double fps_ = 0;
    // Set by `read` and never cleared, so it holds for the rest of this reader's life.
    bool oversized_ = false;
};

}  // namespace

VideoCaptureFrameSource::VideoCaptureFrameSource(Kind kind, std::string location)
    : kind_(kind), location_(std::move(location)) {}

std::string VideoCaptureFrameSource::description() const { return location_; }

std::optional<Error> VideoCaptureFrameSource::checkAvailability() {
    std::error_code ignored;
    switch (kind_) {
        case Kind::camera:
            if (!std::filesystem::exists(location_, ignored)) {
                return Error::make(Error::DEVICE_NOT_AVAILABLE,
                                   "The camera " + location_ + " is not connected.");
            }
            // Existence was tested first, so a failure here is reported as a matter of permission.
            // The camera is not opened, so one that passes may still fail to open later.
            if (::access(location_.c_str(), R_OK | W_OK) != 0) {
                return Error::make(Error::DEVICE_NOT_AVAILABLE,
                                   "The camera " + location_ + " may not be used.");
            }
            return std::nullopt;
        case Kind::videoFile: {
            if (!std::filesystem::is_regular_file(location_, ignored)) {
                // The type only selects the wording: "/dev/null" is a character device and gets
                // the device sentence, while a path whose status cannot be read keeps "does not
                // exist".
                const auto type = std::filesystem::status(location_, ignored).type();
                std::string issue = "The video " + location_ + " does not exist.";
                if (type == std::filesystem::file_type::character ||
                    type == std::filesystem::file_type::block) {
                    issue = location_ + " is a device but not a camera (cameras are /dev/videoN).";
                } else if (type != std::filesystem::file_type::not_found &&
                           type != std::filesystem::file_type::none) {
                    issue = location_ + " is neither a video file, a picture, a folder nor a camera.";
                }
                return Error::make(Error::DEVICE_NOT_AVAILABLE, issue);
            }
            // This capture is local, so the file is closed again on every return, and a reader
            // later opens it anew.
            cv::VideoCapture probe;
            if (!openVideoFile(probe, location_)) {
                return Error::make(Error::DEVICE_NOT_AVAILABLE,
                                   "The video " + location_ + " cannot be read.");
            }
            if (auto issue = frameSizeIssue(probe, location_))
                return Error::make(Error::DEVICE_NOT_AVAILABLE, std::move(*issue));
            return std::nullopt;
        }
    }
    return std::nullopt;
}

std::unique_ptr<FrameReader> VideoCaptureFrameSource::makeReader() const {
    return std::make_unique<VideoCaptureReader>(kind_, location_);
}

}  // namespace platform::capture
