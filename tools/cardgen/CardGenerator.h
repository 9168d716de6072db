#pragma once

#include <cstdint>
#include <memory>
#include <opencv2/core.hpp>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace velmora::cardgen {

// Kinds of photo the generator makes. Clean to Realistic show a proper card on the plain ground of the
// first fixtures; Printed to Real show one as real photos do (background print, blue tint, hands,
// glare, motion, cheap JPEG, portraits of every skin tone on red or blue) and print their cards as
// genuine ones are (bold labels, wide OCR-face NIK digits, wrapped addresses, dated or lifelong
// validity); Scan to Worn are the photos on which genuine cards have been hard to read. NoFace, NoLabels,
// NotACard, LookAlike, NoPortrait and Scene show what the card screen must refuse (NoFace and
// NoPortrait only at the levels that need a face).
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
    Printed,     // guilloche, map and watermark print under the text, blue tint, label and colon joined
    HandHeld,    // held in a hand: 60 to 80 % of the frame's width, turned, fingers over the border
    Glare,       // a light's reflection on the laminate
    Soft900,     // a 900 x 1200 frame blurred by about 1.5 pixels
    Real,        // a mix drawn at random of all the above, as a set of real photos would be
    LookAlike,   // another card of the same make-up whose labels are not the e-KTP's
    NoPortrait,  // a real-looking e-KTP whose photo area is empty
    Scene,       // no card: papers, a printed portrait, a receipt, as real photos go
    Scan,        // a crisp flat scan: upright, 83 to 92 % of the frame wide on grey, often in a white margin
    BlueCast,    // a slightly soft phone photo with a blue cast, valid "SEUMUR HIDUP"
    HeldUp,      // held up in front of its owner's face, fingers over its top edge
    Worn,        // held in a hand, the "Hingga" of its validity label partly worn away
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
    // The portrait's skin tone ("light", "medium", "brown", "deep") and ground ("red", "blue"); empty
    // when the photo shows no portrait.
    std::string skinTone, portraitGround;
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

    // `facesDir` holds the face photos; `fontsDir` the Liberation Sans fonts; `digitsFont` the OCR
    // face of the NIK digits.
    explicit CardGenerator(std::string facesDir = defaultFacesDir(),
                           std::string fontsDir = "/usr/share/fonts/truetype/liberation",
                           std::string digitsFont = "/usr/share/fonts/truetype/ocr-a/OCRA.ttf");
    ~CardGenerator();
    CardGenerator(const CardGenerator&) = delete;
    CardGenerator& operator=(const CardGenerator&) = delete;

    // False (with a reason) when a font or a face photo could not be loaded.
    bool ready(std::string* reason = nullptr) const;

    CardPhoto generate(Variant variant, std::uint32_t seed) const;
    // The card alone, flat, at 20 pixels a millimetre (1712 x 1080), BGR.
    cv::Mat renderCard(Variant variant, std::uint32_t seed) const;
    // The portrait's skin tone and ground on that card, as CardPhoto names them.
    std::pair<std::string, std::string> portraitOf(Variant variant, std::uint32_t seed) const;

    static std::string defaultFacesDir();
    static std::string nameOf(Variant variant);
    static std::optional<Variant> variantNamed(const std::string& name);
    static bool isGood(Variant variant);
    // Whether the card screen must refuse the photo at "62012" only (a card without a face).
    static bool lacksPortrait(Variant variant);
    // Whether the variant is one of the kinds drawn after real photos and genuine cards (Printed and later).
    static bool isLifelike(Variant variant);
    static const std::vector<Variant>& allVariants();
    static const std::vector<std::string>& skinTones();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace velmora::cardgen
