#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace velmora::testing {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// What the server received: the request line, the header fields as they arrived and the body.
struct RecordedRequest {
    std::string method;
    std::string target;
    HeaderList headers{};
    std::string body;

    // The first field of that name, compared without regard to case.
    std::optional<std::string> header(std::string_view name) const;
    std::size_t headerCount(std::string_view name) const;
};

// What the server answers to the next request.
struct ScriptedResponse {
    int status = 200;
    std::string reason = "OK";
    HeaderList headers{};
    std::string body{};
    // Without a length the body ends when the connection closes.
    bool sendContentLength = true;
    // Answers nothing and keeps the connection open until the client leaves or the server stops.
    bool hold = false;
};

// A tiny HTTP/1.1 server on 127.0.0.1 with a port of the system's choosing, on a thread of its
// own. It serves one connection at a time, one request a connection, answering with the scripted
// responses in order (404 once they run out).
class LoopbackHTTPServer {
public:
    LoopbackHTTPServer();
    ~LoopbackHTTPServer();
    LoopbackHTTPServer(const LoopbackHTTPServer&) = delete;
    LoopbackHTTPServer& operator=(const LoopbackHTTPServer&) = delete;

    std::uint16_t port() const { return port_; }
    std::string url(const std::string& path = "/") const;

    void respond(ScriptedResponse response);
    std::vector<RecordedRequest> requests() const;
    // Waits until at least `count` requests have arrived; false when the time ran out first.
    bool waitForRequests(std::size_t count,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

    // A loopback port that nothing listens on (it was bound, then closed again).
    static std::uint16_t closedPort();

private:
    void serve();
    void handle(int connection);
    bool readMore(int connection, std::string& buffer);
    void waitForClientToLeave(int connection);

    int listener_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::uint16_t port_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    std::deque<ScriptedResponse> script_;
    std::vector<RecordedRequest> requests_;
    std::thread thread_;
};

}  // namespace velmora::testing
