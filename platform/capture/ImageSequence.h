#pragma once

#include <optional>
#include <string>

namespace platform::capture {

// The file names of an image sequence, from a pattern with one decimal number in printf's style:
// "%d", or with a width, "%3d" (blanks in front) or "%03d" (zeros in front), as in
// "frames/img_%03d.png". No other "%" may appear. The sequence starts at number 0, or at 1 when
// there is no file 0, and runs while the files that follow exist.
class ImageSequence {
public:
    // Numbers beyond this end a sequence.
    static constexpr long long LAST_NUMBER = 999'999'999;

    // Absent when `pattern` is not such a pattern.
    static std::optional<ImageSequence> parse(const std::string& pattern);

    const std::string& pattern() const { return pattern_; }
    std::string fileName(long long number) const;
    // Whether the file of `number` exists (it is not opened, so a pipe never makes this wait).
    bool exists(long long number) const;
    // The number of the first file: 0 or 1; absent when neither exists.
    std::optional<long long> first() const;

private:
    ImageSequence(std::string pattern, std::string prefix, std::string suffix, char fill, int width);

    std::string pattern_, prefix_, suffix_;
    char fill_;
    int width_;
};

}  // namespace platform::capture
