#pragma once

namespace velmora {

// Every screen keeps the device in portrait: after each layout pass it asks the platform to bring
// the interface to the device's orientation and, on a later turn of the main queue, sets the
// device's orientation to portrait. The queued step holds no screen, so it runs even when the
// screen has gone by then.
struct PortraitLock {
    // Called from a screen's `viewDidLayoutSubviews`, after the base class's.
    static void afterLayout();
};

}  // namespace velmora
