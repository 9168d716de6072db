#pragma once

#include <cstdint>

#include "platform/graphics/Image.h"
#include "tools/cardgen/CardGenerator.h"

namespace velmora::testing {

// Generated card photos shared by the vision tests, each made once per run.
const cardgen::CardGenerator& cardGenerator();
const cardgen::CardPhoto& cardPhoto(cardgen::Variant variant, std::uint32_t seed);
// The photo decoded by the platform's own codec, as the camera would hand it over.
const platform::graphics::Image& cardImage(cardgen::Variant variant, std::uint32_t seed);

}  // namespace velmora::testing
