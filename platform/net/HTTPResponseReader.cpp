/*
 * Feeds header lines into an HTTPHeaderFields and collects body chunks, each under its own byte
 * limit. The first limit to be passed sets error_, after which both read methods refuse
 * everything. lastName_ carries state from one header line to the next, so that a folded line
 * finds its field.
 */
#include "platform/net/HTTPResponseReader.h"

namespace platform::net {
namespace {

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() &&
           (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

std::string inKibibytes(std::size_t bytes) {
    if (bytes % 1024 == 0) return std::to_string(bytes / 1024) + " KiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

HTTPResponseReader::HTTPResponseReader(std::size_t maximumHeaderBytes, std::size_t maximumBodyBytes)
    : maximumHeaderBytes_(maximumHeaderBytes), maximumBodyBytes_(maximumBodyBytes) {}

bool HTTPResponseReader::readHeaderLine(std::string_view line) {
    if (error_) return false;
    // The subtraction cannot wrap, since headerBytes_ never exceeds the maximum: with a maximum of
    // 100 and 90 taken, 10 more bytes fit and 11 do not.
    if (line.size() > maximumHeaderBytes_ - headerBytes_) {
        error_ = URLError(URLError::Code::badServerResponse,
                          "The server's answer has header fields larger than " +
                              inKibibytes(maximumHeaderBytes_) + ".");
        return false;
    }
    headerBytes_ += line.size();

    if (line.rfind("HTTP/", 0) == 0) {
        fields_ = HTTPHeaderFields();
        lastName_.clear();
        return true;
    }
    if (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        auto continuation = trim(line);
        if (!lastName_.empty() && !continuation.empty()) fields_.continueValue(continuation, lastName_);
        return true;
    }
    auto colon = line.find(':');
    // The blank line that ends a head also lands here and is ignored.
    if (colon == std::string_view::npos) return true;
    auto name = line.substr(0, colon);
    if (fields_.addValue(trim(line.substr(colon + 1)), name)) {
        lastName_.assign(name);
    } else {
        // Clearing the name keeps folded lines after a refused field from being joined to an
        // earlier one.
        lastName_.clear();
    }
    return true;
}

bool HTTPResponseReader::readBody(std::string_view chunk) {
    if (error_) return false;
    if (chunk.size() > maximumBodyBytes_ - body_.size()) {
        error_ = URLError(URLError::Code::dataLengthExceedsMaximum);
        return false;
    }
    body_.insert(body_.end(), chunk.begin(), chunk.end());
    return true;
}

}  // namespace platform::net
