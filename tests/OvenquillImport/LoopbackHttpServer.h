/*
 * Serves scripted HTTP replies to client code and keeps a copy of what the clients sent. The
 * constructor binds and starts an accept thread, which starts one worker per connection; the
 * worker reads the request head, records it, looks up a handler by path and writes the reply.
 * mutex_ guards the routes, the recorded requests and the worker list, while stopping_ is the flag
 * that ends the waiting loops. Routes can be added while the server runs, but a request that
 * arrives before its route gets a 404.
 */
#pragma once

// A small HTTP/1.1 server on 127.0.0.1 for tests: it listens on a free port,
// answers each connection from a table of routes on its own thread and closes
// the connection after one answer. Everything stops in the destructor.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace ovenquill::testing {

class LoopbackHttpServer {
public:
    // Only the head of a request is kept. target still holds the query string, although routing
    // ignores it.
    struct Request {
        std::string method;
        std::string target;
        std::map<std::string, std::string> headers;  // names lower-cased
    };

    struct Reply {
        int status = 200;
        std::vector<std::pair<std::string, std::string>> headers;
        std::string body;
        // Without a Content-Length the body runs until the connection closes.
        bool sendContentLength = true;
        // Send this many body bytes, then nothing more until the client hangs
        // up or the server stops.
        std::size_t stallAfterBodyBytes = std::string::npos;
    };

    using Handler = std::function<Reply(const Request&)>;

