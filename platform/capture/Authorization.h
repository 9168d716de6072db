#pragma once

#include <functional>
#include <memory>

#include "platform/capture/CaptureTypes.h"
#include "platform/dispatch/SerialQueue.h"

namespace platform::capture {

enum class AuthorizationStatus { notDetermined, restricted, denied, authorized };

// Whether the application may use the camera. The status starts not determined; a request then
// "asks the user", whose answer a host or test sets in advance (allowed unless told otherwise),
// and the status becomes authorized or denied. Answers arrive later on the queue
// `answerQueue()`, never on the caller's thread before `requestAccess` returns.
class Authorization {
public:
    static AuthorizationStatus status(MediaType mediaType);
    static void requestAccess(MediaType mediaType, std::function<void(bool granted)> handler);

    // --- hosts and tests
    static void setStatus(MediaType mediaType, AuthorizationStatus status);
    // What the user answers to the next requests while the status is not determined.
    static void setPromptAnswer(bool granted);
    // How many times the user has been asked.
    static int promptCount();
    // The queue answers arrive on; `answerQueue()->sync([] {})` waits for those already given.
    static std::shared_ptr<dispatch::SerialQueue> answerQueue();
    // Not determined, answers allowed, no prompt counted.
    static void reset();
};

}  // namespace platform::capture
