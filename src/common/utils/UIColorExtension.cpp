#include "common/utils/UIColorExtension.h"

namespace velmora {

ColorComponents components(const platform::graphics::Color& color) {
    return {color.red, color.green, color.blue, color.alpha};
}

}  // namespace velmora
