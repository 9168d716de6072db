/*
 * Builds a dlib face detector by deserialising bytes linked into the program through an in-memory
 * stream, and turns to dlib's built-in detector when that throws or yields no detectors.
 */
#include "platform/vision/FrontalFaceModel.h"

#include <dlib/serialize.h>

#include <cstddef>
#include <istream>
#include <streambuf>

namespace platform::vision {

namespace model {
extern const unsigned char FRONTAL_FACE_DETECTOR[];
extern const std::size_t FRONTAL_FACE_DETECTOR_SIZE;
}  // namespace model

namespace {

// Reads the embedded bytes in place.
class MemoryBuffer : public std::streambuf {
public:
    MemoryBuffer(const unsigned char* data, std::size_t size) {
        char* begin = const_cast<char*>(reinterpret_cast<const char*>(data));
        // All the bytes are readable at once; when they run out, the inherited underflow reports
        // end of file, so truncated data makes deserialize throw.
        setg(begin, begin, begin + size);
    }
};

}  // namespace

dlib::frontal_face_detector makeFrontalFaceDetector() {
    try {
        MemoryBuffer buffer(model::FRONTAL_FACE_DETECTOR, model::FRONTAL_FACE_DETECTOR_SIZE);
        std::istream in(&buffer);
        dlib::frontal_face_detector detector;
        dlib::deserialize(detector, in);
        if (detector.num_detectors() > 0) return detector;
    } catch (const std::exception&) {
    }
    return dlib::get_frontal_face_detector();
}

}  // namespace platform::vision
