#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/dispatch/RunLoop.h"
#include "platform/net/HTTPResponseReader.h"
#include "platform/net/URLSession.h"
#include "support/LoopbackHTTPServer.h"
#include "support/Sandbox.h"

namespace velmora::testing {
namespace {

using platform::foundation::Bytes;
using platform::foundation::URL;
using platform::net::HTTPURLResponse;
using platform::net::URLError;
using platform::net::URLRequest;
using platform::net::URLSession;
using platform::net::URLSessionConfiguration;
using platform::net::URLSessionDataTask;

// Upper bound for one completion, so a lost callback fails a test instead of hanging it. It must
// stay well above the 0.2 s timeout that AnIdleTransferTimesOut expects the session to report by
// itself.
constexpr auto WAIT = std::chrono::seconds(10);

Bytes bytes(std::string_view text) { return Bytes(text.begin(), text.end()); }
std::string text(const Bytes& data) { return std::string(data.begin(), data.end()); }

// Needs an address that URL::fromString accepts, because the result is dereferenced right after
// the check. EXPECT is used since gtest's ASSERT macros can't be used in a function that returns a
// value.
URLRequest requestFor(const std::string& address) {
    auto url = URL::fromString(address);
    EXPECT_TRUE(url) << address;
    return URLRequest(*url);
}

// What one completion call was given and where it ran. The queue flags and the thread id have to
// be taken inside the call, as the test body can't find them out afterwards.
struct Outcome {
    std::optional<Bytes> data;
    std::optional<HTTPURLResponse> response;
    std::optional<URLError> error;
    bool onCallbackQueue = false;
    bool onMainQueue = false;
    std::thread::id thread{};
};

// Collects the calls of one task's completion and lets the test wait for them.
class CompletionProbe {
public:
    explicit CompletionProbe(const std::shared_ptr<URLSession>& session) : state_(std::make_shared<State>()) {
        state_->session = session;
    }

    // The handler captures the shared state and not the probe, so a probe may be moved or
    // destroyed while a task still holds its handler.
    platform::net::DataTaskCompletion handler() const {
        return [state = state_](std::optional<Bytes> data, std::optional<HTTPURLResponse> response,
                                std::optional<URLError> error) {
            Outcome outcome{std::move(data), std::move(response), std::move(error)};
            // While the session is being destroyed the weak pointer no longer locks, so a
            // completion that runs then leaves onCallbackQueue false even if it is on that queue.
            if (auto session = state->session.lock())
                outcome.onCallbackQueue = session->callbackQueue().isCurrent();
            outcome.onMainQueue = platform::dispatch::RunLoop::main().isCurrent();
            outcome.thread = std::this_thread::get_id();
            {
                // The inner scope releases the mutex before notify_all, so the woken test doesn't
                // run straight into a lock that is still held.
                std::lock_guard lock(state->mutex);
                state->calls.push_back(std::move(outcome));
            }
            state->called.notify_all();
        };
    }

    // The first call, once it has come.
    std::optional<Outcome> wait() const {
        std::unique_lock lock(state_->mutex);
        // The predicate is tested under the lock before sleeping, so a call that came before wait
        // is found at once. Nothing is removed from the list, so repeated waits return the same
        // first call; after WAIT without a call the result is nullopt.
        if (!state_->called.wait_for(lock, WAIT, [&] { return !state_->calls.empty(); })) return std::nullopt;
        return state_->calls.front();
    }

    // Counts the calls so far. To prove that a task completed exactly once, read it after the
    // session has ended, when no further call can arrive.
    std::size_t count() const {
        std::lock_guard lock(state_->mutex);
        return state_->calls.size();
    }

private:
    struct State {
        // Weak on purpose: the task holds the handler and the handler holds this state, so a
        // strong pointer here could keep the session alive after a test resets it.
        std::weak_ptr<URLSession> session;
        std::mutex mutex;
        std::condition_variable called;
        // Every call is kept, not just the first, so that a completion delivered twice shows up in
        // count().
        std::vector<Outcome> calls;
    };
    std::shared_ptr<State> state_;
};

class URLSessionTest : public Sandbox {
protected:
    void TearDown() override {
        // Ends the session while the server and the sandbox still exist, so transfers left in
        // flight are cancelled before either goes away.
        session.reset();
        Sandbox::TearDown();
    }

