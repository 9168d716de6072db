# Turns a binary file into a C++ source holding its bytes: cmake -DINPUT=… -DOUTPUT=… -P embed.cmake
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
math(EXPR size "${digits} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n" bytes "${bytes}")
file(WRITE "${OUTPUT}.tmp"
"// Generated at build time from dlib's frontal face detector; do not edit.\n"
"#include <cstddef>\n"
"namespace platform::vision::model {\n"
"extern const unsigned char FRONTAL_FACE_DETECTOR[] = {\n${bytes}};\n"
"extern const std::size_t FRONTAL_FACE_DETECTOR_SIZE = ${size};\n"
"}  // namespace platform::vision::model\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
