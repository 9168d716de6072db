#pragma once

#include <cstddef>
#include <opencv2/core.hpp>
#include <vector>

namespace velmora::card {

// A camera that moves while the shutter is open smears every point of the picture along a short
// straight streak. The streak's direction and length can be read back from the picture itself, and
// the smear largely undone, which makes small text legible again.
class MotionBlur {
public:
    struct Streak {
        double angle = 0;   // radians, 0 along the rows, in [0, pi)
        double length = 0;  // pixels
    };

    // The streaks that may smear a grey picture, likeliest first, at most `most`; none on a sharp
    // or evenly soft picture. Along a streak of length L every edge is repeated L pixels further
    // on with the opposite sign, so the derivative along the streak is negatively correlated with
    // itself at a shift of L.
    static std::vector<Streak> estimate(const cv::Mat& gray, std::size_t most = 3);

    // The picture (grey or BGR, 8-bit) with the streak's smear undone by Wiener deconvolution;
    // `noiseToSignal` damps the frequencies that the streak all but erased.
    static cv::Mat deconvolved(const cv::Mat& picture, const Streak& streak, double noiseToSignal = 0.01);

    // The shifts, in pixels, at which a streak's dip is looked for. Shorter streaks hide in the dip
    // that every stroke's own width makes, and blur no more than a soft lens, which the readers
    // cope with.
    static constexpr double SHORTEST = 8;
    static constexpr double LONGEST = 32;
    // A streak's valley in the correlation: at most this deep, and this far below the highest
    // correlation between half its shift and its shift.
    static constexpr double DEEPEST = -0.1;
    static constexpr double PROMINENCE = 0.25;
    // The deepest correlation lies a little beyond the streak's own length, as the picture's own
    // correlation still falls across it: streaks drawn over print measure about nine tenths of
    // the shift of their dip. Undoing a streak a little too short leaves a trace of blur; a
    // little too long, it ghosts every letter.
    static constexpr double LENGTH_PER_SHIFT = 0.9;
};

}  // namespace velmora::card