    // Sends `request` and waits for its completion.
    Outcome send(URLRequest request) {
        CompletionProbe probe(session);
        auto task = session->dataTask(std::move(request), probe.handler());
        task->resume();
        auto outcome = probe.wait();
        // After a timeout this records a failure and the caller gets an empty Outcome, with no
        // data, response or error.
        EXPECT_TRUE(outcome) << "the completion never came";
        // The probe wakes from inside the completion, so this holds only if the task is marked
        // completed before its handler is called.
        EXPECT_EQ(task->state(), URLSessionDataTask::State::completed);
        return outcome.value_or(Outcome{});
    }

    LoopbackHTTPServer server;
    // Tests may replace or reset this pointer; dropping it is how they end the session. It is
    // declared after the server, so it would also be destroyed first.
    std::shared_ptr<URLSession> session = std::make_shared<URLSession>();
};

TEST_F(URLSessionTest, PostsJsonAndDeliversTheAnswerOnTheCallbackQueue) {
    // The escaped slash and the uneven spacing are there to show that the body travels byte for
    // byte. Parsing the JSON and writing it out again could change both while keeping its meaning.
    const std::string sent = "{\n  \"trxId\" : \"a\\/b\",\n  \"nik\" : \"3201\"\n}";
    const std::string answer = R"({"status":"ok","score":0.97})";
    server.respond(
        {200, "OK", {{"Content-Type", "application/json"}, {"X-Part", "a"}, {"X-Part", "b"}}, answer});

    auto request = requestFor(server.url("/gateway?x=1"));
    request.setHTTPMethod("POST");
    ASSERT_TRUE(request.setValue("application/json", "Content-type"));
    request.setHTTPBody(bytes(sent));
    auto outcome = send(request);

    ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription();
    ASSERT_TRUE(outcome.data);
    EXPECT_EQ(text(*outcome.data), answer);
    ASSERT_TRUE(outcome.response);
    EXPECT_EQ(outcome.response->statusCode(), 200);
    EXPECT_EQ(outcome.response->url(), request.url());
    EXPECT_EQ(outcome.response->value("content-type"), "application/json");
    // Fields repeated in the answer are joined in order with a comma and a space, so X-Part a and
    // X-Part b read as one value.
    EXPECT_EQ(outcome.response->value("X-PART"), "a, b");
    EXPECT_TRUE(outcome.onCallbackQueue);
    EXPECT_FALSE(outcome.onMainQueue);
    EXPECT_NE(outcome.thread, std::this_thread::get_id());

    auto received = server.requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].target, "/gateway?x=1");
    EXPECT_EQ(received[0].header("Content-type"), "application/json");
    // Names are counted without regard to case, so a second Content-Type added beside the caller's
    // would make this 2.
    EXPECT_EQ(received[0].headerCount("content-type"), 1u);
    // An Expect field would ask the server for an interim answer before the body is sent, which
    // the scripted server isn't set up to give here.
    EXPECT_EQ(received[0].headerCount("expect"), 0u);
    EXPECT_EQ(received[0].body, sent);
    EXPECT_TRUE(consoleLines().empty());
}

