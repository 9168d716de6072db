#pragma once

#include "platform/vision/DlibFaceLandmarksDetector.h"
#include "platform/vision/FaceLandmarksDetector.h"

namespace velmora::card {

// The card screen's face detector, on the platform's dlib detector. The detector finds faces of 80
// pixels and more, and its cost grows with the area it searches, so a picture is searched in two
// ways:
// - whole, on a copy `workingWidth` pixels wide: faces of about 80 / workingWidth of the width and
//   more (a quarter of it at 320 pixels), whatever their colour;
// - where an identity card lies in the picture, its portrait area (right of its fields),
//   straightened and enlarged so that the printed portrait, a tenth of a camera frame's width or
//   less, is searched at about twice the detector's smallest face. Neither the skin's colour nor
//   the portrait's ground matters; the card's outline is what is looked for. When neither way
//   finds a face, the portrait area is searched again, enlarged, sharpened, with its contrast
//   equalised, with the smear of a moving camera undone, then with glare evened out: a soft,
//   blurred, smeared, glared or dark photo's face is found there, at a cost paid only by photos
//   still without one.
// Searching the whole frame enlarged instead finds the same portraits at many times the cost.
// Detections scoring below `minimumScore` are dropped (a badge or an emblem may come close), except
// on the card where a portrait's face sits: there the detector's own boundary is enough. A face
// found both ways is reported once, with its better score.
class CardPortraitDetector : public platform::vision::FaceLandmarksDetector {
public:
    struct Options {
        int workingWidth = 320;
        // Enlargements of the whole-picture copy by dlib's pyramid, each doubling its sides.
        int upsampling = 0;
        double minimumScore = 0.5;
        // Look closer at the portrait area of a card lying in the picture; off: only the whole
        // picture is searched.
        bool lookCloser = true;
    };

    // The detector's model starts building when the detector is made (see the platform's).
    CardPortraitDetector();
    explicit CardPortraitDetector(Options options);
    ~CardPortraitDetector() override;

    platform::vision::FaceLandmarksResult perform(const platform::vision::VisionImage& image) override;

private:
    Options options_;
    platform::vision::DlibFaceLandmarksDetector detector_;
};

}  // namespace velmora::card
