#include "platform/capture/ImageSequence.h"

#include <sys/stat.h>

#include <cctype>

namespace platform::capture {

ImageSequence::ImageSequence(std::string pattern, std::string prefix, std::string suffix, char fill,
                             int width)
    : pattern_(std::move(pattern)),
      prefix_(std::move(prefix)),
      suffix_(std::move(suffix)),
      fill_(fill),
      width_(width) {}

std::optional<ImageSequence> ImageSequence::parse(const std::string& pattern) {
    const std::size_t percent = pattern.find('%');
    if (percent == std::string::npos) return std::nullopt;
    std::size_t at = percent + 1;
    auto is = [&](auto test) { return at < pattern.size() && test(static_cast<unsigned char>(pattern[at])); };
    char fill = ' ';
    if (is([](unsigned char c) { return c == '0'; })) {
        fill = '0';
        ++at;
    }
    int width = 0;
    if (is([](unsigned char c) { return std::isdigit(c) != 0; })) width = pattern[at++] - '0';
    if (!is([](unsigned char c) { return c == 'd'; })) return std::nullopt;
    ++at;
    if (pattern.find('%', at) != std::string::npos) return std::nullopt;
    return ImageSequence(pattern, pattern.substr(0, percent), pattern.substr(at), fill, width);
}

std::string ImageSequence::fileName(long long number) const {
    std::string digits = std::to_string(number);
    if (digits.size() < static_cast<std::size_t>(width_)) digits.insert(0, width_ - digits.size(), fill_);
    return prefix_ + digits + suffix_;
}

bool ImageSequence::exists(long long number) const {
    struct stat status {};
    return number >= 0 && number <= LAST_NUMBER && ::stat(fileName(number).c_str(), &status) == 0;
}

std::optional<long long> ImageSequence::first() const {
    for (long long number : {0LL, 1LL}) {
        if (exists(number)) return number;
    }
    return std::nullopt;
}

}  // namespace platform::capture
