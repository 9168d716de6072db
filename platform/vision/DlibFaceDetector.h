#pragma once

#include <memory>

#include "platform/vision/FaceDetector.h"

namespace platform::vision {

// Face detection on camera frames with dlib's HOG frontal face detector (no model file). Requests
// go to a worker thread of the detector's own and are answered in the order they were made, each
// on the main queue; `process` returns at once, so any number of frames may be in flight. The
// detector may be released while frames are in flight: they are still answered.
//
// dlib's detector finds faces from about 80 pixels up, and its cost grows with the area searched.
// The performance mode trades one for the other:
// - fast: the frame is searched at `fastWidth` pixels wide, which finds the faces from about a
//   quarter of the frame's width up (a face at arm's length from a phone's front camera is a third
//   to a half of it) at little cost. Only when that finds no face is the frame searched again for
//   the smaller faces, down to `minFaceSize` of its width (a face at a laptop's webcam is often a
//   sixth of the frame): enlarged so that such a face reaches 80 pixels (at most to twice its
//   width), and at a few scales between that and `fastWidth`. So a face smaller than a quarter of
//   the width beside a closer one is not counted; a second face from a quarter up is.
// - accurate: the frame is searched at the width that brings a face of `minFaceSize` of the width
//   to 80 pixels (at most twice the frame's own width).
// Both modes look for faces turned aside as well as for those that look ahead: a selfie taken with
// the head a little turned still shows one face, and a bystander in profile is still a second one.
// Either way, faces narrower than `minFaceSize` of the frame's width are not reported. Landmarks
// and classifications are not computed: no one reads them.
class DlibFaceDetector : public FaceDetector {
public:
    struct Tuning {
        int fastWidth = 320;
        // dlib's detection score below which a find is not counted as a face; a patterned shirt
        // or a poster corner may score just above zero.
        double minimumScore = 0.3;
    };

    explicit DlibFaceDetector(FaceDetectorOptions options = {});
    DlibFaceDetector(FaceDetectorOptions options, Tuning tuning);
    ~DlibFaceDetector() override;

    const FaceDetectorOptions& options() const override { return options_; }
    void process(const VisionImage& image, Completion completion) override;

    // The same search on the calling thread, for benchmarks and tools; never on the main queue.
    struct Result {
        std::optional<std::vector<DetectedFace>> faces;
        std::optional<std::string> error;
    };
    Result detectNow(const VisionImage& image);

    struct Worker;

private:
    const FaceDetectorOptions options_;
    const Tuning tuning_;
    std::shared_ptr<Worker> worker_;
};

}  // namespace platform::vision
