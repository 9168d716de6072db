#pragma once

namespace platform::vision {

// Sends the messages of Leptonica (the image library under Tesseract, which reports a box it clips
// or a picture it skips as an "Error in ..." line) to the console, one console line each, instead
// of straight to standard error: a host that routes or silences the console then governs them too.
// Process-wide; calling it again does nothing.
void routeLeptonicaMessagesToConsole();

}  // namespace platform::vision
