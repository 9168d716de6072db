/*
 * Ties a layer to a session through one frame store. The session is given the store, and
 * refreshContents turns the newest stored frame into the layer's image when the store's serial has
 * moved. A change of session takes the store away from the old one, clears it and then registers
 * it with the new one, so no picture of the old camera stays behind.
 */
#include "platform/capture/PreviewLayer.h"

#include <algorithm>

namespace platform::capture {

std::shared_ptr<PreviewLayer> PreviewLayer::make(std::shared_ptr<Session> session) {
    auto layer = std::make_shared<PreviewLayer>();
    layer->setSession(std::move(session));
    return layer;
}

PreviewLayer::~PreviewLayer() {
    if (session_) session_->removeFrameStore(store_.get());
}

void PreviewLayer::setSession(std::shared_ptr<Session> session) {
    if (session == session_) return;
    if (session_) session_->removeFrameStore(store_.get());
    store_->clear();
    session_ = std::move(session);
    if (session_) session_->addFrameStore(store_);
}

std::shared_ptr<Connection> PreviewLayer::connection() const {
    if (!session_ || !session_->hasInput(MediaType::video)) return nullptr;
    return connection_;
}

bool PreviewLayer::refreshContents() {
    const std::uint64_t serial = store_->serial();
    if (serial == shownSerial_) return false;
    shownSerial_ = serial;
    // The serial was read first, so a frame landing in between is shown again next time rather
    // than missed.
    const PixelBufferRef frame = latestFrame();
    if (!frame) {
        setContents(std::nullopt);
        return true;
    }
    setContents(frame->toImage());
    return true;
}

graphics::Rect PreviewLayer::pictureRect(const graphics::Size& pictureSize) const {
    const graphics::Rect& area = bounds();
    if (gravity_ == VideoGravity::resize || pictureSize.width <= 0 || pictureSize.height <= 0) return area;
    const double sx = area.width() / pictureSize.width, sy = area.height() / pictureSize.height;
    // A 360 x 480 picture in 300 x 300 bounds has ratios 0.833 and 0.625: fitting gives 225 x 300,
    // filling 300 x 400 from 50 above the top.
    const double scale = gravity_ == VideoGravity::resizeAspectFill ? std::max(sx, sy) : std::min(sx, sy);
    const double w = pictureSize.width * scale, h = pictureSize.height * scale;
    return {area.minX() + (area.width() - w) / 2, area.minY() + (area.height() - h) / 2, w, h};
}

}  // namespace platform::capture
