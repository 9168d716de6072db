#pragma once

#include <opencv2/core.hpp>
#include <string>

#include "platform/vision/Text.h"

namespace velmora::cardgen {

// What the card screen would conclude from a photo, rebuilt here only to measure the recognizers
// against the generated photos: the label entries its recognition notes, its two label-and-face
// rules, the colour band and the colour-ink test.
class CardJudge {
public:
    struct Findings {
        std::string nik, berlakuHingga, berlaku, hingga;
        bool face = false;
        bool empty() const { return nik.empty() && berlakuHingga.empty() && !face; }
    };

    // The entries noted for the recognised lines: "NIK" for a line that reads exactly NIK; the
    // validity entries for a line that reads "Berlaku Hingga" or whose words' first letters spell
    // Berlaku or whose last letters spell Hingga.
    static Findings findingsOf(const platform::vision::Text& text, bool face);
    // The rule of service level "62011" or "62012"; false for any other level.
    static bool passesRule(const std::string& serviceLevel, const Findings& findings);
    // The band cut from an upright BGR photo for the colour-ink test: the preview's width by 200
    // points, the photo scaled to that width and its rows from (scaled height - width) on.
    static cv::Mat band(const cv::Mat& photoBgr, double previewWidth = 390);
    // True when a pixel lies within a summed channel difference of 100 of one of the five inks.
    static bool isColored(const cv::Mat& bandBgr);
};

}  // namespace velmora::cardgen