TEST_F(URLSessionTest, DeliversEveryStatusWithItsBody) {
    struct Case {
        int status;
        std::string reason;
        std::string body;
    };
    // 404 and 500 are ordinary answers with a response and no error; URLError is kept for
    // transfers that fail. The empty 200 and the 204 check that data is present but empty, not
    // nullopt.
    const Case cases[] = {
        {200, "OK", ""},
        {201, "Created", R"({"id":7})"},
        {204, "No Content", ""},
        {404, "Not Found", "missing"},
        {500, "Internal Server Error", R"({"error":"down"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        server.respond({c.status, c.reason, {}, c.body});
        auto outcome = send(requestFor(server.url("/status")));
        EXPECT_FALSE(outcome.error);
        ASSERT_TRUE(outcome.response);
        EXPECT_EQ(outcome.response->statusCode(), c.status);
        ASSERT_TRUE(outcome.data) << "an answer always comes with data, empty or not";
        EXPECT_EQ(text(*outcome.data), c.body);
    }
}

TEST_F(URLSessionTest, SendsEachMethodWithItsBody) {
    struct Case {
        std::string method;
        std::optional<std::string> body;
    };
    const Case cases[] = {
        {"GET", std::nullopt}, {"POST", std::nullopt},   {"PUT", "put body"},
        {"PATCH", "{}"},       {"DELETE", std::nullopt}, {"HEAD", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        server.respond({200, "OK", {}, "answer"});
        auto request = requestFor(server.url("/m"));
        request.setHTTPMethod(c.method);
        if (c.body) request.setHTTPBody(bytes(*c.body));
        auto outcome = send(request);
        ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription();
        ASSERT_TRUE(outcome.data);
        // A HEAD answer has no body, so the scripted text must not appear, yet data is still
        // present and empty.
        EXPECT_EQ(text(*outcome.data), c.method == "HEAD" ? "" : "answer");

        // The server's list grows with each pass, so the last entry belongs to the current method.
        auto received = server.requests().back();
        EXPECT_EQ(received.method, c.method);
        EXPECT_EQ(received.body, c.body.value_or(""));
    }
}

TEST_F(URLSessionTest, SendsTheCallersHeaderFields) {
    server.respond({200, "OK", {}, ""});
    auto request = requestFor(server.url());
    ASSERT_TRUE(request.setValue("abc", "X-Trace"));
    // An empty string is a value and is accepted, whereas in HTTPHeaderFields nullopt removes the
    // field.
    ASSERT_TRUE(request.setValue("", "X-Empty"));
    ASSERT_TRUE(request.setValue("velmora-test", "User-Agent"));
    send(request);

    auto received = server.requests().at(0);
    EXPECT_EQ(received.header("x-trace"), "abc");
    EXPECT_EQ(received.header("X-Empty"), "");
    EXPECT_EQ(received.header("User-Agent"), "velmora-test");
}

TEST_F(URLSessionTest, AClosedPortIsATransportErrorWithoutResponse) {
    auto outcome =
        send(requestFor("http://127.0.0.1:" + std::to_string(LoopbackHTTPServer::closedPort()) + "/"));
    // Failure and answer exclude each other: with an error set, both response and data are
    // nullopt. The completion still arrives on the callback queue, as it does for an answer.
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), URLError::Code::cannotConnectToHost);
    EXPECT_FALSE(outcome.error->localizedDescription().empty());
    EXPECT_FALSE(outcome.response);
    EXPECT_FALSE(outcome.data);
    EXPECT_TRUE(outcome.onCallbackQueue);
}

TEST_F(URLSessionTest, OnlyHttpAndHttpsAreServed) {
    const std::string port = std::to_string(server.port());
    // The ftp and gopher addresses carry the live server's port, so an attempt to connect would
    // reach this server and not an unrelated one.
    for (const std::string& address :
         {"ftp://127.0.0.1:" + port + "/x", std::string("file:///etc/passwd"),
          "gopher://127.0.0.1:" + port + "/", std::string("mailto:someone@example.com")}) {
        SCOPED_TRACE(address);
        auto outcome = send(requestFor(address));
        ASSERT_TRUE(outcome.error);
        EXPECT_EQ(outcome.error->code(), URLError::Code::unsupportedURL);
        EXPECT_EQ(outcome.error->localizedDescription(), "unsupported URL");
        EXPECT_FALSE(outcome.response);
        EXPECT_FALSE(outcome.data);
    }
    // Has to be checked before the next send, which does reach the server.
    EXPECT_TRUE(server.requests().empty());

    // Schemes compare without case, so HTTP in capitals is served like http.
    server.respond({200, "OK", {}, "upper"});
    auto outcome = send(requestFor("HTTP://127.0.0.1:" + port + "/"));
    EXPECT_FALSE(outcome.error);
}

