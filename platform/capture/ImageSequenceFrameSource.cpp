#include "platform/capture/ImageSequenceFrameSource.h"

#include "platform/capture/ImageSequence.h"
#include "platform/capture/PictureFile.h"

namespace platform::capture {

namespace {

std::optional<Error> unusable(const std::string& pattern, const std::optional<ImageSequence>& sequence) {
    if (!sequence) {
        return Error::make(
            Error::DEVICE_NOT_AVAILABLE,
            pattern + " is neither a file nor an image sequence pattern (one %d, as in img_%03d.png).");
    }
    if (!sequence->first())
        return Error::make(Error::DEVICE_NOT_AVAILABLE, "There are no pictures at " + pattern + ".");
    return std::nullopt;
}

class SequenceReader final : public FrameReader {
public:
    explicit SequenceReader(const std::string& pattern)
        : pattern_(pattern), sequence_(ImageSequence::parse(pattern)) {}

    std::optional<Error> open(const CaptureSize&) override {
        if (auto error = unusable(pattern_, sequence_)) return error;
        first_ = next_ = *sequence_->first();
        return std::nullopt;
    }

    // The next picture that can be used, up to the end of the sequence.
    bool read(cv::Mat& picture) override {
        while (sequence_->exists(next_)) {
            picture = PictureFile::read(sequence_->fileName(next_++)).picture;
            if (!picture.empty()) return true;
        }
        return false;
    }

    bool rewind() override {
        next_ = first_;
        return true;
    }
    double framesPerSecond() const override { return ImageSequenceFrameSource::FRAMES_PER_SECOND; }

private:
    const std::string pattern_;
    const std::optional<ImageSequence> sequence_;
    long long first_ = 0;
    long long next_ = 0;
};

}  // namespace

ImageSequenceFrameSource::ImageSequenceFrameSource(std::string pattern) : pattern_(std::move(pattern)) {}

std::optional<Error> ImageSequenceFrameSource::checkAvailability() {
    const auto sequence = ImageSequence::parse(pattern_);
    if (auto error = unusable(pattern_, sequence)) return error;
    if (auto issue = PictureFile::check(sequence->fileName(*sequence->first())))
        return Error::make(Error::DEVICE_NOT_AVAILABLE, std::move(*issue));
    return std::nullopt;
}

std::unique_ptr<FrameReader> ImageSequenceFrameSource::makeReader() const {
    return std::make_unique<SequenceReader>(pattern_);
}

}  // namespace platform::capture
