/*
 * Pairs an error code with a text for display. The constructor that takes only a code delegates to
 * the other one with the text from defaultDescription, so a caller's own wording replaces the text
 * but leaves the code as given.
 */
#include "platform/net/URLError.h"

namespace platform::net {

URLError::URLError(Code code) : URLError(code, defaultDescription(code)) {}

URLError::URLError(Code code, std::string localizedDescription)
    : code_(code), localizedDescription_(std::move(localizedDescription)) {}

// The switch has no default label, so compilers that check enum switches can point out a code
// added without a text. The code unknown breaks out to the last return, which also serves a value
// outside the enumerators.
std::string URLError::defaultDescription(Code code) {
    switch (code) {
        case Code::cancelled:
            return "cancelled";
        case Code::badURL:
            return "bad URL";
        case Code::unsupportedURL:
            return "unsupported URL";
        case Code::badRequest:
            return "The request could not be sent as it stands.";
        case Code::timedOut:
            return "The request timed out.";
        case Code::cannotFindHost:
            return "A server with the specified hostname could not be found.";
        case Code::cannotConnectToHost:
            return "Could not connect to the server.";
        case Code::networkConnectionLost:
            return "The network connection was lost.";
        case Code::badServerResponse:
            return "The server returned a bad response.";
        case Code::tooManyRedirects:
            return "too many HTTP redirects";
        case Code::secureConnectionFailed:
            return "A TLS error has occurred and a secure connection to the server cannot be made.";
        case Code::serverCertificateUntrusted:
            return "The certificate for this server is invalid.";
        case Code::dataLengthExceedsMaximum:
            return "resource exceeds maximum size";
        case Code::cannotDecodeContentData:
            return "The server's content could not be decoded.";
        case Code::unknown:
            break;
    }
    return "An unknown error occurred.";
}

}  // namespace platform::net
