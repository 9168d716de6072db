#pragma once

#include <string>

namespace platform::net {

// Why a data task ended without an answer.
class URLError {
public:
    enum class Code {
        unknown,
        cancelled,
        badURL,
        unsupportedURL,
        badRequest,
        timedOut,
        cannotFindHost,
        cannotConnectToHost,
        networkConnectionLost,
        badServerResponse,
        tooManyRedirects,
        secureConnectionFailed,
        serverCertificateUntrusted,
        dataLengthExceedsMaximum,
        cannotDecodeContentData,
    };

    explicit URLError(Code code);
    URLError(Code code, std::string localizedDescription);

    Code code() const { return code_; }
    // A short text for a person; it never holds the request's or the answer's content.
    const std::string& localizedDescription() const { return localizedDescription_; }

    static std::string defaultDescription(Code code);

private:
    Code code_;
    std::string localizedDescription_;
};

}  // namespace platform::net