TEST_F(URLSessionTest, ARequestThatCannotBeSentSafelyIsRefused) {
    auto request = requestFor(server.url());
    // A line break in a value would end the field and start another one on the wire, and a space
    // can't be part of a field name. Each refusal returns false and leaves the field list
    // unchanged.
    EXPECT_FALSE(request.setValue("a\r\nInjected: yes", "X-Trace"));
    EXPECT_FALSE(request.setValue("a", "X Trace"));
    EXPECT_FALSE(request.addValue("a\nb", "X-Trace"));
    EXPECT_TRUE(request.allHTTPHeaderFields().empty());

    // The setter reports nothing, so a malformed method is caught when the task runs: the
    // completion gets badRequest and no bytes reach the server.
    request.setHTTPMethod("GET / HTTP/1.1\r\nHost: elsewhere\r\n\r\nGET");
    auto outcome = send(request);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), URLError::Code::badRequest);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(URLSessionTest, FollowsRedirectsOnlyToHttpAddresses) {
    // Answers are used in the order they were queued: /start takes the 302 and /final takes the
    // 200. The relative Location is resolved against the address that was requested.
    server.respond({302, "Found", {{"Location", "/final"}}, ""});
    server.respond({200, "OK", {{"X-Hop", "final"}}, "arrived"});
    auto outcome = send(requestFor(server.url("/start")));
    ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription();
    EXPECT_EQ(text(*outcome.data), "arrived");
    EXPECT_EQ(outcome.response->url().absoluteString(), server.url("/final"));
    EXPECT_EQ(outcome.response->value("X-Hop"), "final");
    EXPECT_FALSE(outcome.response->value("Location")) << "only the last hop's fields are kept";
    ASSERT_EQ(server.requests().size(), 2u);

    for (const std::string& target :
         {std::string("file:///etc/passwd"), "ftp://127.0.0.1:" + std::to_string(server.port()) + "/"}) {
        SCOPED_TRACE(target);
        // Two requests have been seen before the first pass, so the count must end at 3, and at 4
        // after the second. The one extra is /away itself; the redirect target is never fetched.
        const auto before = server.requests().size();
        server.respond({301, "Moved Permanently", {{"Location", target}}, ""});
        auto refused = send(requestFor(server.url("/away")));
        ASSERT_TRUE(refused.error);
        EXPECT_EQ(refused.error->code(), URLError::Code::unsupportedURL);
        EXPECT_FALSE(refused.data);
        EXPECT_EQ(server.requests().size(), before + 1);
    }
}

TEST_F(URLSessionTest, ABodyLargerThanTheLimitIsAnError) {
    URLSessionConfiguration configuration;
    configuration.maximumBodyBytes = 1000;
    // The configuration is handed over at construction, so a different limit takes a new session.
    session = std::make_shared<URLSession>(configuration);
    struct Case {
        std::size_t size;
        bool withLength;
        bool accepted;
    };
    // The limit is inclusive: 1000 bytes pass and 1001 don't. Without a Content-Length the size is
    // unknown up front, so the 5000 byte case can only be caught by counting what arrives. Bytes
    // received before the refusal are not delivered.
    const Case cases[] = {{1000, true, true}, {1000, false, true}, {1001, true, false}, {5000, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size << (c.withLength ? " with length" : " until close"));
        ScriptedResponse response{200, "OK", {}, std::string(c.size, 'x')};
        response.sendContentLength = c.withLength;
        server.respond(response);
        auto outcome = send(requestFor(server.url("/big")));
        if (c.accepted) {
            ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription();
            EXPECT_EQ(outcome.data->size(), c.size);
        } else {
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->code(), URLError::Code::dataLengthExceedsMaximum);
            EXPECT_FALSE(outcome.data);
            EXPECT_FALSE(outcome.response);
        }
    }
    // The default is 64 MiB, or 67108864 bytes.
    EXPECT_EQ(URLSessionConfiguration().maximumBodyBytes, std::size_t{64} * 1024 * 1024);
}

// Folded and repeated fields arrive joined through the transfer; the reader below takes 60,000
// folded lines. (Under the address sanitizer libcurl's own unfolding, which grows its copy of a
// folded field by reallocation, takes seconds for 60,000 lines, so the transfer gets fewer.)
TEST_F(URLSessionTest, FoldedAndRepeatedFieldsArriveJoined) {
    constexpr int FOLDS = 5'000;
    std::string folded = "start";
    for (int i = 0; i < FOLDS; ++i) folded += "\r\n x";
    server.respond({200,
                    "OK",
                    {{"X-Folded", folded}, {"x-after", "plain"}, {"X-Many", "a"}, {"x-many", "b"}, {"X-MANY", "c"}},
                    "body"});
    auto outcome = send(requestFor(server.url("/folded")));

    ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription();
    ASSERT_TRUE(outcome.response);
    std::string expected = "start";
    for (int i = 0; i < FOLDS; ++i) expected += " x";
    EXPECT_EQ(outcome.response->value("x-folded"), expected);
    EXPECT_EQ(outcome.response->value("X-After"), "plain") << "the next field ends the folding";
    EXPECT_EQ(outcome.response->value("x-many"), "a, b, c");
    EXPECT_EQ(text(*outcome.data), "body");
}

