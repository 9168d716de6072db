/*
 * Runs HTTP transfers through one libcurl multi handle on a thread of its own, and reports each
 * outcome through the task's host. Other threads only queue tasks to start or stop under a mutex
 * and wake that thread; it takes the queues over, drives libcurl, collects finished transfers and
 * expires idle ones. A transfer's callbacks fill its HTTPResponseReader, which becomes the
 * response and body once libcurl reports success. Shutdown cancels what is left, joins the thread
 * and then drains the callback queue.
 */
#include "platform/net/URLSession.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/dispatch/RunLoop.h"
#include "platform/net/HTTPResponseReader.h"

namespace platform::net {
namespace {

using SteadyClock = std::chrono::steady_clock;

// libcurl's global setup has to come before its other calls. call_once makes sessions created at
// the same time wait until the first of them has finished it.
void initialiseCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::string lowercaseScheme(const std::string& url) {
    std::string scheme = url.substr(0, url.find(':'));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return scheme;
}

// Folds libcurl's many result codes into the few that callers tell apart. A callback that refuses
// data makes libcurl report a write error, which would end up as unknown here; complete therefore
// asks the reader for its own error first.
URLError errorFor(CURLcode code) {
    using Code = URLError::Code;
    switch (code) {
        case CURLE_UNSUPPORTED_PROTOCOL:
            return URLError(Code::unsupportedURL);
        case CURLE_URL_MALFORMAT:
            return URLError(Code::badURL);
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            return URLError(Code::cannotFindHost);
        case CURLE_COULDNT_CONNECT:
            return URLError(Code::cannotConnectToHost);
        case CURLE_OPERATION_TIMEDOUT:
            return URLError(Code::timedOut);
        case CURLE_TOO_MANY_REDIRECTS:
            return URLError(Code::tooManyRedirects);
        case CURLE_FILESIZE_EXCEEDED:
            return URLError(Code::dataLengthExceedsMaximum);
        case CURLE_BAD_CONTENT_ENCODING:
            return URLError(Code::cannotDecodeContentData);
        // Only a failed check of the server's certificate gets this code; the group below covers
        // the other TLS failures, such as a broken handshake or an unusable local certificate
        // file.
        case CURLE_PEER_FAILED_VERIFICATION:
            return URLError(Code::serverCertificateUntrusted);
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ENGINE_NOTFOUND:
        case CURLE_SSL_ENGINE_SETFAILED:
        case CURLE_SSL_ENGINE_INITFAILED:
        case CURLE_SSL_SHUTDOWN_FAILED:
        case CURLE_SSL_CRL_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_CLIENTCERT:
        case CURLE_USE_SSL_FAILED:
            return URLError(Code::secureConnectionFailed);
        case CURLE_GOT_NOTHING:
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return URLError(Code::networkConnectionLost);
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_HTTP3:
            return URLError(Code::badServerResponse);
        default:
            return URLError(Code::unknown);
    }
}

// One request on its way, owned by the transfer thread.
struct Transfer {
    std::shared_ptr<URLSessionDataTask> task;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    // A placeholder that accepts no bytes; configure replaces it with a reader that has the
    // session's limits.
    HTTPResponseReader reader{0, 0};
    SteadyClock::duration idleLimit{};
    SteadyClock::time_point lastActivity = SteadyClock::now();
    // The byte counts last seen by observeProgress, kept to tell real movement from a mere repeat
    // of the callback.
    curl_off_t seenDown = 0;
    curl_off_t seenUp = 0;

