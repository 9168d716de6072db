/*
 * Runs an HTTP server inside the test process so that client code can be exercised over a real
 * socket. One background thread accepts a connection, reads a whole request, records it, takes the
 * next scripted response and writes it out, while test threads reach the script and the recorded
 * requests through mutex_. A pipe stops the thread: its read end is polled next to the listener
 * and the connection, so the destructor can end a wait that has no timeout.
 */
#include "support/LoopbackHTTPServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace velmora::testing {
namespace {

bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

std::string trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return std::string(text);
}

int loopbackSocket(sockaddr_in& address) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("bind failed");
    }
    return fd;
}

void sendAll(int connection, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        // send may take part of the data, so the loop goes on from what was accepted. MSG_NOSIGNAL
        // turns a departed client into an error return instead of a SIGPIPE that would end the
        // test process.
        ssize_t n = ::send(connection, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (sameName(key, name)) return value;
    }
    return std::nullopt;
}

std::size_t RecordedRequest::headerCount(std::string_view name) const {
    return static_cast<std::size_t>(std::count_if(
        headers.begin(), headers.end(), [&](const auto& field) { return sameName(field.first, name); }));
}

LoopbackHTTPServer::LoopbackHTTPServer() {
    sockaddr_in address{};
    listener_ = loopbackSocket(address);
    port_ = ntohs(address.sin_port);
    int pipeEnds[2];
    if (::listen(listener_, 16) != 0 || ::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        ::close(listener_);
        throw std::runtime_error("listen failed");
    }
    wakeRead_ = pipeEnds[0];
    wakeWrite_ = pipeEnds[1];
    // Started last, since serve() uses the listener and the pipe at once.
    thread_ = std::thread([this] { serve(); });
}

LoopbackHTTPServer::~LoopbackHTTPServer() {
    char stop = 's';
    // The byte is never read, so the pipe stays readable and both the poll in readMore() and the
    // next one in serve() see the stop. The descriptors are closed after the join because the
    // thread uses them until then.
    [[maybe_unused]] auto written = ::write(wakeWrite_, &stop, 1);
    thread_.join();
    ::close(listener_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

std::string LoopbackHTTPServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void LoopbackHTTPServer::respond(ScriptedResponse response) {
    std::lock_guard lock(mutex_);
    script_.push_back(std::move(response));
}

std::vector<RecordedRequest> LoopbackHTTPServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

bool LoopbackHTTPServer::waitForRequests(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The predicate is checked before sleeping, so requests that arrived earlier count, and
    // spurious wake-ups do not end the wait.
    return arrived_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

std::uint16_t LoopbackHTTPServer::closedPort() {
    sockaddr_in address{};
    int fd = loopbackSocket(address);
    ::close(fd);
    return ntohs(address.sin_port);
}

void LoopbackHTTPServer::serve() {
    for (;;) {
        pollfd fds[2] = {{listener_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents) return;
        int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        handle(connection);
        ::close(connection);
    }
}

// Appends up to 4096 bytes. False means the client closed, the socket failed or the server is
// stopping; callers treat these alike and give up reading.
bool LoopbackHTTPServer::readMore(int connection, std::string& buffer) {
    pollfd fds[2] = {{connection, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    if (::poll(fds, 2, -1) <= 0 || fds[1].revents) return false;
    char chunk[4096];
    ssize_t n = ::recv(connection, chunk, sizeof chunk, 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<std::size_t>(n));
    return true;
}

void LoopbackHTTPServer::waitForClientToLeave(int connection) {
    std::string ignored;
    while (readMore(connection, ignored)) ignored.clear();
}

void LoopbackHTTPServer::handle(int connection) {
    std::string buffer;
    std::size_t headEnd;
    while ((headEnd = buffer.find("\r\n\r\n")) == std::string::npos) {
        if (!readMore(connection, buffer)) return;
    }
    RecordedRequest request;
    std::string_view head(buffer.data(), headEnd);
    auto lineEnd = head.find("\r\n");
    std::string_view requestLine = head.substr(0, lineEnd);
    auto firstSpace = requestLine.find(' ');
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from 4.
    auto secondSpace = requestLine.find(' ', firstSpace + 1);
    request.method = std::string(requestLine.substr(0, firstSpace));
    request.target = std::string(requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1));
    while (lineEnd != std::string_view::npos) {
        auto start = lineEnd + 2;
        lineEnd = head.find("\r\n", start);
        auto line =
            head.substr(start, lineEnd == std::string_view::npos ? std::string_view::npos : lineEnd - start);
        auto colon = line.find(':');
        if (colon != std::string_view::npos) {
            request.headers.emplace_back(std::string(line.substr(0, colon)), trim(line.substr(colon + 1)));
        }
    }
    std::size_t length = 0;
    if (auto declared = request.header("Content-Length")) length = std::stoul(*declared);
    std::string body = buffer.substr(headEnd + 4);
    while (body.size() < length) {
        if (!readMore(connection, body)) return;
    }
    request.body = body.substr(0, length);
    // Read now, because the request is moved into requests_ below.
    const bool headOnly = request.method == "HEAD";

    ScriptedResponse response{404, "Not Found", {}, "", true, false};
    {
        std::lock_guard lock(mutex_);
        requests_.push_back(std::move(request));
        if (!script_.empty()) {
            response = std::move(script_.front());
            script_.pop_front();
        }
    }
    // Signalled before the answer goes out, so waitForRequests() can return while the client is
    // still waiting; this also makes held requests observable.
    arrived_.notify_all();
    if (response.hold) {
        waitForClientToLeave(connection);
        return;
    }

    std::string out = "HTTP/1.1 " + std::to_string(response.status) + " " + response.reason + "\r\n";
    for (const auto& [name, value] : response.headers) out += name + ": " + value + "\r\n";
    if (response.sendContentLength) out += "Content-Length: " + std::to_string(response.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    // A HEAD answer keeps the Content-Length of the scripted body but leaves the body out.
    if (!headOnly) out += response.body;
    sendAll(connection, out);
    ::shutdown(connection, SHUT_WR);
    // Closing a socket with unread input can reset the connection and cost the client the
    // response, so input is drained until the client closes.
    waitForClientToLeave(connection);
}

}  // namespace velmora::testing
