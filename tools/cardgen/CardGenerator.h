#pragma once

#include <cstdint>
#include <memory>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <vector>

namespace velmora::cardgen {

// Kinds of photo the generator makes. The first seven show a proper card (good photos); the last
// three show what the card screen must refuse.
enum class Variant {
    Clean,       // card flat and straight, sharp, well lit
    Tilted,      // turned by 3 to 6 degrees
    Slanted,     // seen at a slant (perspective)
    Blurred,     // out of focus
    LowQuality,  // JPEG quality 30
    Dark,        // under-exposed
    Small,       // card about half the frame's width
    Realistic,   // a mix drawn at random: tilt up to 6 degrees, slight blur, JPEG 35 to 90...
    NoFace,      // the photo area holds no face
    NoLabels,    // field values without their labels
    NotACard,    // a desk with other things on it
};

struct CardPhoto {
    Variant variant = Variant::Clean;
    std::uint32_t seed = 0;
    std::string name;                // e.g. "tilted-7"
    std::vector<std::uint8_t> jpeg;  // the photo as the camera would hand it over
    cv::Size size;                   // of the frame, in pixels
    bool showsCard = false, showsFace = false, showsLabels = false;
    std::vector<cv::Point2f> cardCorners;  // in the frame: top left, top right, bottom right, bottom left
    cv::Rect portraitArea;                 // the card's photo area in the frame (bounding box)
};

// Makes e-KTP-like photos: a portrait camera frame with the card lying on a desk, the card laid out
// as the real one (header, NIK, label, colon and value columns, photo area with a real face, red and
// blue print on a light blue ground). The same variant and seed always give the same photo.
class CardGenerator {
public:
    static constexpr int FRAME_WIDTH = 1200;
    static constexpr int FRAME_HEIGHT = 1600;
    // The card as rendered flat, and its photo area on it.
    static constexpr int CARD_WIDTH = 1712;
    static constexpr int CARD_HEIGHT = 1080;
    static cv::Rect portraitOnCard() { return {1270, 226, 400, 520}; }

    // `facesDir` holds the face photos; `fontsDir` the Liberation Sans fonts.
    explicit CardGenerator(std::string facesDir = defaultFacesDir(),
                           std::string fontsDir = "/usr/share/fonts/truetype/liberation");
    ~CardGenerator();
    CardGenerator(const CardGenerator&) = delete;
    CardGenerator& operator=(const CardGenerator&) = delete;

    // False (with a reason) when a font or a face photo could not be loaded.
    bool ready(std::string* reason = nullptr) const;

    CardPhoto generate(Variant variant, std::uint32_t seed) const;
    // The card alone, flat, at 20 pixels a millimetre (1712 x 1080), BGR.
    cv::Mat renderCard(Variant variant, std::uint32_t seed) const;

    static std::string defaultFacesDir();
    static std::string nameOf(Variant variant);
    static std::optional<Variant> variantNamed(const std::string& name);
    static bool isGood(Variant variant);
    static const std::vector<Variant>& allVariants();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace velmora::cardgen
