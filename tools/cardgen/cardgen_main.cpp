// Writes generated e-KTP-like photos as JPEG files:
//   cardgen [--out DIR] [--variant NAME|all] [--seeds FIRST-LAST] [--flat]
// --flat writes the card alone, unwarped, as PNG.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <string>

#include "tools/cardgen/CardGenerator.h"

using velmora::cardgen::CardGenerator;
using velmora::cardgen::Variant;

// Returns 2 for bad arguments or an unknown variant and 1 when the generator is not ready. All
// these checks come before the output directory is created, so a rejected call leaves nothing on
// disk.
int main(int argc, char** argv) {
    std::string out = ".", variantName = "all";
    unsigned first = 1, last = 3;
    bool flat = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that lacks its value fails this test and falls through to the usage message,
        // as in `cardgen --out`.
        if (arg == "--out" && i + 1 < argc) {
            out = argv[++i];
        } else if (arg == "--variant" && i + 1 < argc) {
            variantName = argv[++i];
        } else if (arg == "--seeds" && i + 1 < argc) {
            // "5-8" fills both numbers. "5" fills only the first, and without copying it to last
            // the range would be 5 to 3, which writes nothing.
            if (std::sscanf(argv[++i], "%u-%u", &first, &last) == 1) last = first;
        } else if (arg == "--flat") {
            flat = true;
        } else {
            std::fprintf(stderr,
                         "usage: cardgen [--out DIR] [--variant NAME|all] [--seeds FIRST-LAST] [--flat]\n");
            return 2;
        }
    }
    CardGenerator generator;
    std::string reason;
    if (!generator.ready(&reason)) {
        std::fprintf(stderr, "cardgen: %s\n", reason.c_str());
        return 1;
    }
    std::vector<Variant> variants;
    if (variantName == "all") {
        variants = CardGenerator::allVariants();
    } else if (auto v = CardGenerator::variantNamed(variantName)) {
        variants.push_back(*v);
    } else {
        std::fprintf(stderr, "cardgen: unknown variant %s\n", variantName.c_str());
        return 2;
    }
    std::filesystem::create_directories(out);
    for (Variant v : variants) {
        // Both ends are included: 1-3 gives three images per variant.
        for (unsigned seed = first; seed <= last; ++seed) {
            const std::string stem = out + "/" + CardGenerator::nameOf(v) + "-" + std::to_string(seed);
            // Flat cards are written without printing a path; only photos are listed on standard
            // output.
            if (flat) {
                cv::imwrite(stem + "-card.png", generator.renderCard(v, seed));
                continue;
            }
            const auto photo = generator.generate(v, seed);
            // The temporary stream is closed by the end of the statement, before the path is
            // printed.
            std::ofstream(stem + ".jpg", std::ios::binary)
                .write(reinterpret_cast<const char*>(photo.jpeg.data()),
                       static_cast<std::streamsize>(photo.jpeg.size()));
            std::printf("%s.jpg\n", stem.c_str());
        }
    }
    return 0;
}
