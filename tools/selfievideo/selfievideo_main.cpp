// selfievideo: writes a generated selfie clip, as a front camera would see it.
//
//   selfievideo KIND OUT.mp4|OUT.avi PORTRAIT.png [PORTRAIT.png]
//
// KIND: one, dark, two, none or leaving (see SelfieVideo.h). Four seconds at ten frames a second,
// 360 x 480 portrait frames.

#include <iostream>

#include "tools/selfievideo/SelfieVideo.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: selfievideo one|dark|two|none|leaving OUT.mp4|OUT.avi [PORTRAIT.png ...]\n";
        return 2;
    }
    const auto kind = selfievideo::kindNamed(argv[1]);
    if (!kind) {
        std::cerr << "selfievideo: unknown kind \"" << argv[1] << "\"\n";
        return 2;
    }
    const std::vector<std::string> portraits(argv + 3, argv + argc);
    const selfievideo::Clip clip;
    const auto frames = selfievideo::frames(*kind, portraits, clip);
    if (frames.empty()) {
        std::cerr << "selfievideo: the portraits cannot be read or are too few for \"" << argv[1] << "\"\n";
        return 1;
    }
    if (!selfievideo::write(frames, argv[2], clip.framesPerSecond)) {
        std::cerr << "selfievideo: cannot write " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
