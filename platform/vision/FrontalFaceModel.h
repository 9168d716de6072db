#pragma once

#include <dlib/image_processing/frontal_face_detector.h>

namespace platform::vision {

// dlib's frontal face detector, read from the plain copy embedded at build time: a few
// milliseconds, where dlib's own compressed copy takes most of a second to decode. Falls back on
// dlib's copy should the embedded one not read.
dlib::frontal_face_detector makeFrontalFaceDetector();

}  // namespace platform::vision
