#pragma once

#include <string>
#include <vector>

namespace platform::vision {

// One line as a recognizer reports it: a run of words without a wide gap, without its line break.
struct TextLine {
    std::string text;
};

struct TextBlock {
    std::vector<TextLine> lines;
};

// Recognised text: blocks in reading order, each a list of lines.
struct Text {
    std::vector<TextBlock> blocks;
};

}  // namespace platform::vision
