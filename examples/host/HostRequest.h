#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "velmora/VLMRRequest.h"

namespace host {

// A request file mirrors VLMRRequest:
// {"vlmrConfig": {...}, "vlmrID": {...}, "clientConfig": {the host UI dictionary}}. Every key is
// optional; a value of the wrong type is an error. On failure `error` says what and where, and
// quotes nothing of the request (it holds personal data).
struct LoadedRequest {
    std::shared_ptr<velmora::VLMRRequest> request;
    std::string error;
};

// Larger request files are refused unread: a request is a few kilobytes, or a few megabytes with
// a face image in it.
inline constexpr std::size_t MAX_REQUEST_BYTES = 64u << 20;

LoadedRequest loadRequest(const std::string& path);
// The same for a request's text; `name` starts each error.
LoadedRequest parseRequest(const std::string& text, const std::string& name);

}  // namespace host
