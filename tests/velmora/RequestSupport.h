#pragma once

#include <memory>
#include <optional>
#include <string>

#include "velmora/VLMR.h"

namespace velmora::testing {

// A request for `product` at `level` under `trxId`, nothing else filled in.
inline std::shared_ptr<VLMRRequest> requestFor(std::optional<std::string> product,
                                               std::optional<std::string> level,
                                               std::optional<std::string> trxId) {
    auto request = std::make_shared<VLMRRequest>();
    request->vlmrConfig->trxId = std::move(trxId);
    request->vlmrConfig->product = std::move(product);
    request->vlmrConfig->serviceLevel = std::move(level);
    return request;
}

}  // namespace velmora::testing