    LoopbackHttpServer() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listener_ < 0) throw std::runtime_error("socket failed");
        int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port, so parallel test runs do not collide;
        // getsockname reads back the number.
        address.sin_port = 0;
        // The destructor does not run when the constructor throws, so the listener is closed by
        // hand here.
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 16) != 0) {
            ::close(listener_);
            throw std::runtime_error("bind or listen failed");
        }
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    // The acceptor is joined first, so no worker can be added afterwards. The workers are then
    // joined without the lock, because serve() takes the same mutex and holding it here could
    // deadlock. A handler that blocks holds this up, as stopping_ is only looked at between waits.
    ~LoopbackHttpServer() {
        stopping_ = true;
        acceptor_.join();
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(mutex_);
            workers.swap(workers_);
        }
        for (auto& w : workers) w.join();
        ::close(listener_);
    }

    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    void route(const std::string& path, Handler handler) {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(handler);
    }

    void route(const std::string& path, Reply reply) {
        // The lambda owns the reply and returns a copy, so one route can answer many requests.
        route(path, [reply = std::move(reply)](const Request&) { return reply; });
    }

    int port() const { return port_; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    // Returns a copy, so a test can walk the list while workers still append. The order is that in
    // which heads were recorded, not that of connecting.
    std::vector<Request> requests() const {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void acceptLoop() {
        while (!stopping_) {
            pollfd p{listener_, POLLIN, 0};
            // The 20 ms timeout bounds how long the loop goes without checking stopping_.
            if (::poll(&p, 1, 20) <= 0) continue;
            int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            std::lock_guard lock(mutex_);
            // Finished workers stay in the list until the destructor joins them.
            workers_.emplace_back([this, connection] {
                serve(connection);
                ::close(connection);
            });
        }
    }

    // Waits for the socket; false when the server stops or the peer is gone.
    bool waitFor(int fd, short events, int milliseconds = 20) {
        for (;;) {
            if (stopping_) return false;
            pollfd p{fd, events, 0};
            // A timeout or an interrupted poll goes round again, so milliseconds sets how often
            // stopping_ is checked, not how long to wait in total.
            int n = ::poll(&p, 1, milliseconds);
            if (n < 0 && errno != EINTR) return false;
            // The requested event wins over an error flag, and a bare hang-up also counts as
            // ready; the recv or send that follows then finds out what happened.
            if (n > 0) return !(p.revents & (POLLERR | POLLNVAL)) || (p.revents & events);
        }
    }

    void serve(int fd) {
        std::string head;
        char buffer[4096];
        // The head can arrive in several pieces, so the whole text so far is searched after each
        // one.
        while (head.find("\r\n\r\n") == std::string::npos) {
            if (!waitFor(fd, POLLIN)) return;
            ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            head.append(buffer, static_cast<std::size_t>(n));
            if (head.size() > 65536) return;
        }
        Request request = parse(head.substr(0, head.find("\r\n\r\n")));
        // The handler is copied out under the lock and called after it is released, so it may call
        // route() or requests() itself and a slow one does not hold up other connections.
        Handler handler;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(request);
            // "/a?x=1" is looked up as "/a". Without a '?' the find gives npos and the whole
            // target is kept.
            std::string path = request.target.substr(0, request.target.find('?'));
            auto it = routes_.find(path);
            if (it != routes_.end()) handler = it->second;
        }
        Reply reply = handler ? handler(request) : Reply{404, {}, "not found"};

        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
        // A reply that lists its own Content-Length needs sendContentLength off, or both lines go
        // out.
        for (const auto& [name, value] : reply.headers) out.append(name).append(": ").append(value).append("\r\n");
        if (reply.sendContentLength) out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        if (!sendAll(fd, out)) return;
        // npos is the largest size, so the whole body is sent unless a stall is set. A 10-byte
        // body with a stall after 4 still announces 10 bytes but sends 4, leaving the client
        // waiting for the rest.
        std::size_t bodyBytes = std::min(reply.body.size(), reply.stallAfterBodyBytes);
        if (!sendAll(fd, std::string_view(reply.body).substr(0, bodyBytes))) return;
        if (reply.stallAfterBodyBytes != std::string::npos) {
            // Hold the connection open until the client gives up.
            while (waitFor(fd, POLLIN)) {
                ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) return;
            }
            return;
        }
        ::shutdown(fd, SHUT_WR);
    }

    bool sendAll(int fd, std::string_view data) {
        while (!data.empty()) {
            if (!waitFor(fd, POLLOUT)) return false;
            // MSG_NOSIGNAL turns a write to a closed peer into an error return; SIGPIPE would end
            // the whole test process.
            ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
            if (n < 0) {
                if (errno == EINTR || errno == EAGAIN) continue;
                return false;
            }
            data.remove_prefix(static_cast<std::size_t>(n));
        }
        return true;
    }

    static Request parse(const std::string& head) {
        Request r;
        std::size_t lineEnd = head.find("\r\n");
        std::string first = head.substr(0, lineEnd);
        std::size_t a = first.find(' ');
        std::size_t b = first.find(' ', a + 1);
        r.method = first.substr(0, a);
        // For "GET /a?x=1 HTTP/1.1" a is 3 and b is 10, so the target is the 6 characters from
        // index 4.
        r.target = first.substr(a + 1, b - a - 1);
        std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (pos < head.size()) {
            std::size_t end = head.find("\r\n", pos);
            // The last header line has no line break, since serve() cuts the head before the blank
            // line.
            if (end == std::string::npos) end = head.size();
            std::string line = head.substr(pos, end - pos);
            std::size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string name = line.substr(0, colon);
                for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                std::string value = line.substr(colon + 1);
                while (!value.empty() && value.front() == ' ') value.erase(0, 1);
                // A repeated header keeps its last value.
                r.headers[name] = value;
            }
            pos = end + 2;
        }
        return r;
    }

    static std::string reason(int status) {
        switch (status) {
            case 200:
                return "OK";
            case 301:
                return "Moved Permanently";
            case 302:
                return "Found";
            case 303:
                return "See Other";
            case 307:
                return "Temporary Redirect";
            case 308:
                return "Permanent Redirect";
            case 404:
                return "Not Found";
            case 500:
                return "Internal Server Error";
            default:
                return "Status";
        }
    }

    int listener_ = -1;
    int port_ = 0;
    // Atomic because the acceptor and the workers read it without taking mutex_.
    std::atomic<bool> stopping_{false};
    std::thread acceptor_;
    // Mutable so that the const requests() can lock it.
    mutable std::mutex mutex_;
    std::vector<std::thread> workers_;
    std::map<std::string, Handler> routes_;
    std::vector<Request> requests_;
};

}  // namespace ovenquill::testing
