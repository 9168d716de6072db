#pragma once

#include <memory>
#include <string>

#include "platform/capture/FrameSource.h"
#include "platform/capture/StillPhotoSource.h"

namespace platform::capture {

// The frame source a spec names:
//   "/dev/videoN", "v4l2:<device path>" or a bare number N  a V4L2 camera
//   a folder                                                its pictures, about 30 a second
//   a picture file (png, jpg, ...)                          that picture, again and again
//   a pattern ("img_%03d.png") where no file has that name  that image sequence
//   any other path                                          a video file, played in a loop
// A file whose name holds a "%" is that file. Null for an empty spec. Whether the source can be
// opened is `checkAvailability()`'s answer.
std::shared_ptr<FrameSource> makeFrameSource(const std::string& spec);

// Still photos for a spec that names a folder or a picture file (the next picture each time);
// null otherwise, so that photos are the current frame.
std::shared_ptr<StillPhotoSource> makeStillPhotoSource(const std::string& spec);

}  // namespace platform::capture
