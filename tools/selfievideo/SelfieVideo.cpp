/*
 * Draws synthetic clips frame by frame and encodes them. The room is painted once; each frame
 * starts as a copy of it, gets the cut-out portraits its kind calls for, and then noise and, for
 * the dark kind, dimming. Positions and noise depend only on the frame's index, so equal input
 * gives equal frames. The frames stay in memory until they are handed to the writer, and an empty
 * list stands for failure in both steps.
 */
#include "tools/selfievideo/SelfieVideo.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/videoio.hpp>

namespace selfievideo {

namespace {

// A plain room: a warm wall lit from above, a door frame on the left, a shelf line behind.
cv::Mat room(int width, int height) {
    cv::Mat wall(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y) {
        // Brightness falls from 1.0 in the top row to just over 0.75 in the bottom one. The
        // colours are in BGR order, so the largest value, 206, is red.
        const double light = 1.0 - 0.25 * y / height;
        wall.row(y).setTo(cv::Scalar(168 * light, 188 * light, 206 * light));
    }
    // Both rectangles run past the bottom edge, where OpenCV clips them, so the door has a 6 pixel
    // frame at the top and sides but none below.
    cv::rectangle(wall, cv::Rect(width / 12, height / 6, width / 5, height), cv::Scalar(120, 138, 150), -1);
    cv::rectangle(wall, cv::Rect(width / 12 + 6, height / 6 + 6, width / 5 - 12, height), cv::Scalar(150, 170, 186),
                  -1);
    cv::line(wall, {0, height / 3}, {width, height / 3}, cv::Scalar(110, 120, 128), 3);
    return wall;
}

// `portrait` (BGRA) scaled to `width` pixels and laid over `frame` with its top left at `at`.
void place(cv::Mat& frame, const cv::Mat& portrait, int width, cv::Point at) {
    const double factor = double(width) / portrait.cols;
    cv::Mat scaled;
    cv::resize(portrait, scaled, {width, static_cast<int>(std::lround(portrait.rows * factor))}, 0, 0,
               factor < 1 ? cv::INTER_AREA : cv::INTER_LINEAR);
    // `at` may be negative or beyond the frame. Only the overlap is drawn, and without one the
    // rectangle is empty and the loop does not run.
    const cv::Rect target = cv::Rect(at, scaled.size()) & cv::Rect(0, 0, frame.cols, frame.rows);
    for (int y = target.y; y < target.y + target.height; ++y) {
        auto* out = frame.ptr<cv::Vec3b>(y);
        // Subtracting `at` maps back into the portrait: with at.y = -10, frame row 0 reads
        // portrait row 10.
        const auto* in = scaled.ptr<cv::Vec4b>(y - at.y);
        for (int x = target.x; x < target.x + target.width; ++x) {
            const cv::Vec4b& p = in[x - at.x];
            const double a = p[3] / 255.0;
            for (int c = 0; c < 3; ++c) out[x][c] = cv::saturate_cast<uchar>(a * p[c] + (1 - a) * out[x][c]);
        }
    }
}

}  // namespace

std::optional<Kind> kindNamed(const std::string& name) {
    // Searching through nameOf keeps both directions in agreement; a new kind must be added to
    // this list as well as to the switch.
    for (Kind kind : {Kind::one, Kind::dark, Kind::two, Kind::none, Kind::leaving}) {
        if (nameOf(kind) == name) return kind;
    }
    return std::nullopt;
}

std::string nameOf(Kind kind) {
    switch (kind) {
        case Kind::one: return "one";
        case Kind::dark: return "dark";
        case Kind::two: return "two";
        case Kind::none: return "none";
        case Kind::leaving: return "leaving";
    }
    return "";
}

std::vector<cv::Mat> frames(Kind kind, const std::vector<std::string>& portraits, const Clip& clip) {
    std::vector<cv::Mat> people;
    for (const auto& path : portraits) {
        cv::Mat p = cv::imread(path, cv::IMREAD_UNCHANGED);
        // place reads four bytes per pixel, so a portrait without alpha is refused. Every path is
        // loaded, so one bad file empties the result even for a kind that shows nobody.
        if (p.empty() || p.channels() != 4) return {};
        people.push_back(p);
    }
    const std::size_t needed = kind == Kind::none ? 0 : kind == Kind::two ? 2 : 1;
    if (people.size() < needed) return {};

    const int W = clip.width, H = clip.height;
    const cv::Mat wall = room(W, H);
    std::vector<cv::Mat> out;
    // 2 s at 30 frames per second gives 60 frames; a length of zero still gives one.
    const int count = std::max(1, static_cast<int>(std::lround(clip.seconds * clip.framesPerSecond)));
    for (int i = 0; i < count; ++i) {
        const double t = i / clip.framesPerSecond;
        // A plain assignment would share the pixels, and each frame's people would be left on the
        // wall.
        cv::Mat frame = wall.clone();
        // The sway is 2 % of the width to either side, with a period of about 3 s.
        const int sway = static_cast<int>(std::lround(0.02 * W * std::sin(t * 2.1)));
        switch (kind) {
            // The vertical offset sets the portrait's lower edge on the frame's: a 300 x 400
            // portrait in a 480 x 800 frame becomes 640 high and starts at row 160.
            case Kind::one:
            case Kind::dark:
                // The cut-outs' faces are about 0.4 of their width: the face fills about 0.4 of the
                // frame's width, as at arm's length from a phone.
                place(frame, people[0], W, {sway, H - W * people[0].rows / people[0].cols});
                break;
            case Kind::two: {
                // At a width of 480 each person is 360 wide, spanning -80 to 280 and 200 to 560
                // before sway. The second is drawn over the first where they overlap, and they
                // sway in opposite directions.
                const int w = W * 3 / 4;
                place(frame, people[0], w, {-W / 6 + sway, H / 4});
                place(frame, people[1], w, {W * 5 / 12 - sway, H / 4});
                break;
            }
            case Kind::leaving: {
                // In view for 1.5 s, then out to the right within half a second.
                const double out = std::clamp((t - 1.5) / 0.5, 0.0, 1.0);
                // At 1.75 s `out` is 0.5 and the portrait has moved half a frame width; from 2 s
                // on only the room is left.
                if (out < 1) place(frame, people[0], W, {sway + static_cast<int>(out * W), 0});
                break;
            }
            case Kind::none:
                break;
        }
        // Sensor noise, the same for every run.
        cv::Mat speckle(frame.size(), CV_16SC3);
        // Seeding by index gives each frame its own noise yet repeats it on every run. It also
        // resets OpenCV's generator for the calling thread.
        cv::theRNG().state = 11 + i;
        cv::randn(speckle, 0, 3);
        cv::Mat lit;
        // Signed 16-bit values hold negative noise and sums above 255; the conversion back to 8
        // bits clamps them.
        frame.convertTo(lit, CV_16SC3);
        lit += speckle;
        // The scale is applied after the noise, so the dark kind dims both: 200 becomes 54.
        lit.convertTo(frame, CV_8UC3, kind == Kind::dark ? 0.27 : 1.0);
        out.push_back(frame);
    }
    return out;
}

bool write(const std::vector<cv::Mat>& frames, const std::string& path, double framesPerSecond) {
    if (frames.empty()) return false;
    // The match is case-sensitive; any other ending gets Motion JPEG.
    const bool mp4 = path.size() > 4 && path.compare(path.size() - 4, 4, ".mp4") == 0;
    const std::vector<int> codecs = mp4 ? std::vector<int>{cv::VideoWriter::fourcc('a', 'v', 'c', '1'),
                                                           cv::VideoWriter::fourcc('m', 'p', '4', 'v')}
                                        : std::vector<int>{cv::VideoWriter::fourcc('M', 'J', 'P', 'G')};
    // The first codec that opens is used, so mp4v serves where FFmpeg has no encoder for avc1.
    for (int codec : codecs) {
        cv::VideoWriter writer(path, cv::CAP_FFMPEG, codec, framesPerSecond, frames.front().size());
        if (!writer.isOpened()) continue;
        for (const auto& f : frames) writer << f;
        // Leaving the scope destroys the writer, which finishes the file.
        return true;
    }
    return false;
}

}  // namespace selfievideo
