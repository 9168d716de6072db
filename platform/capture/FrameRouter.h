#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "platform/capture/FrameSink.h"
#include "platform/capture/LatestFrame.h"
#include "platform/capture/Output.h"

namespace platform::capture {

// A session's sink: hands every frame of its camera to the session's outputs and to the latest-
// frame stores of its previews. What it routes to is swapped as a whole, so delivering a frame
// takes no lock beyond reading the current routes.
class FrameRouter final : public FrameSink {
public:
    void setOutputs(std::vector<std::shared_ptr<Output>> outputs);
    void addFrameStore(const std::shared_ptr<LatestFrame>& store);
    void removeFrameStore(const LatestFrame* store);

    void frameSourceDidOutput(const SampleBuffer& sample, bool waitUntilHandled) override;

private:
    struct Routes {
        std::vector<std::shared_ptr<Output>> outputs;
        std::vector<std::weak_ptr<LatestFrame>> stores;
    };
    std::shared_ptr<const Routes> routes() const;

    mutable std::mutex mutex_;
    std::shared_ptr<const Routes> routes_ = std::make_shared<Routes>();
};

}  // namespace platform::capture
