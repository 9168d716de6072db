#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/capture/CaptureTypes.h"
#include "platform/capture/Connection.h"
#include "platform/capture/LatestFrame.h"
#include "platform/capture/Session.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Layer.h"

namespace platform::capture {

// A layer that shows what a session's camera sees. It holds its session, keeps the camera's
// latest frame (stored from the capture thread, readable anywhere) and, on the main queue,
// can put that frame into its contents for the view tree to show, fitted by its video gravity.
class PreviewLayer : public ui::Layer {
public:
    // A layer on `session`; without one it shows nothing until a session is set.
    static std::shared_ptr<PreviewLayer> make(std::shared_ptr<Session> session = nullptr);
    PreviewLayer() = default;
    ~PreviewLayer() override;

    std::shared_ptr<Session> session() const { return session_; }
    void setSession(std::shared_ptr<Session> session);

    // resizeAspect until set.
    VideoGravity videoGravity() const { return gravity_; }
    void setVideoGravity(VideoGravity gravity) { gravity_ = gravity; }

    // The video connection while the session has a camera input; null otherwise.
    std::shared_ptr<Connection> connection() const;

    // --- the camera's picture
    SampleBuffer latestSample() const { return store_->sample(); }
    PixelBufferRef latestFrame() const { return store_->sample().imageBuffer(); }
    // Counts the frames that reached the layer.
    std::uint64_t frameSerial() const { return store_->serial(); }
    // Puts the latest frame into the contents when a new one came since the last call; true
    // when it did. Main queue.
    bool refreshContents();
    // Where a picture of `pictureSize` lies in the bounds under the video gravity (aspect fill
    // overflows the bounds, which clip it).
    graphics::Rect pictureRect(const graphics::Size& pictureSize) const;

private:
    std::shared_ptr<Session> session_;
    VideoGravity gravity_ = VideoGravity::resizeAspect;
    const std::shared_ptr<LatestFrame> store_ = std::make_shared<LatestFrame>();
    const std::shared_ptr<Connection> connection_ = std::make_shared<Connection>(MediaType::video);
    std::uint64_t shownSerial_ = 0;
};

}  // namespace platform::capture