TEST_F(URLSessionTest, HeaderFieldsOverTheBoundEndTheTaskWithAClearError) {
    struct Case {
        const char* name;
        std::size_t bound;  // 0: the default
        std::string value;
        bool accepted;
    };
    // libcurl refuses a single line over 100 KB by itself; three lines of 90 KB are ours to refuse.
    const std::string line(90'000, 'v');
    const Case cases[] = {
        {"one long field under a small bound", 4096, std::string(3000, 'v'), true},
        {"one long field over a small bound", 4096, std::string(5000, 'v'), false},
        {"three long lines over the default bound", 0, line + "\r\n " + line + "\r\n " + line, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        URLSessionConfiguration configuration;
        if (c.bound) configuration.maximumHeaderBytes = c.bound;
        session = std::make_shared<URLSession>(configuration);
        server.respond({200, "OK", {{"X-Long", c.value}}, "body"});
        auto outcome = send(requestFor(server.url("/long-head")));
        if (c.accepted) {
            ASSERT_FALSE(outcome.error) << outcome.error->localizedDescription();
            EXPECT_EQ(outcome.response->value("X-Long"), c.value);
        } else {
            ASSERT_TRUE(outcome.error);
            EXPECT_EQ(outcome.error->code(), URLError::Code::badServerResponse);
            const std::string bound = c.bound ? "4 KiB" : "256 KiB";
            EXPECT_EQ(outcome.error->localizedDescription(),
                      "The server's answer has header fields larger than " + bound + ".");
            EXPECT_FALSE(outcome.data);
            EXPECT_FALSE(outcome.response);
        }
    }
    EXPECT_EQ(URLSessionConfiguration().maximumHeaderBytes, std::size_t{256} * 1024);
}

TEST_F(URLSessionTest, AnIdleTransferTimesOut) {
    // With hold set the server takes the request and sends no answer, so only the client's own
    // timeout can end the transfer.
    server.respond({.hold = true});
    auto request = requestFor(server.url("/slow"));
    request.setTimeoutInterval(0.2);
    auto outcome = send(request);
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code(), URLError::Code::timedOut);
    EXPECT_FALSE(outcome.response);
}

TEST_F(URLSessionTest, CancelEndsARunningTaskOnceWithACancelledError) {
    server.respond({.hold = true});
    CompletionProbe probe(session);
    auto task = session->dataTask(requestFor(server.url("/hold")), probe.handler());
    task->resume();
    // Without this wait the cancel could overtake the send, and the test would cover a task that
    // never started.
    ASSERT_TRUE(server.waitForRequests(1));
    task->cancel();
    // The second cancel must do nothing; the count at the end of the test would be 2 if it called
    // the completion again.
    task->cancel();

    auto outcome = probe.wait();
    ASSERT_TRUE(outcome);
    ASSERT_TRUE(outcome->error);
    EXPECT_EQ(outcome->error->code(), URLError::Code::cancelled);
    EXPECT_FALSE(outcome->response);
    EXPECT_FALSE(outcome->data);
    EXPECT_TRUE(outcome->onCallbackQueue);
    EXPECT_EQ(task->state(), URLSessionDataTask::State::completed);

    // The server sees the client leave, so it can answer the next request.
    server.respond({200, "OK", {}, "next"});
    EXPECT_EQ(text(*send(requestFor(server.url("/next"))).data), "next");
    // Ending the session first makes the count final, so a late duplicate can't slip in after the
    // check.
    session.reset();
    EXPECT_EQ(probe.count(), 1u);
}

TEST_F(URLSessionTest, ATaskCancelledBeforeItStartsIsNeverSent) {
    CompletionProbe probe(session);
    auto task = session->dataTask(requestFor(server.url("/never")), probe.handler());
    EXPECT_EQ(task->state(), URLSessionDataTask::State::suspended);
    task->cancel();
    // Resuming after the cancel must neither send the request nor produce a second completion.
    task->resume();
    auto outcome = probe.wait();
    ASSERT_TRUE(outcome && outcome->error);
    EXPECT_EQ(outcome->error->code(), URLError::Code::cancelled);

    session.reset();
    EXPECT_EQ(probe.count(), 1u);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(URLSessionTest, TheCompletionNeverRunsInsideResume) {
    CompletionProbe probe(session);
    // An ftp address is refused without any network traffic, so the result is known early, when
    // calling the completion straight from resume would be easiest.
    auto task = session->dataTask(requestFor("ftp://127.0.0.1/"), probe.handler());
    // Holding the callback queue proves the completion cannot run before resume returns.
    session->callbackQueue().sync([&] {
        task->resume();
        EXPECT_EQ(probe.count(), 0u);
    });
    EXPECT_TRUE(probe.wait());
}

TEST_F(URLSessionTest, EndingTheSessionCancelsTasksInFlight) {
    server.respond({.hold = true});
    CompletionProbe running(session);
    CompletionProbe suspended(session);
    auto task = session->dataTask(requestFor(server.url("/hold")), running.handler());
    auto idle = session->dataTask(requestFor(server.url("/idle")), suspended.handler());
    task->resume();
    ASSERT_TRUE(server.waitForRequests(1));

    // Ending the session blocks until the running task's completion has returned, which is why the
    // count is read next without waiting. The test still holds both task objects, so a task may
    // outlive its session.
    session.reset();
    ASSERT_EQ(running.count(), 1u) << "the completion has run when the session is gone";
    auto outcome = running.wait();
    EXPECT_EQ(outcome->error->code(), URLError::Code::cancelled);

    // A task resumed after its session ended still gets its one answer.
    idle->resume();
    auto late = suspended.wait();
    ASSERT_TRUE(late && late->error);
    EXPECT_EQ(late->error->code(), URLError::Code::cancelled);
    // Only /hold arrived; the late resume of /idle was answered with cancelled and not sent.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(URLSessionTest, RunsManyTasksAtOnce) {
    constexpr int count = 8;
    // The answers are identical because tasks that run together may reach the server in any order,
    // and any of them may take any answer.
    for (int i = 0; i < count; ++i) server.respond({200, "OK", {}, "same"});
    std::vector<CompletionProbe> probes;
    std::vector<std::shared_ptr<URLSessionDataTask>> tasks;
    for (int i = 0; i < count; ++i) {
        // Growing the vector may move earlier probes. Their handlers stay valid because they hold
        // the shared state.
        probes.emplace_back(session);
        tasks.push_back(
            session->dataTask(requestFor(server.url("/n" + std::to_string(i))), probes.back().handler()));
    }
    // Every task is created before the first is resumed, so that their transfers can overlap.
    for (auto& task : tasks) task->resume();
    for (auto& probe : probes) {
        auto outcome = probe.wait();
        ASSERT_TRUE(outcome && outcome->data);
        EXPECT_EQ(text(*outcome->data), "same");
    }
    EXPECT_EQ(server.requests().size(), static_cast<std::size_t>(count));
}

TEST_F(URLSessionTest, TheSharedSessionServesRequests) {
    // This session doesn't belong to the fixture, so TearDown leaves it running. The probe is
    // bound to it, not to the member session, or the queue check would look at the wrong queue.
    auto shared = URLSession::shared();
    ASSERT_TRUE(shared);
    EXPECT_EQ(shared, URLSession::shared());
    EXPECT_EQ(shared->configuration().maximumBodyBytes, URLSessionConfiguration::DEFAULT_MAXIMUM_BODY_BYTES);

    server.respond({200, "OK", {}, "shared"});
    CompletionProbe probe(shared);
    // The returned task is dropped at the end of this statement, so a resumed task has to stay
    // alive without help from its caller.
    shared->dataTask(requestFor(server.url()), probe.handler())->resume();
    auto outcome = probe.wait();
    ASSERT_TRUE(outcome && outcome->data);
    EXPECT_EQ(text(*outcome->data), "shared");
    EXPECT_TRUE(outcome->onCallbackQueue);
}

TEST(URLSessionDeathTest, TheSharedSessionEndsCleanlyAtExitWithATaskInFlight) {
    // The threadsafe style starts the test binary afresh for the child instead of continuing from
    // a fork, which matters because sessions and servers in earlier tests have run threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            // Left running on purpose: exit skips its destructor, as it skips the host's objects.
            auto* server = new LoopbackHTTPServer();
            server->respond({.hold = true});
            auto task = URLSession::shared()->dataTask(
                requestFor(server->url("/hold")),
                [](std::optional<Bytes>, std::optional<HTTPURLResponse>, std::optional<URLError> error) {
                    // EXPECT_EXIT matches the child's stderr, so the completion must print there.
                    // The server holds its answer, so the cancelled line can come only from the
                    // session ending during exit; exit code 2 means the request never arrived.
                    std::fprintf(stderr, "completion: %s\n",
                                 error ? error->localizedDescription().c_str() : "none");
                });
            task->resume();
            if (!server->waitForRequests(1)) std::exit(2);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "completion: cancelled");
}

TEST(URLRequestTest, StartsAsAPlatformRequestDoes) {
    URLRequest request(*URL::fromString("https://gateway.invalid/v1"));
    EXPECT_EQ(request.httpMethod(), "GET");
    EXPECT_EQ(request.timeoutInterval(), URLRequest::DEFAULT_TIMEOUT_INTERVAL);
    EXPECT_EQ(URLRequest::DEFAULT_TIMEOUT_INTERVAL, 60.0);
    EXPECT_FALSE(request.httpBody());
    EXPECT_TRUE(request.allHTTPHeaderFields().empty());
    // A negative interval doesn't take effect: the value still reads 60 seconds.
    request.setTimeoutInterval(-1);
    EXPECT_EQ(request.timeoutInterval(), 60.0);
}

TEST(HTTPHeaderFieldsTest, NamesCompareWithoutCase) {
    platform::net::HTTPHeaderFields fields;
    ASSERT_TRUE(fields.setValue("application/json", "Content-type"));
    EXPECT_EQ(fields.value("CONTENT-TYPE"), "application/json");
    // Setting under another spelling replaces the value in place, so there is still one field and
    // it keeps the name it was first given.
    ASSERT_TRUE(fields.setValue("text/plain", "content-type"));
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields.fields()[0].first, "Content-type") << "the first spelling stays";
    EXPECT_EQ(fields.fields()[0].second, "text/plain");

    ASSERT_TRUE(fields.addValue("a", "Accept"));
    ASSERT_TRUE(fields.addValue("b", "ACCEPT"));
    EXPECT_EQ(fields.value("accept"), "a, b");

    // Setting nullopt removes the field whatever its spelling, which takes the size from 2 to 1
    // and leaves Accept.
    ASSERT_TRUE(fields.setValue(std::nullopt, "CONTENT-type"));
    EXPECT_FALSE(fields.contains("Content-Type"));
    EXPECT_EQ(fields.size(), 1u);
}

