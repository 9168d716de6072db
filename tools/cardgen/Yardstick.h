#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velmora::cardgen {

// What the card judgement's speed is measured against and with.

// Processor seconds of one plain `tesseract FILE - -l ind` command-line run, the yardstick of
// the card judgement's speed in the recognizer's own language, with Tesseract kept to one thread;
// negative when it cannot be run.
double plainTesseractSeconds(const std::string& file);

// Processor seconds this process has used so far.
double processorSeconds();

// A realistic good card (tilted, slightly blurred, JPEG) for a seed, made once per process and
// also kept as a file for the plain command-line run; the files go when the process ends.
struct CardFile {
    std::string file;
    std::vector<std::uint8_t> jpeg;
};
const CardFile& realisticCardFile(std::uint32_t seed);

}  // namespace velmora::cardgen
