// The camera sources' checks of the files they are pointed at, on any name and any bytes. The
// input's first line is a file name, the rest the file's bytes. A sequence pattern names files
// without a "%" left in them; a file that exists is never taken for a pattern, whatever its name;
// a picture is decoded only when its checks pass, within the pixel limit; the first file of a
// sequence gets the answer that file gets on its own.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/capture/FrameSourceFactory.h"
#include "platform/capture/ImageSequence.h"
#include "platform/capture/ImageSequenceFrameSource.h"
#include "platform/capture/PictureFile.h"
#include "platform/graphics/PictureHeader.h"

namespace capture = platform::capture;

namespace {

// A folder of the process's own, removed with what it holds when the process ends.
const std::string& scratch() {
    static const std::string dir = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "velmora-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        return pattern;
    }();
    static const bool removed = [] {
        return std::atexit([] {
                   std::error_code ignored;
                   std::filesystem::remove_all(dir, ignored);
               }) == 0;
    }();
    (void)removed;
    return dir;
}

void write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A name that stands for one entry of the scratch folder.
bool isPlainName(const std::string& name) {
    return !name.empty() && name.size() < 200 && name != "." && name != ".." &&
           name.find_first_of(std::string("/\0", 2)) == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = input.find('\n');
    const std::string name = input.substr(0, end);
    const std::string bytes = end == std::string::npos ? std::string() : input.substr(end + 1);

    if (const auto sequence = capture::ImageSequence::parse(name)) {
        for (long long number : {0LL, 7LL, 123456789LL}) {
            if (sequence->fileName(number).find('%') != std::string::npos) __builtin_trap();
        }
    }

    const std::string picture = scratch() + "/picture.png";
    write(picture, bytes);
    const auto issue = capture::PictureFile::check(picture);
    const auto file = capture::PictureFile::read(picture);
    if (issue && (!file.picture.empty() || file.issue != *issue)) __builtin_trap();
    if (!file.picture.empty()) {
        if (file.picture.total() > platform::graphics::MAX_PICTURE_PIXELS) __builtin_trap();
        if (!file.issue.empty()) __builtin_trap();
    } else if (file.issue.empty()) {
        __builtin_trap();
    }

    const std::string frame = scratch() + "/frame_0.png";
    write(frame, bytes);
    const auto first = capture::ImageSequenceFrameSource(scratch() + "/frame_%d.png").checkAvailability();
    if (first.has_value() != issue.has_value()) __builtin_trap();
    const std::string named = "The picture " + picture;
    if (first && first->localizedDescription != "The picture " + frame + issue->substr(named.size()))
        __builtin_trap();

    if (isPlainName(name)) {
        const std::string path = scratch() + "/" + name;
        if (path != picture) {
            write(path, bytes);
            if (std::dynamic_pointer_cast<capture::ImageSequenceFrameSource>(capture::makeFrameSource(path)))
                __builtin_trap();
            ::unlink(path.c_str());
        }
    }
    return 0;
}