TEST(HTTPHeaderFieldsTest, FieldsAfterARemovedOneAreStillFoundAndChanged) {
    platform::net::HTTPHeaderFields fields;
    for (const char* name : {"A", "B", "C", "D"}) ASSERT_TRUE(fields.setValue(std::string("v") + name, name));
    fields.remove("b");
    fields.remove("absent");
    ASSERT_EQ(fields.size(), 3u);
    EXPECT_EQ(fields.value("a"), "vA");
    EXPECT_EQ(fields.value("c"), "vC");
    EXPECT_EQ(fields.value("D"), "vD");
    EXPECT_FALSE(fields.contains("B"));

    ASSERT_TRUE(fields.addValue("more", "d"));
    ASSERT_TRUE(fields.continueValue("folded", "C"));
    ASSERT_TRUE(fields.setValue("again", "b"));
    const std::vector<platform::net::HTTPHeaderFields::Field> expected = {
        {"A", "vA"}, {"C", "vC folded"}, {"D", "vD, more"}, {"b", "again"}};
    EXPECT_EQ(fields.fields(), expected);
    EXPECT_FALSE(fields.continueValue("x", "absent"));
    EXPECT_FALSE(fields.continueValue("line\r\nbreak", "A"));
    EXPECT_EQ(fields.value("A"), "vA");
}

