// The HTTP client's reader of an answer on any bytes, cut as a transfer cuts them: the lines of
// the heads up to the first empty line after a status line, then the body in chunks. It never
// takes more than its bounds, says why when it stops, and its header fields stay well formed and
// found under every spelling of their names.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "platform/net/HTTPResponseReader.h"

using platform::net::HTTPHeaderFields;
using platform::net::HTTPResponseReader;
using platform::net::URLError;

namespace {

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    return out;
}

std::string uppered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first two bytes choose the bounds and the body's chunk size, so that small inputs reach
    // them too; the rest is the answer.
    if (size < 2) return 0;
    const std::size_t headerBound = 64 + std::size_t{data[0]} * 16;
    const std::size_t bodyBound = std::size_t{data[1]} * 4;
    const std::size_t chunk = 1 + data[1] % 7;
    std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);

    HTTPResponseReader reader(headerBound, bodyBound);
    std::size_t taken = 0;
    bool stopped = false;
    bool headEnded = false;
    while (!input.empty() && !headEnded) {
        const std::size_t end = input.find('\n');
        const std::string_view line = input.substr(0, end == std::string_view::npos ? input.size() : end + 1);
        input.remove_prefix(line.size());
        if (!reader.readHeaderLine(line)) {
            stopped = true;
            break;
        }
        taken += line.size();
        headEnded = (line == "\r\n" || line == "\n") && input.rfind("HTTP/", 0) != 0;
    }
    if (taken > headerBound) __builtin_trap();
    if (stopped && (!reader.error() || reader.error()->code() != URLError::Code::badServerResponse))
        __builtin_trap();

    const HTTPHeaderFields& fields = reader.headerFields();
    std::set<std::string> names;
    for (const auto& [name, value] : fields.fields()) {
        if (!HTTPHeaderFields::isValidName(name) || !HTTPHeaderFields::isValidValue(value)) __builtin_trap();
        if (!names.insert(lowered(name)).second) __builtin_trap();
        if (fields.value(lowered(name)) != value || fields.value(uppered(name)) != value) __builtin_trap();
    }

    std::size_t fed = 0;
    while (!stopped && !input.empty()) {
        const std::string_view piece = input.substr(0, chunk);
        input.remove_prefix(piece.size());
        if (!reader.readBody(piece)) {
            stopped = true;
            if (!reader.error() || reader.error()->code() != URLError::Code::dataLengthExceedsMaximum)
                __builtin_trap();
            break;
        }
        fed += piece.size();
    }
    if (reader.body().size() > bodyBound) __builtin_trap();
    if (!stopped && reader.body().size() != fed) __builtin_trap();
    if (reader.error() && reader.readBody("x")) __builtin_trap();
    return 0;
}
