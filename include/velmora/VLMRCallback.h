#pragma once

#include "velmora/VLMRResponse.h"

namespace velmora {

// Names the three callback roles of the host interface. None of its operations calls the callback
// it is given: the host passes its callbacks to `VLMR::start` directly.
class VLMRCallback {
public:
    void onCompleted(const VLMRResponseCallback& complete);
    void onInterrupted(const VLMRResponseCallback& interupt);
    void onCancel(const VLMRResponseCallback& cancel);
};

}  // namespace velmora