TEST(HTTPResponseReaderTest, ReadsHeadsAsTheTransferHandsThemOver) {
    platform::net::HTTPResponseReader reader(1024, 16);
    const char* lines[] = {
        "HTTP/1.1 301 Moved\r\n", "Location: /there\r\n", "\r\n",  // a redirect's head is forgotten
        "HTTP/1.1 200 OK\r\n",    "Content-Type: text/plain;\r\n",      "\t charset=utf-8 \r\n",
        "Bad Name: dropped\r\n",  " and its continuation\r\n",           "Set-Cookie: a=1\r\n",
        "set-cookie: b=2\r\n",    "No colon here\r\n",                    "\r\n",
    };
    for (const char* line : lines) ASSERT_TRUE(reader.readHeaderLine(line)) << line;
    EXPECT_FALSE(reader.headerFields().contains("Location"));
    EXPECT_EQ(reader.headerFields().value("content-type"), "text/plain; charset=utf-8");
    EXPECT_EQ(reader.headerFields().value("SET-COOKIE"), "a=1, b=2");
    EXPECT_EQ(reader.headerFields().size(), 2u);

    EXPECT_TRUE(reader.readBody("0123456789"));
    EXPECT_TRUE(reader.readBody("abcdef"));
    EXPECT_FALSE(reader.readBody("!"));
    ASSERT_TRUE(reader.error());
    EXPECT_EQ(reader.error()->code(), URLError::Code::dataLengthExceedsMaximum);
    EXPECT_EQ(reader.body().size(), 16u);
}

