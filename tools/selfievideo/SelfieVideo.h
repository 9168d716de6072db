#pragma once

#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace selfievideo {

// What a front camera sees in a generated selfie clip:
// - one:     one person, well lit, swaying a little;
// - dark:    the same in a dim room (brightness score about 45);
// - two:     two people side by side;
// - none:    the empty room;
// - leaving: one person who steps out of the frame after a second and a half, then the empty room.
enum class Kind { one, dark, two, none, leaving };

std::optional<Kind> kindNamed(const std::string& name);
std::string nameOf(Kind kind);

struct Clip {
    double seconds = 4.0;
    double framesPerSecond = 10.0;
    int width = 360;  // portrait frames, as the front camera's 640 x 480 preset gives them
    int height = 480;
};

// The clip's frames, 8-bit BGR. `portraits` are RGBA head-and-shoulders cut-outs whose alpha is the
// person (tests/fixtures/faces/portrait-*.png); "two" takes the first two, the others the first.
// Empty when a portrait cannot be read.
std::vector<cv::Mat> frames(Kind kind, const std::vector<std::string>& portraits, const Clip& clip = {});

// Writes the clip as H.264 in MP4 when the path ends in ".mp4" (MPEG-4 part 2 when this machine's
// OpenCV cannot encode H.264), as Motion JPEG in AVI otherwise. False when nothing could be written.
bool write(const std::vector<cv::Mat>& frames, const std::string& path, double framesPerSecond);

}  // namespace selfievideo
