#pragma once

#include <memory>
#include <optional>
#include <string>

#include "velmora/VLMRRequest.h"

namespace host {

// Reads a request file that mirrors VLMRRequest:
// {"vlmrConfig": {...}, "vlmrID": {...}, "clientConfig": {the host UI dictionary}}. Every key is
// optional; a value of the wrong type is an error. On failure `error` says what and where.
struct LoadedRequest {
    std::shared_ptr<velmora::VLMRRequest> request;
    std::string error;
};
LoadedRequest loadRequest(const std::string& path);

}  // namespace host
