// Build-time tool: writes dlib's frontal face detector in dlib's plain serialised form. dlib ships
// the model compressed, and decoding it takes most of a second of processor time; the plain form
// reads in a few milliseconds, which is what a screen that opens its detector on demand needs.
#include <dlib/image_processing/frontal_face_detector.h>
#include <dlib/serialize.h>

#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: dump_face_model OUTPUT\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    dlib::serialize(dlib::get_frontal_face_detector(), out);
    out.close();
    if (!out) {
        std::cerr << "dump_face_model: cannot write " << argv[1] << "\n";
        return 1;
    }
    return 0;
}
