/*
 * Runs GatewayRequest against an HTTP server on the loopback interface and checks both what is
 * sent and how each kind of answer ends. An object with status 200 goes to the completion handler,
 * an unreadable answer or another status becomes a warning on the last window, and an array or a
 * missing URL leads to neither. Answers are handled on the session's callback queue and alerts are
 * shown from the main queue, so send() waits for the first and then runs the second. Only after
 * that do the tests look at the recorded calls and the screen.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "common/helpers/GatewayRequest.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/JsonText.h"
#include "platform/net/URLSession.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "support/LoopbackHTTPServer.h"
#include "support/Sandbox.h"

namespace {

using nlohmann::json;
using platform::foundation::URL;
using platform::ui::AlertController;
using platform::ui::Application;
using platform::ui::ViewController;
using velmora::GatewayRequest;
using velmora::testing::LoopbackHTTPServer;
using velmora::testing::ScriptedResponse;

// Set once, from any thread; waited for with a condition.
class Signal {
public:
    void set() {
        {
            // The flag changes under the lock, so a waiter that has just found it unset cannot
            // miss the notification that follows.
            std::lock_guard lock(mutex_);
            set_ = true;
        }
        changed_.notify_all();
    }
    bool wait() {
        std::unique_lock lock(mutex_);
        // The predicate makes an early set() count and sends a spurious wake-up back to waiting.
        // After ten seconds without set() the result is false, so a lost answer fails the test
        // instead of hanging it.
        return changed_.wait_for(lock, std::chrono::seconds(10), [this] { return set_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool set_ = false;
};

// Rides inside the completion handler: the data task lets its handler go right after the answer
// has been handled on the session's callback queue, and that is when this signals.
struct ReleaseNotice {
    explicit ReleaseNotice(std::shared_ptr<Signal> s) : signal(std::move(s)) {}
    // Many answers never call the handler, so waiting for a call would time out on them; the
    // handler's destruction happens either way.
    ~ReleaseNotice() { signal->set(); }
    std::shared_ptr<Signal> signal;
};

// One call of the completion handler, with the queue it ran on as seen from inside. The defaults
// are the opposite of what the tests expect, so a record that was not filled in would fail.
struct Call {
    std::optional<json> dictionary;
    std::optional<std::string> error;
    bool onMainQueue = true;
    bool onCallbackQueue = false;
};

class GatewayRequestTest : public velmora::testing::Sandbox {
protected:
    void SetUp() override {
        Sandbox::SetUp();
        screen = addScreen();
        // The pointers collected here are only compared with the alert's address, not followed, so
        // they need not keep a controller alive.
        Application::shared().setPresentationObserver(
            [this](ViewController& presented) { presentationsEnded.push_back(&presented); });
    }
    void TearDown() override {
        // The shared application is cleared before the sandbox goes, so no window of this test is
        // left for the next one.
        Application::shared().reset();
        Sandbox::TearDown();
    }

    // A window in front of the others whose root controller is on show.
    std::shared_ptr<ViewController> addScreen() {
        auto window = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 390, 844));
        auto root = std::make_shared<ViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        runUntilIdle();
        return root;
    }

    // Sends and waits until the answer has been handled; then runs the main queue.
    void send(const std::optional<URL>& url, const std::optional<json>& body) {
        // The notice sits in a shared_ptr, so copies of the handler share it and the signal comes
        // only when the last copy is gone.
        auto released = std::make_shared<Signal>();
        // The request object is a temporary that is gone after this statement, so the exchange
        // must not depend on it staying alive.
        GatewayRequest().request(
            url, body,
            [this, notice = std::make_shared<ReleaseNotice>(released)](std::optional<json> dictionary,
                                                                       std::optional<std::string> error) {
                // This runs on another thread than the test, hence the same lock here and in
                // recordedCalls().
                std::lock_guard lock(mutex);
                calls.push_back({std::move(dictionary), std::move(error),
                                 platform::dispatch::RunLoop::main().isCurrent(),
                                 platform::net::URLSession::shared()->callbackQueue().isCurrent()});
            });
        // The order matters: once the handler is released, the alert's work is already queued for
        // the main queue, and runUntilIdle() can carry it out. Run earlier, the loop could find
        // nothing to do and the alert would be missed.
        ASSERT_TRUE(released->wait());
        runUntilIdle();
    }
    void answer(ScriptedResponse response, const json& body = {{"name", "a/b"}}) {
        server.respond(std::move(response));
        send(URL::fromString(server.url("/gateway")), body);
    }
    std::vector<Call> recordedCalls() {
        std::lock_guard lock(mutex);
        return calls;
    }
    // Gives null both when nothing is presented and when the presented controller is not an alert.
    std::shared_ptr<AlertController> alertOn(const std::shared_ptr<ViewController>& controller) const {
        return std::dynamic_pointer_cast<AlertController>(controller->presentedViewController());
    }
    void expectWarning(const std::string& message) {
        auto alert = alertOn(screen);
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), std::optional<std::string>("Warning"));
        EXPECT_EQ(alert->message(), std::optional<std::string>(message));
        EXPECT_EQ(alert->preferredStyle(), platform::ui::AlertControllerStyle::Alert);
        ASSERT_EQ(alert->actions().size(), 1u);
        EXPECT_EQ(alert->actions().front()->title(), std::optional<std::string>("ok"));
        EXPECT_EQ(alert->actions().front()->style(), platform::ui::AlertActionStyle::Default);
        EXPECT_FALSE(alert->actions().front()->titleTextColor().has_value());
        // Presented animated: its presentation ends only once the transition has run.
        EXPECT_TRUE(presentationsEnded.empty());
        advance(ViewController::TRANSITION_DURATION);
        EXPECT_EQ(presentationsEnded, std::vector<ViewController*>{alert.get()});
        // The list is emptied and the alert dismissed so that a loop can use this helper again on
        // the same screen; the next round expects both to be clear.
        presentationsEnded.clear();
        EXPECT_TRUE(alert->tapAction("ok"));
        advance(ViewController::TRANSITION_DURATION);
        // The warning takes the place of the handler: the caller is not told, not even after the
        // button is tapped.
        EXPECT_TRUE(recordedCalls().empty());
    }

    LoopbackHTTPServer server;
    std::shared_ptr<ViewController> screen;
    std::mutex mutex;
    std::vector<Call> calls;
    std::vector<ViewController*> presentationsEnded;
};

// Taken from the reader itself, so the tests follow its wording. The text for empty input is also
// the one expected for the other unreadable answers.
const std::string readerError = platform::foundation::readJsonContainer("").error;

TEST_F(GatewayRequestTest, SendsAPrettyJsonPostWithEscapedSlashes) {
    const json body = {{"url", "https://example.test/a/b"}, {"count", 2}, {"nested", {{"ok", true}}}};
    server.respond({.status = 200, .body = R"({"result":"ok"})"});
    send(URL::fromString(server.url("/gateway/v1")), body);

    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].target, "/gateway/v1");
    EXPECT_EQ(requests[0].header("Content-type"), std::optional<std::string>("application/json"));
    EXPECT_EQ(requests[0].headerCount("Content-type"), 1u);
    EXPECT_EQ(requests[0].body,
              platform::foundation::writeJson(body, platform::foundation::JsonStyle::PrettyEscapedSlashes));
    // The comparison with writeJson() would still pass if both sides stopped escaping slashes, so
    // the escaped form is looked for as well.
    EXPECT_NE(requests[0].body.find(R"(https:\/\/example.test\/a\/b)"), std::string::npos);
    EXPECT_NE(requests[0].body.find('\n'), std::string::npos);
    EXPECT_EQ(json::parse(requests[0].body), body);
    // The body is never written to the console.
    EXPECT_TRUE(consoleLines().empty());
}

TEST_F(GatewayRequestTest, AnAbsentOrUnwritableBodyIsLeftOut) {
    // Three inputs that must leave the request body empty: none at all, an array instead of an
    // object, and a text whose bytes 0xff 0xfe are not valid UTF-8 and so cannot be written as
    // JSON.
    for (const auto& body : {std::optional<json>(), std::optional<json>(json::array({1, 2})),
                             std::optional<json>(json{{"bad", std::string("\xff\xfe")}})}) {
        server.respond({.status = 200, .body = "{}"});
        send(URL::fromString(server.url()), body);
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.body, "");
        EXPECT_EQ(request.header("Content-type"), std::optional<std::string>("application/json"));
    }
    // The request goes out all the same, and the answer {} is an object, so each round reaches the
    // handler.
    EXPECT_EQ(recordedCalls().size(), 3u);
}

TEST_F(GatewayRequestTest, AnObjectAnswerReachesTheCallerOnceOffTheMainQueue) {
    answer({.status = 200, .body = R"({"status":"00","data":{"path":"a\/b"}})"});
    const auto received = recordedCalls();
    ASSERT_EQ(received.size(), 1u);
    // The answer carries the slash escaped, and the handler receives it as plain a/b.
    EXPECT_EQ(received[0].dictionary, (json{{"status", "00"}, {"data", {{"path", "a/b"}}}}));
    EXPECT_EQ(received[0].error, std::nullopt);
    EXPECT_FALSE(received[0].onMainQueue);
    EXPECT_TRUE(received[0].onCallbackQueue);
    EXPECT_EQ(screen->presentedViewController(), nullptr);
}

TEST_F(GatewayRequestTest, AnArrayAnswerEndsSilently) {
    // An array is readable JSON, so there is no reader's error to show, yet it is not the object
    // that the handler takes.
    answer({.status = 200, .body = R"([{"status":"00"}])"});
    EXPECT_TRUE(recordedCalls().empty());
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    EXPECT_TRUE(consoleLines().empty());
}

TEST_F(GatewayRequestTest, AnUnreadableSuccessAnswerShowsTheReadersError) {
    // The bare 42 and the quoted text are valid JSON values, but the reader wants a container at
    // the top level and rejects them like broken text.
    for (const char* body : {"", "not json", "42", R"("text")", R"({"open":)"}) {
        SCOPED_TRACE(body);
        answer({.status = 200, .body = body});
        expectWarning(readerError);
    }
}

TEST_F(GatewayRequestTest, AnyOtherStatusIsANetworkErrorEvenWithAnObject) {
    // Even 201 ends in the warning although it is a success code and carries a good object. The
    // body is left empty for 204, which by the HTTP standard has none.
    for (int status : {201, 204, 404, 500}) {
        SCOPED_TRACE(status);
        answer({.status = status, .reason = "Status", .body = status == 204 ? "" : R"({"status":"00"})"});
        expectWarning("Network Error");
    }
}

TEST_F(GatewayRequestTest, NoServerIsANetworkError) {
    // Nothing listens on this port, so the connection itself fails; the user sees the same text as
    // for a bad status.
    send(URL::fromString("http://127.0.0.1:" + std::to_string(LoopbackHTTPServer::closedPort()) + "/"),
         json::object());
    expectWarning("Network Error");
}

TEST_F(GatewayRequestTest, WithoutAURLNothingIsSentAndOneLineIsWritten) {
    send(std::nullopt, json{{"secret", "3171012345670001"}});
    EXPECT_TRUE(server.requests().empty());
    EXPECT_TRUE(recordedCalls().empty());
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    const auto lines = consoleLines();
    ASSERT_EQ(lines.size(), 1u);
    // The line may say that the URL is missing, but it must not carry any of the body's value.
    EXPECT_EQ(lines[0].find("3171012345670001"), std::string::npos);
}

TEST_F(GatewayRequestTest, TheAlertGoesToTheLastWindowAndNeedsARootController) {
    // This window is opened second and is therefore the last one; the screen from SetUp() must
    // stay without an alert.
    auto front = addScreen();
    answer({.status = 500, .reason = "Server Error"});
    EXPECT_EQ(screen->presentedViewController(), nullptr);
    ASSERT_NE(alertOn(front), nullptr);
    EXPECT_EQ(alertOn(front)->message(), std::optional<std::string>("Network Error"));

    // A last window without a root controller: no alert anywhere.
    Application::shared().reset();
    auto first = addScreen();
    auto bare = std::make_shared<platform::ui::Window>(platform::graphics::Rect(0, 0, 390, 844));
    bare->makeKeyAndVisible();
    runUntilIdle();
    answer({.status = 500, .reason = "Server Error"});
    EXPECT_EQ(first->presentedViewController(), nullptr);

    // No window at all: nothing.
    Application::shared().reset();
    answer({.status = 500, .reason = "Server Error"});
    // A warning with nowhere to go is dropped without a trace: neither the missing root controller
    // nor the missing window writes a line.
    EXPECT_TRUE(consoleLines().empty());
}

}  // namespace
