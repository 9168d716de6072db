#pragma once

#include <optional>

#include "platform/capture/Error.h"
#include "platform/capture/Photo.h"

namespace platform::capture {

class PhotoOutput;

// Receives the photos that were asked of a photo output, on the main queue.
class PhotoCaptureDelegate {
public:
    virtual ~PhotoCaptureDelegate() = default;
    // Once per capture. A failed capture comes with an error; it may still carry file data.
    virtual void didFinishProcessingPhoto(PhotoOutput& output, const Photo& photo,
                                          const std::optional<Error>& error) = 0;
};

}  // namespace platform::capture
