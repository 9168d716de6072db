#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Bundle.h"
#include "platform/graphics/Image.h"

namespace platform::ui {

// The image of that name in the bundle's resources, PNG or JPEG, as the platform finds it: for
// "name.png" (or "name", tried with ".png", ".jpg" and ".jpeg") the variant for the screen's
// scale "name@3x.png" comes first, then "@2x", then the plain file; the image's scale is the
// variant's. Absent when no file of that name exists or none decodes.
std::optional<graphics::Image> imageNamed(const std::string& name,
                                          const foundation::Bundle& bundle = foundation::Bundle::main());

}  // namespace platform::ui
