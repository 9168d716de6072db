/*
 * Builds an answer's head by moving the given URL and header fields into it.
 */
#include "platform/net/HTTPURLResponse.h"

namespace platform::net {

HTTPURLResponse::HTTPURLResponse(foundation::URL url, int statusCode, HTTPHeaderFields headerFields)
    : url_(std::move(url)), statusCode_(statusCode), headerFields_(std::move(headerFields)) {}

}  // namespace platform::net