    Transfer() = default;
    // libcurl keeps the raw address of this object for its callbacks, so it must neither be copied
    // nor change place. The engine holds it by unique_ptr, which lets the vector grow without
    // moving it.
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        // The handle goes first because it still refers to the header list, and to the request
        // body owned by the task, which is released only after this destructor's body. A handle
        // that was added to the multi handle must have been removed from it by now.
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
    // The limit runs from the last activity, not from the start: with a limit of 60 s and data
    // last seen at 10 s, the transfer expires at 70 s, however long it has been running.
    SteadyClock::time_point deadline() const { return lastActivity + idleLimit; }
};

size_t receiveBody(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    const size_t length = size * count;
    // Anything but `length` makes libcurl end the transfer.
    if (!transfer->reader.readBody(std::string_view(data, length))) return 0;
    // Only accepted data pushes the deadline back.
    transfer->lastActivity = SteadyClock::now();
    return length;
}

size_t receiveHeader(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    const size_t length = size * count;
    // The reader has then recorded which limit was passed, and returning 0 ends the transfer just
    // as it does for the body.
    if (!transfer->reader.readHeaderLine(std::string_view(data, length))) return 0;
    transfer->lastActivity = SteadyClock::now();
    return length;
}

// libcurl also calls this while nothing moves, so only a changed count is activity. Counting
// uploads as well keeps a long upload alive before the server has answered anything.
int observeProgress(void* context, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t uploaded) {
    auto* transfer = static_cast<Transfer*>(context);
    if (downloaded != transfer->seenDown || uploaded != transfer->seenUp) {
        transfer->seenDown = downloaded;
        transfer->seenUp = uploaded;
        transfer->lastActivity = SteadyClock::now();
    }
    // Any other value than 0 could make libcurl abort the transfer.
    return 0;
}

}  // namespace

namespace detail {

// Owns the transfer thread, the multi handle and the callback queue. Apart from creation and
// cleanup, the multi handle is used by the transfer thread alone; the one exception is
// curl_multi_wakeup, which libcurl allows from other threads. Work from outside therefore has to
// pass through starting_ and stopped_.
class SessionEngine final : public TaskHost {
public:
    explicit SessionEngine(URLSessionConfiguration configuration)
        : configuration_(std::move(configuration)), callbacks_(configuration_.callbackQueueLabel) {
        // Must come before curl_multi_init. If that fails, no thread is started and startTask ends
        // each task with an unknown error.
        initialiseCurl();
        multi_ = curl_multi_init();
        // The thread is joined in `shutdown`, which the owning session calls before it lets go
        // of the engine, so the engine outlives it.
        if (multi_) worker_ = std::thread([this] { loop(); });
    }

    ~SessionEngine() override {
        // The thread must be gone before the multi handle is cleaned up. Its last round has also
        // emptied transfers_, so no easy handle is still attached.
        shutdown();
        if (multi_) curl_multi_cleanup(multi_);
    }

    std::shared_ptr<URLSessionDataTask> makeTask(URLRequest request, DataTaskCompletion completion,
                                                 std::shared_ptr<TaskHost> self) {
        // The counter is atomic because tasks may be made on several threads at once; identifiers
        // start at 1.
        return std::make_shared<URLSessionDataTask>(Key(), nextIdentifier_++, std::move(request),
                                                    std::move(completion), std::move(self));
    }

    void startTask(const std::shared_ptr<URLSessionDataTask>& task) override {
        bool accepted = false;
        {
            std::lock_guard lock(mutex_);
            // Checked under the same lock that sets stopping_, so a task is either queued in time
            // for the thread's last round or refused here, never left waiting in a queue that
            // nobody reads.
            if (!stopping_ && multi_) {
                starting_.push_back(task);
                accepted = true;
            }
        }
        if (accepted) {
            wake();
        } else {
            finish(*task, std::nullopt, std::nullopt,
                   URLError(multi_ ? URLError::Code::cancelled : URLError::Code::unknown));
        }
    }

    void stopTask(const std::shared_ptr<URLSessionDataTask>& task) override {
        {
            std::lock_guard lock(mutex_);
            // Nothing needs queuing once the engine is stopping, since the last round cancels
            // every transfer anyway.
            if (stopping_) return;
            stopped_.push_back(task);
        }
        wake();
    }

    // Puts the completion on the callback queue, so that it does not hold up the transfer thread.
    void deliver(dispatch::Task completion) override { callbacks_.async(std::move(completion)); }

    // Cancels what is in flight, ends the transfer thread and waits for the completions already
    // handed to the callback queue, unless called from that queue.
    void shutdown() {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake();
        // A second call, such as the destructor's after the session's, finds the thread already
        // joined and skips this.
        if (worker_.joinable()) worker_.join();
        // The queue is serial, so an empty job returns only after the jobs before it. Waiting for
        // it from the queue itself would never end.
        if (!callbacks_.isCurrent()) callbacks_.sync([] {});
    }

    dispatch::SerialQueue& callbackQueue() { return callbacks_; }
    const URLSessionConfiguration& configuration() const { return configuration_; }

private:
    void wake() {
        // Ends the current curl_multi_poll early, or the next one if the thread is not polling
        // just now, so work queued between the swap and the poll is not left until the timeout.
        if (multi_) curl_multi_wakeup(multi_);
    }