// Before, each folded line copied the whole value so far and the field was looked up by walking
// the list: an answer with 60,000 lines of " x" took about seven seconds in an optimised build.
TEST(HTTPResponseReaderTest, SixtyThousandFoldedLinesAreJoinedIntoOneValue) {
    constexpr int FOLDS = 60'000;
    platform::net::HTTPResponseReader reader(platform::net::URLSessionConfiguration::DEFAULT_MAXIMUM_HEADER_BYTES,
                                             0);
    ASSERT_TRUE(reader.readHeaderLine("HTTP/1.1 200 OK\r\n"));
    ASSERT_TRUE(reader.readHeaderLine("X-Folded: start\r\n"));
    for (int i = 0; i < FOLDS; ++i) ASSERT_TRUE(reader.readHeaderLine(" x\r\n")) << i;
    ASSERT_TRUE(reader.readHeaderLine("X-After: plain\r\n"));
    ASSERT_TRUE(reader.readHeaderLine("\r\n"));

    auto value = reader.headerFields().value("x-folded");
    ASSERT_TRUE(value);
    EXPECT_EQ(value->size(), 5u + 2u * FOLDS);
    EXPECT_EQ(value->substr(0, 9), "start x x");
    EXPECT_EQ(value->find_first_not_of(" x", 5), std::string::npos);
    EXPECT_EQ(reader.headerFields().value("x-after"), "plain");
    EXPECT_FALSE(reader.error());
}

TEST(HTTPResponseReaderTest, TheHeaderBoundCountsEveryHeadOfTheTransfer) {
    platform::net::HTTPResponseReader reader(42, 1024);
    EXPECT_TRUE(reader.readHeaderLine("HTTP/1.1 100 Continue\r\n"));  // 23 bytes
    EXPECT_TRUE(reader.readHeaderLine("\r\n"));
    EXPECT_TRUE(reader.readHeaderLine("HTTP/1.1 200 OK\r\n"));  // 42 bytes in all
    EXPECT_FALSE(reader.readHeaderLine("\r\n"));
    ASSERT_TRUE(reader.error());
    EXPECT_EQ(reader.error()->code(), URLError::Code::badServerResponse);
    EXPECT_EQ(reader.error()->localizedDescription(), "The server's answer has header fields larger than 42 bytes.");
    EXPECT_FALSE(reader.readBody("x")) << "nothing more is taken once a bound is passed";
}

}  // namespace
}  // namespace velmora::testing
