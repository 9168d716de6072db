#pragma once

#include <memory>

#include "velmora/ClientConfig.h"
#include "velmora/VLMRConfig.h"
#include "velmora/VLMRID.h"

namespace velmora {

// What the host hands to `VLMR::start`. Its three parts are made with it and shared, not copied:
// the entry object reads them when its work runs on the main queue.
class VLMRRequest {
public:
    std::shared_ptr<VLMRConfig> vlmrConfig = std::make_shared<VLMRConfig>();
    std::shared_ptr<ClientConfig> clientConfig = std::make_shared<ClientConfig>();
    std::shared_ptr<VLMRID> vlmrID = std::make_shared<VLMRID>();
};

}  // namespace velmora