    void loop() {
        for (;;) {
            std::deque<std::shared_ptr<URLSessionDataTask>> starting;
            std::vector<std::shared_ptr<URLSessionDataTask>> stopped;
            bool ending;
            {
                // Both queues and the flag are taken under one lock. As startTask refuses tasks
                // once stopping_ is set, a round that sees the flag also holds the last accepted
                // tasks. The lock is released before any libcurl work, so callers do not wait on
                // the network.
                std::lock_guard lock(mutex_);
                starting.swap(starting_);
                stopped.swap(stopped_);
                ending = stopping_;
            }
            for (const auto& task : stopped) {
                auto it = std::find_if(transfers_.begin(), transfers_.end(),
                                       [&](const auto& transfer) { return transfer->task == task; });
                // A task stopped before it was begun is not found here; begin skips it if its
                // state is already completed. Removing a transfer reports nothing to the task.
                if (it != transfers_.end()) remove(it);
            }
            if (ending) {
                const URLError cancelled(URLError::Code::cancelled);
                for (const auto& task : starting) finish(*task, std::nullopt, std::nullopt, cancelled);
                while (!transfers_.empty()) {
                    // The task is finished before its transfer is removed, because the transfer
                    // holds the reference used here. Working from the back means no other entry
                    // has to move.
                    finish(*transfers_.back()->task, std::nullopt, std::nullopt, cancelled);
                    remove(transfers_.end() - 1);
                }
                return;
            }
            for (auto& task : starting) begin(std::move(task));

            int running = 0;
            // Does what can be done without blocking, including the data callbacks. Finished
            // transfers are collected before idle ones are expired, so a result that has just
            // arrived is not reported as a timeout.
            curl_multi_perform(multi_, &running);
            collectFinished();
            expireIdle();
            // Sleeps until a socket is ready, wake is called or the nearest idle deadline is due.
            curl_multi_poll(multi_, nullptr, 0, pollTimeoutMilliseconds(), nullptr);
        }
    }

    void begin(std::shared_ptr<URLSessionDataTask> task) {
        if (task->state() == URLSessionDataTask::State::completed) return;
        auto transfer = std::make_unique<Transfer>();
        transfer->task = std::move(task);
        // On failure the transfer goes out of scope here, and its destructor frees whatever
        // configure had already created.
        if (auto error = configure(*transfer)) {
            finish(*transfer->task, std::nullopt, std::nullopt, std::move(error));
            return;
        }
        if (curl_multi_add_handle(multi_, transfer->easy) != CURLM_OK) {
            finish(*transfer->task, std::nullopt, std::nullopt, URLError(URLError::Code::unknown));
            return;
        }
        // Only transfers attached to the multi handle enter the list, which is what remove relies
        // on.
        transfers_.push_back(std::move(transfer));
    }

