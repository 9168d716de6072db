#pragma once

#include <array>
#include <opencv2/core.hpp>
#include <optional>

#include "platform/vision/VisionImage.h"

namespace velmora::card {

// Finds an identity card (ID-1 format, 85.6 x 54 mm) lying in a photo and straightens it.
class CardRectifier {
public:
    using Quad = std::array<cv::Point2f, 4>;  // top left, top right, bottom right, bottom left

    static constexpr double CARD_ASPECT = 85.6 / 54.0;

    // The largest card-shaped quadrilateral of an upright grey or BGR picture, or none.
    static std::optional<Quad> findCard(const cv::Mat& picture);
    // The same for a photo, in the pixels of the upright photo, looked for on a copy of at most
    // 640 pixels a side. The text recognizer and the face detector both ask it of the photo under
    // judgement, often at the same time on different threads: the outline of one bitmap is found
    // once, and whoever asks while it is being found waits for that answer.
    static std::optional<Quad> findCard(const platform::vision::VisionImage& photo);
    // The quadrilateral warped to an upright card `width` pixels wide.
    static cv::Mat rectify(const cv::Mat& picture, const Quad& corners, int width);
    // The perspective transform that `rectify` applies: picture to card.
    static cv::Mat toCard(const Quad& corners, int width);
    // Puts four corners in the order top left, top right, bottom right, bottom left, the long sides
    // horizontal.
    static Quad ordered(const std::array<cv::Point2f, 4>& corners);
};

}  // namespace velmora::card
