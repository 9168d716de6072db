// The UI configuration's colour texts on any bytes: every text gives a colour whose components
// lie from 0 to 1 with the alpha that was passed; blanks and line breaks around a text change
// nothing; and the colour's own hex text reads back as the same colour.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/utils/UIColorExtension.h"

using platform::graphics::Color;
using velmora::colorWithHexString;

namespace {

bool inUnitRange(double value) { return std::isfinite(value) && value >= 0.0 && value <= 1.0; }

bool same(const Color& a, const Color& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const Color color = colorWithHexString(text, 0.5);
    if (!inUnitRange(color.red) || !inUnitRange(color.green) || !inUnitRange(color.blue)) __builtin_trap();
    if (color.alpha != 0.5) __builtin_trap();

    const std::string surrounded = " \t" + std::string(text) + "\r\n\xE3\x80\x80";  // U+3000 last
    if (!same(colorWithHexString(surrounded, 0.5), color)) __builtin_trap();

    const std::string written = velmora::hexStringFromUIColor(color);
    if (!same(colorWithHexString(written, 0.5), color)) __builtin_trap();
    return 0;
}
