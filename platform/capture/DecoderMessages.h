#pragma once

namespace platform::capture {

// Sends the messages of the video decoder (FFmpeg, under OpenCV's video reader: "moov atom not
// found", "error while decoding MB ...") to the console, one console line each, instead of straight
// to standard error: a host that routes or silences the console then governs them too. The
// decoder's own level still decides which are sent. Process-wide; calling it again does nothing.
void routeDecoderMessagesToConsole();

}  // namespace platform::capture
