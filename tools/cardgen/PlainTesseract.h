#pragma once

#include <string>

namespace velmora::cardgen {

// Processor seconds of one plain `tesseract FILE - -l eng+ind` command-line run, the yardstick of
// the card judgement's speed, with Tesseract kept to one thread; negative when it cannot be run.
double plainTesseractSeconds(const std::string& file);

}  // namespace velmora::cardgen
