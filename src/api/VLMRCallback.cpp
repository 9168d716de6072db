/*
 * All three handlers are empty: the callback passed in is neither called nor kept.
 */
#include "velmora/VLMRCallback.h"

namespace velmora {

void VLMRCallback::onCompleted(const VLMRResponseCallback&) {}
void VLMRCallback::onInterrupted(const VLMRResponseCallback&) {}
void VLMRCallback::onCancel(const VLMRResponseCallback&) {}

}  // namespace velmora
