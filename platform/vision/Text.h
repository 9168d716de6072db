#pragma once

#include <string>
#include <utility>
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

// One symbol of a word as a line recogniser read it, with the other symbols it weighed for the
// same place and its confidence in each (0 to 100).
struct SymbolReading {
    std::string text;
    std::vector<std::pair<std::string, float>> alternatives;
};
using WordReading = std::vector<SymbolReading>;

}  // namespace platform::vision