    // Turns the request and the session's limits into libcurl options. Returns an error when the
    // request cannot be sent, and nothing when the handle is ready to be added.
    std::optional<URLError> configure(Transfer& transfer) {
        const URLRequest& request = transfer.task->originalRequest();
        const std::string& url = request.url().absoluteString();
        const std::string scheme = lowercaseScheme(url);
        if (scheme != "http" && scheme != "https") return URLError(URLError::Code::unsupportedURL);
        const std::string& method = request.httpMethod();
        // The method goes into the request line as it is, so it must meet the same rule as a field
        // name: "GET /x" is refused for its space, and an empty method is refused too.
        if (!HTTPHeaderFields::isValidName(method)) return URLError(URLError::Code::badRequest);

        transfer.easy = curl_easy_init();
        if (!transfer.easy) return URLError(URLError::Code::unknown);
        transfer.reader = HTTPResponseReader(configuration_.maximumHeaderBytes, configuration_.maximumBodyBytes);
        // Bounded so that the deadline arithmetic cannot overflow; a year is "no limit" in practice.
        constexpr double longestIdle = 365.0 * 24 * 3600;
        // The interval also limits the connection phase, there rounded up to whole milliseconds:
        // 0.0004 s becomes 1, whereas 0 would select libcurl's own default.
        auto idle = std::chrono::duration<double>(std::min(request.timeoutInterval(), longestIdle));
        transfer.idleLimit = std::chrono::duration_cast<SteadyClock::duration>(idle);
        transfer.lastActivity = SteadyClock::now();

        for (const auto& [name, value] : request.allHTTPHeaderFields().fields()) {
            // "Name;" is how libcurl is told to send a field with an empty value.
            std::string line = value.empty() ? name + ";" : name + ": " + value;
            // curl_slist_append copies the text, so the local string may go at the end of each
            // pass.
            transfer.headers = curl_slist_append(transfer.headers, line.c_str());
        }
        // libcurl would otherwise ask larger bodies to wait for a "100 Continue" first.
        if (!request.allHTTPHeaderFields().contains("Expect")) {
            // A name with nothing after the colon tells libcurl to leave the field out; a caller's
            // own Expect field is respected.
            transfer.headers = curl_slist_append(transfer.headers, "Expect:");
        }

        CURL* easy = transfer.easy;
        bool ok = true;
        // After the first failure the remaining options are skipped, and the single check at the
        // end reports it. curl_easy_setopt is variadic and converts nothing, so each value must
        // already have the type its option expects, such as 1L for a long.
        auto set = [&](CURLoption option, auto value) {
            ok = ok && curl_easy_setopt(easy, option, value) == CURLE_OK;
        };
        set(CURLOPT_URL, url.c_str());
        set(CURLOPT_PROTOCOLS_STR, "http,https");
        set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        set(CURLOPT_FOLLOWLOCATION, 1L);
        set(CURLOPT_MAXREDIRS, configuration_.maximumRedirects);
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_ACCEPT_ENCODING, "");
        set(CURLOPT_HTTPHEADER, transfer.headers);
        set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(configuration_.maximumBodyBytes));
        set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(std::ceil(idle.count() * 1000.0)));
        set(CURLOPT_WRITEFUNCTION, &receiveBody);
        set(CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
        set(CURLOPT_HEADERFUNCTION, &receiveHeader);
        set(CURLOPT_HEADERDATA, static_cast<void*>(&transfer));
        set(CURLOPT_XFERINFOFUNCTION, &observeProgress);
        set(CURLOPT_XFERINFODATA, static_cast<void*>(&transfer));
        set(CURLOPT_NOPROGRESS, 0L);
        set(CURLOPT_PRIVATE, static_cast<void*>(&transfer));

        // libcurl does not copy the body set through CURLOPT_POSTFIELDS. The pointer stays valid
        // because the transfer's task owns the request. The explicit size lets a body contain NUL
        // bytes.
        const auto& body = request.httpBody();
        // HEAD is tested first, so a body set on such a request is not sent.
        if (method == "HEAD") {
            set(CURLOPT_NOBODY, 1L);
        } else if (body || method == "POST" || method == "PUT" || method == "PATCH") {
            // Without fields libcurl would read the body from standard input.
            static const char empty[] = "";
            const char* data = body && !body->empty() ? reinterpret_cast<const char*>(body->data()) : empty;
            set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body ? body->size() : 0));
            set(CURLOPT_POSTFIELDS, data);
            // Setting the fields turns the request into a POST, so any other method, including a
            // GET with a body, has to put its own name back.
            if (method != "POST") set(CURLOPT_CUSTOMREQUEST, method.c_str());
        } else if (method == "GET") {
            set(CURLOPT_HTTPGET, 1L);
        } else {
            set(CURLOPT_CUSTOMREQUEST, method.c_str());
        }
        if (!ok) return URLError(URLError::Code::badRequest);
        return std::nullopt;
    }

    void collectFinished() {
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            // The message must be read before the transfer is removed, as removing the handle
            // makes it invalid.
            CURL* easy = message->easy_handle;
            const CURLcode result = message->data.result;
            auto it = std::find_if(transfers_.begin(), transfers_.end(),
                                   [&](const auto& transfer) { return transfer->easy == easy; });
            if (it == transfers_.end()) continue;
            complete(**it, result);
            remove(it);
        }
    }

    // Reports one outcome for a finished transfer. The reader's error comes first because it names
    // the limit that was passed, while libcurl only knows that a callback refused data.
    void complete(Transfer& transfer, CURLcode result) {
        if (const auto& error = transfer.reader.error()) {
            finish(*transfer.task, std::nullopt, std::nullopt, *error);
            return;
        }
        if (result == CURLE_FILESIZE_EXCEEDED) {
            finish(*transfer.task, std::nullopt, std::nullopt,
                   URLError(URLError::Code::dataLengthExceedsMaximum));
            return;
        }
        if (result != CURLE_OK) {
            finish(*transfer.task, std::nullopt, std::nullopt, errorFor(result));
            return;
        }
        long status = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
        // libcurl leaves the code at 0 when no status was received.
        if (status <= 0) {
            finish(*transfer.task, std::nullopt, std::nullopt, URLError(URLError::Code::badServerResponse));
            return;
        }
        char* effective = nullptr;
        curl_easy_getinfo(transfer.easy, CURLINFO_EFFECTIVE_URL, &effective);
        std::optional<foundation::URL> url;
        // The text belongs to the easy handle, so it is turned into a URL before the transfer is
        // removed. If there is none or it does not parse, the request's own address stands in.
        if (effective) url = foundation::URL::fromString(effective);
        HTTPURLResponse response(url.value_or(transfer.task->originalRequest().url()),
                                 static_cast<int>(status), transfer.reader.takeHeaderFields());
        // Statuses such as 404 or 500 also arrive here, as responses with no error. The body and
        // fields are moved out of the reader, which must not be read afterwards.
        finish(*transfer.task, transfer.reader.takeBody(), std::move(response), std::nullopt);
    }

    void expireIdle() {
        const auto now = SteadyClock::now();
        for (auto it = transfers_.begin(); it != transfers_.end();) {
            if (now >= (*it)->deadline()) {
                finish(*(*it)->task, std::nullopt, std::nullopt, URLError(URLError::Code::timedOut));
                // Erasing invalidates the iterator, so the loop goes on from the one that remove
                // returns.
                it = remove(it);
            } else {
                ++it;
            }
        }
    }

    int pollTimeoutMilliseconds() const {
        constexpr int idleWait = 60'000;
        if (transfers_.empty()) return idleWait;
        auto nearest =
            (*std::min_element(transfers_.begin(), transfers_.end(), [](const auto& a, const auto& b) {
                return a->deadline() < b->deadline();
            }))->deadline();
        // Rounding up avoids waking just before the deadline and polling again in vain: 1.2 ms
        // becomes 2. A deadline already past gives 0, and one 90 s away is capped at 60,000.
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(nearest - SteadyClock::now()).count();
        return static_cast<int>(std::clamp<long long>(wait, 0, idleWait));
    }

    std::vector<std::unique_ptr<Transfer>>::iterator remove(
        std::vector<std::unique_ptr<Transfer>>::iterator it) {
        // The handle must leave the multi handle before erase destroys the transfer and cleans the
        // handle up.
        curl_multi_remove_handle(multi_, (*it)->easy);
        return transfers_.erase(it);
    }

    // Must stay declared before callbacks_, whose constructor reads the queue label from it.
    const URLSessionConfiguration configuration_;
    dispatch::SerialQueue callbacks_;
    CURLM* multi_ = nullptr;
    std::atomic<std::uint64_t> nextIdentifier_{1};

    // Guards starting_, stopped_ and stopping_.
    std::mutex mutex_;
    std::deque<std::shared_ptr<URLSessionDataTask>> starting_;
    std::vector<std::shared_ptr<URLSessionDataTask>> stopped_;
    bool stopping_ = false;

    // Touched by the transfer thread only.
    std::vector<std::unique_ptr<Transfer>> transfers_;
    std::thread worker_;
};

}  // namespace detail

URLSession::URLSession() : URLSession(URLSessionConfiguration()) {}

URLSession::URLSession(URLSessionConfiguration configuration)
    : engine_(std::make_shared<detail::SessionEngine>(std::move(configuration))) {}

// Shutting down here, not just in the engine's destructor, ends the work even while something else
// still shares ownership of the engine.
URLSession::~URLSession() { engine_->shutdown(); }

std::shared_ptr<URLSession> URLSession::shared() {
    // The main queue is made first so that it is destroyed after the session at exit: the
    // completions that the session's end still runs may post to it.
    static const std::shared_ptr<URLSession> session = [] {
        dispatch::RunLoop::main();
        return std::make_shared<URLSession>();
    }();
    return session;
}

std::shared_ptr<URLSessionDataTask> URLSession::dataTask(URLRequest request, DataTaskCompletion completion) {
    // The task is given the engine as its host; nothing is queued until startTask is called.
    return engine_->makeTask(std::move(request), std::move(completion), engine_);
}

dispatch::SerialQueue& URLSession::callbackQueue() const { return engine_->callbackQueue(); }

const URLSessionConfiguration& URLSession::configuration() const { return engine_->configuration(); }

}  // namespace platform::net
