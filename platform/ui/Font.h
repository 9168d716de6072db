#pragma once

#include <string>

namespace platform::ui {

// A font as the controls record it; nothing is rendered.
struct Font {
    std::string name = "System";
    double pointSize = 17;
    bool bold = false;

    static Font systemFont(double size) { return {"System", size, false}; }
    static Font boldSystemFont(double size) { return {"System", size, true}; }
    bool operator==(const Font&) const = default;
};

}  // namespace platform::ui
