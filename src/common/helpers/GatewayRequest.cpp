/*
 * Posts a JSON body and sorts the answer into a dictionary for the caller or a warning for the
 * user. request builds and starts the task, the session's callback passes the outcome to
 * handleAnswer, and showWarning moves failures over to the main queue. A failure ends in the alert
 * alone: the completion handler is not called, so a caller must not wait for it to learn that a
 * request is over.
 */
#include "common/helpers/GatewayRequest.h"

#include <memory>
#include <utility>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/Console.h"
#include "platform/foundation/JsonText.h"
#include "platform/net/URLRequest.h"
#include "platform/net/URLSession.h"
#include "platform/ui/AlertAction.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace velmora {

namespace {

using platform::foundation::Bytes;
using platform::net::HTTPURLResponse;
using platform::net::URLError;

// Hands the alert to the main queue; it is shown by the root controller of the application's
// last window, or not at all when there is none.
void showWarning(std::string message) {
    // The callback runs off the main queue, where UI work is not allowed. The message is moved
    // into the closure because this function returns before the alert is built.
    platform::dispatch::RunLoop::main().async([message = std::move(message)] {
        // The windows are looked up when the alert is due, not when the failure happened, so a
        // window opened in between is the one used.
        const auto& windows = platform::ui::Application::shared().windows();
        if (windows.empty() || !windows.back()) return;
        const auto root = windows.back()->rootViewController();
        if (!root) return;
        auto alert = platform::ui::AlertController::make("Warning", message,
                                                         platform::ui::AlertControllerStyle::Alert);
        alert->addAction(platform::ui::AlertAction::make("ok", platform::ui::AlertActionStyle::Default,
                                                         [](platform::ui::AlertAction&) {}));
        root->present(alert, true);
    });
}

// Only status 200 counts as success; 201 or 204 also ends in "Network Error". After that the body
// must parse as a JSON container, and if it does not, the parser's own message is shown.
void handleAnswer(const std::optional<Bytes>& data, const std::optional<HTTPURLResponse>& response,
                  const GatewayRequest::CompletionHandler& completionHandler) {
    // The transport error is not examined: every failure reads the same to the user.
    if (!response || response->statusCode() != 200) {
        showWarning("Network Error");
        return;
    }
    // A missing body is treated as empty text, which leaves the verdict to the parser.
    const std::string text = data ? std::string(data->begin(), data->end()) : std::string();
    auto parsed = platform::foundation::readJsonContainer(text);
    if (!parsed.value) {
        showWarning(parsed.error);
        return;
    }
    // An array at the top level is a valid answer that carries nothing for the caller.
    if (parsed.value->is_object() && completionHandler)
        completionHandler(std::move(*parsed.value), std::nullopt);
}

}  // namespace

void GatewayRequest::request(const std::optional<platform::foundation::URL>& with,
                             const std::optional<nlohmann::json>& bodyDic,
                             CompletionHandler completionHandler) {
    if (!with) {
        platform::foundation::Console::log("GatewayRequest: no URL given, nothing sent");
        return;
    }
    platform::net::URLRequest request(*with);
    std::optional<Bytes> body;
    if (bodyDic && bodyDic->is_object()) {
        if (auto text = platform::foundation::writeJson(
                *bodyDic, platform::foundation::JsonStyle::PrettyEscapedSlashes)) {
            body = Bytes(text->begin(), text->end());
        }
    }
    request.setHTTPMethod("POST");
    // Without a usable body the POST still goes out, with the same content type.
    request.setHTTPBody(std::move(body));
    request.setValue("application/json", "Content-type");

    auto task = platform::net::URLSession::shared()->dataTask(
        std::move(request),
        [completionHandler = std::move(completionHandler)](
            std::optional<Bytes> data, std::optional<HTTPURLResponse> response, std::optional<URLError>) {
            handleAnswer(data, response, completionHandler);
        });
    // A data task is created suspended; without this call nothing is sent.
    task->resume();
}

}  // namespace velmora
