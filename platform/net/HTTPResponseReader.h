#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/FileSystem.h"
#include "platform/net/HTTPHeaderFields.h"
#include "platform/net/URLError.h"

namespace platform::net {

// Gathers an answer as the transfer hands it over: the lines of its heads, then its body. Both
// are bounded, since the server chooses their size: once a bound is passed the reader takes
// nothing more, says why in `error`, and the transfer is to be ended.
//
// Every status line starts a new head, so interim answers and redirects leave only the last
// one's fields; the bound on header bytes counts all heads of the transfer together. A line that
// starts with a space or a tab continues the field before it. A line whose name is not an HTTP
// token is dropped, together with its continuations.
class HTTPResponseReader {
public:
    HTTPResponseReader(std::size_t maximumHeaderBytes, std::size_t maximumBodyBytes);

    // One line as it arrived, its line break included. False once the heads are over the bound.
    bool readHeaderLine(std::string_view line);
    // False once the body is over the bound.
    bool readBody(std::string_view chunk);

    // The bound that was passed, if any.
    const std::optional<URLError>& error() const { return error_; }
    const HTTPHeaderFields& headerFields() const { return fields_; }
    const foundation::Bytes& body() const { return body_; }
    HTTPHeaderFields takeHeaderFields() { return std::move(fields_); }
    foundation::Bytes takeBody() { return std::move(body_); }

private:
    std::size_t maximumHeaderBytes_;
    std::size_t maximumBodyBytes_;
    std::size_t headerBytes_ = 0;
    HTTPHeaderFields fields_;
    // The field that a folded line continues; empty when there is none to continue.
    std::string lastName_;
    foundation::Bytes body_;
    std::optional<URLError> error_;
};

}  // namespace platform::net
