#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/capture/Time.h"

namespace platform::capture {

// A still photo as the photo output delivers it.
class Photo {
public:
    Photo() = default;
    Photo(std::optional<std::vector<std::uint8_t>> fileData, const Time& timestamp, std::int64_t settingsID)
        : fileData_(std::move(fileData)), timestamp_(timestamp), settingsID_(settingsID) {}

    // The photo as a JPEG file; absent when the capture produced none.
    const std::optional<std::vector<std::uint8_t>>& fileDataRepresentation() const { return fileData_; }
    // The time stamp of the frame it was taken from; invalid when it came from elsewhere.
    const Time& timestamp() const { return timestamp_; }
    // The `uniqueID` of the settings it was taken with.
    std::int64_t settingsUniqueID() const { return settingsID_; }

private:
    std::optional<std::vector<std::uint8_t>> fileData_;
    Time timestamp_;
    std::int64_t settingsID_ = 0;
};

}  // namespace platform::capture
