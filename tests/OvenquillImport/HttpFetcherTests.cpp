#include "OvenquillImport/HttpFetcher.h"

#include "OvenquillImport/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <semaphore>
#include <stdexcept>
#include <thread>

using namespace ovenquill;
using ovenquill::testing::LoopbackHttpServer;
using namespace std::chrono_literals;

namespace {

HttpRequest requestFor(const std::string& url, std::size_t cap = 1000) {
    return HttpRequest{*Url::parse(url), {{"Accept", "text/html"}}, cap};
}

HttpFetchError::Kind fetchErrorKind(const HttpRequest& request, const HttpSession& session = {},
                                    std::stop_token stop = {}) {
    try {
        HttpFetcher::get(request, session, stop);
    } catch (const HttpFetchError& e) {
        return e.kind();
    }
    ADD_FAILURE() << "the fetch succeeded";
    return HttpFetchError::Kind::connectionLost;
}

LoopbackHttpServer::Reply redirectTo(const std::string& location, int status = 302) {
    return {status, {{"Location", location}}, "moved"};
}

}  // namespace

TEST(HttpFetcher, SendsTheCallersHeadersAndReturnsTheBody) {
    LoopbackHttpServer server;
    server.route("/page", LoopbackHttpServer::Reply{200, {{"Content-Type", "text/html"}}, "<p>hello</p>"});
    HttpRequest request{*Url::parse(server.url("/page?x=1")),
                        {{"Accept", "text/html,application/xhtml+xml"}, {"User-Agent", "Test agent/1.0"}},
                        1000};
    HttpResponse response = HttpFetcher::get(request);
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_TRUE(response.isSuccess());
    EXPECT_EQ(response.body, "<p>hello</p>");
    EXPECT_FALSE(response.exceededMaximumBodyBytes);

    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].target, "/page?x=1");
    EXPECT_EQ(seen[0].headers["accept"], "text/html,application/xhtml+xml");
    EXPECT_EQ(seen[0].headers["user-agent"], "Test agent/1.0");
    EXPECT_EQ(seen[0].headers.count("cookie"), 0u);
    EXPECT_EQ(seen[0].headers.count("authorization"), 0u);
    EXPECT_EQ(seen[0].headers.count("accept-encoding"), 0u);
}

TEST(HttpFetcher, ReportsEveryStatusAndReadsOnlySuccessfulBodies) {
    LoopbackHttpServer server;
    struct Case {
        int status;
        bool success;
    };
    for (Case c : {Case{200, true}, Case{204, true}, Case{299, true}, Case{304, false}, Case{404, false},
                   Case{410, false}, Case{500, false}}) {
        std::string path = "/status" + std::to_string(c.status);
        server.route(path, LoopbackHttpServer::Reply{c.status, {}, c.status == 204 ? "" : "body"});
        HttpResponse response = HttpFetcher::get(requestFor(server.url(path)));
        EXPECT_EQ(response.statusCode, c.status);
        EXPECT_EQ(response.isSuccess(), c.success) << c.status;
        EXPECT_EQ(response.body, c.success && c.status != 204 ? "body" : "") << c.status;
    }
}

TEST(HttpFetcher, EnforcesTheBodyCapWhileStreaming) {
    constexpr std::size_t cap = 5'000'000;
    LoopbackHttpServer server;
    struct Case {
        std::size_t size;
        bool declared;  // the server sends a Content-Length
        bool exceeds;
    };
    for (Case c : {Case{cap, true, false}, Case{cap + 1, true, true}, Case{cap, false, false},
                   Case{cap + 1, false, true}, Case{cap * 4, false, true}}) {
        std::string path = "/body" + std::to_string(c.size) + (c.declared ? "d" : "u");
        LoopbackHttpServer::Reply reply{200, {}, std::string(c.size, 'x')};
        reply.sendContentLength = c.declared;
        server.route(path, reply);
        HttpResponse response = HttpFetcher::get(requestFor(server.url(path), cap));
        EXPECT_EQ(response.statusCode, 200);
        EXPECT_EQ(response.exceededMaximumBodyBytes, c.exceeds) << c.size << (c.declared ? " declared" : "");
        EXPECT_EQ(response.body.size(), c.exceeds ? 0 : c.size);
    }
}

TEST(HttpFetcher, AnOversizedErrorPageReportsItsStatus) {
    LoopbackHttpServer server;
    server.route("/missing", LoopbackHttpServer::Reply{404, {}, std::string(6'000'000, 'x')});
    HttpResponse response = HttpFetcher::get(requestFor(server.url("/missing"), 5'000'000));
    EXPECT_EQ(response.statusCode, 404);
    EXPECT_FALSE(response.exceededMaximumBodyBytes);
    EXPECT_TRUE(response.body.empty());
}

TEST(HttpFetcher, FollowsAtMostFiveRedirectsOverHttpOnly) {
    LoopbackHttpServer server;
    server.route("/final", LoopbackHttpServer::Reply{200, {}, "arrived"});
    // /hopN redirects N more times before /final.
    for (int n = 1; n <= 6; ++n) {
        std::string next = n == 1 ? "/final" : "/hop" + std::to_string(n - 1);
        int status = std::vector<int>{301, 302, 303, 307, 308, 302}[static_cast<std::size_t>(n - 1)];
        server.route("/hop" + std::to_string(n), redirectTo(server.url(next), status));
    }
    server.route("/relative", redirectTo("final"));

    HttpResponse five = HttpFetcher::get(requestFor(server.url("/hop5")));
    EXPECT_EQ(five.statusCode, 200);
    EXPECT_EQ(five.body, "arrived");
    EXPECT_EQ(five.finalURL.text(), server.url("/final"));

    EXPECT_EQ(HttpFetcher::get(requestFor(server.url("/relative"))).body, "arrived");
    EXPECT_EQ(fetchErrorKind(requestFor(server.url("/hop6"))), HttpFetchError::Kind::tooManyRedirects);

    server.route("/to-ftp", redirectTo("ftp://127.0.0.1/recipe.html"));
    server.route("/to-file", redirectTo("file:///etc/passwd"));
    server.route("/to-credentials",
                 redirectTo("http://cook:secret@127.0.0.1:" + std::to_string(server.port()) + "/final"));
    for (const char* path : {"/to-ftp", "/to-file", "/to-credentials"}) {
        EXPECT_EQ(fetchErrorKind(requestFor(server.url(path))), HttpFetchError::Kind::redirectRefused) << path;
    }
    // The refused hops were never requested.
    for (const auto& r : server.requests()) EXPECT_NE(r.target, "/etc/passwd");
}

TEST(HttpFetcher, RefusesAddressesItMayNotContact) {
    for (const char* text : {"ftp://127.0.0.1/recipe", "file:///etc/passwd", "http://user@127.0.0.1/",
                             "http://user:pw@127.0.0.1/", "http://:pw@127.0.0.1/"}) {
        auto url = Url::parse(text);
        ASSERT_TRUE(url) << text;
        EXPECT_FALSE(HttpFetcher::isFetchableURL(*url)) << text;
        EXPECT_EQ(fetchErrorKind(HttpRequest{*url, {}, 100}), HttpFetchError::Kind::unsupportedURL) << text;
    }
    EXPECT_TRUE(HttpFetcher::isFetchableURL(*Url::parse("HTTPS://example.com/a")));
}

TEST(HttpFetcher, ASlowServerHitsTheDeadline) {
    LoopbackHttpServer server;
    LoopbackHttpServer::Reply slow{200, {}, std::string(1000, 'x')};
    slow.stallAfterBodyBytes = 10;
    server.route("/slow", slow);
    HttpSession session;
    session.timeout = 300ms;
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(fetchErrorKind(requestFor(server.url("/slow")), session), HttpFetchError::Kind::timedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);  // a bound, not a measurement
}

TEST(HttpFetcher, NoServerMeansCannotConnect) {
    int port;
    {
        LoopbackHttpServer probe;  // a port that is free once the probe is gone
        port = probe.port();
    }
    EXPECT_EQ(fetchErrorKind(requestFor("http://127.0.0.1:" + std::to_string(port) + "/")),
              HttpFetchError::Kind::cannotConnect);
}

TEST(HttpFetcher, AStopRequestCancelsTheTransfer) {
    LoopbackHttpServer server;
    LoopbackHttpServer::Reply stalled{200, {}, std::string(1000, 'x')};
    stalled.stallAfterBodyBytes = 0;
    server.route("/slow", stalled);

    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_EQ(fetchErrorKind(requestFor(server.url("/slow")), {}, stopped.get_token()),
              HttpFetchError::Kind::cancelled);
    EXPECT_TRUE(server.requests().empty());

    // Each stop comes from the server's side at a point of the exchange; the
    // fetch reports the stop, not what became of the broken-off transfer.
    struct Case {
        const char* name;
        LoopbackHttpServer::Reply reply;
    };
    LoopbackHttpServer::Reply cut{200, {{"Content-Length", "1000"}}, std::string(10, 'x')};
    cut.sendContentLength = false;  // ten bytes of a thousand, then the connection closes
    LoopbackHttpServer::Reply empty{200, {}, ""};
    const Case cases[] = {
        {"while the body stalls", stalled},
        {"before a body that is cut short", cut},
        {"before an answer that arrives whole", empty},
    };
    for (const Case& c : cases) {
        std::stop_source stop;
        server.route("/stop", [&](const LoopbackHttpServer::Request&) {
            stop.request_stop();
            return c.reply;
        });
        try {
            HttpResponse response = HttpFetcher::get(requestFor(server.url("/stop")), {}, stop.get_token());
            // A complete answer may still be delivered when it was all there.
            EXPECT_EQ(std::string(c.name), "before an answer that arrives whole");
            EXPECT_EQ(response.statusCode, 200);
        } catch (const HttpFetchError& error) {
            EXPECT_EQ(error.kind(), HttpFetchError::Kind::cancelled) << c.name << ": " << error.detail();
            EXPECT_STREQ(error.what(), "The request was cancelled.") << c.name;
        }
    }
}

TEST(HttpFetcher, AStopWhileTheServerHoldsTheAnswerCancels) {
    // The handler runs on the server's thread: what it waits on must outlive
    // the server, which joins that thread when it goes.
    std::stop_source stop;
    std::binary_semaphore arrived(0), release(0);
    LoopbackHttpServer server;
    server.route("/held", [&](const LoopbackHttpServer::Request&) {
        arrived.release();
        release.acquire();
        return LoopbackHttpServer::Reply{200, {}, "late"};
    });
    std::jthread stopper([&] {
        if (arrived.try_acquire_for(30s)) stop.request_stop();
    });
    EXPECT_EQ(fetchErrorKind(requestFor(server.url("/held")), {}, stop.get_token()), HttpFetchError::Kind::cancelled);
    release.release();
}

TEST(HttpFetcher, ServesSeveralWorkerThreadsAtOnce) {
    LoopbackHttpServer server;
    for (int i = 0; i < 4; ++i) {
        server.route("/page" + std::to_string(i),
                     LoopbackHttpServer::Reply{200, {}, std::string(100000, static_cast<char>('a' + i))});
    }
    std::vector<std::string> bodies(4);
    {
        std::vector<std::jthread> workers;
        workers.reserve(4);
        for (int i = 0; i < 4; ++i) {
            workers.emplace_back([&, i] {
                bodies[static_cast<std::size_t>(i)] =
                    HttpFetcher::get(requestFor(server.url("/page" + std::to_string(i)), 200000)).body;
            });
        }
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(bodies[static_cast<std::size_t>(i)], std::string(100000, 'a' + i));
}

namespace {

// Answers every connection on 127.0.0.1 with one fixed byte string, whatever
// was asked (a page or a proxy's CONNECT), then closes it.
class FixedAnswerServer {
public:
    explicit FixedAnswerServer(std::string answer) : answer_(std::move(answer)) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0) {
            throw std::runtime_error("bind or listen failed");
        }
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::jthread([this](std::stop_token stop) { serve(stop); });
    }
    ~FixedAnswerServer() {
        thread_.request_stop();
        thread_.join();
        ::close(listener_);
    }
    FixedAnswerServer(const FixedAnswerServer&) = delete;
    FixedAnswerServer& operator=(const FixedAnswerServer&) = delete;

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int port() const { return port_; }
    int connections() const { return connections_; }

private:
    void serve(const std::stop_token& stop) {
        while (!stop.stop_requested()) {
            pollfd p{listener_, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) continue;
            ++connections_;
            std::string head;
            char buffer[4096];
            while (head.find("\r\n\r\n") == std::string::npos && !stop.stop_requested()) {
                pollfd c{connection, POLLIN, 0};
                if (::poll(&c, 1, 20) <= 0) continue;
                ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                head.append(buffer, static_cast<std::size_t>(n));
            }
            (void)::send(connection, answer_.data(), answer_.size(), MSG_NOSIGNAL);
            ::shutdown(connection, SHUT_WR);
            ::close(connection);
        }
    }

    std::string answer_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<int> connections_ = 0;
    std::jthread thread_;
};

// Sets an environment variable for one scope and puts back what was there.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace

TEST(HttpFetcher, ARedirectThroughABrokenProxyFailsCleanly) {
    // The first hop goes straight to the server, which redirects to https;
    // the https hop goes through the proxy from the environment, the same
    // server, whose answer to CONNECT is not one.
    const char* answers[] = {
        "HTTP/1.1 307 x\r\nLocation: https://a/\r\n\r\n",
        "HTTP/1.1 307 x\r\nLocation: https://a/\r\nContent-Length: 0\r\n\r\n",
        "HTTP/1.0 307 x\r\nLocation: https://a/\r\n\r\n",
    };
    for (const char* answer : answers) {
        FixedAnswerServer server(answer);
        ScopedEnvironment proxy("https_proxy", "http://127.0.0.1:" + std::to_string(server.port()));
        ScopedEnvironment direct("no_proxy", "");
        try {
            HttpFetcher::get(requestFor(server.url("/recipe")));
            ADD_FAILURE() << "the fetch succeeded: " << answer;
        } catch (const HttpFetchError& error) {
            EXPECT_EQ(error.kind(), HttpFetchError::Kind::connectionLost) << answer << error.detail();
            EXPECT_STREQ(error.what(), "The network connection was lost.");
        }
        EXPECT_EQ(server.connections(), 2) << answer;
    }
}

// An answer that is not HTTP is the server's fault, not the address's.
TEST(HttpFetcher, AnAnswerThatIsNotHttpCannotBeRead) {
    const char* answers[] = {
        "HTTP/1.1 2OO OK\r\nContent-Length: 2\r\n\r\nok",
        "HTTP/7.0 200 OK\r\nContent-Length: 2\r\n\r\nok",
        "<html>no status line</html>\r\n\r\n",
    };
    for (const char* answer : answers) {
        FixedAnswerServer server(answer);
        try {
            HttpFetcher::get(requestFor(server.url("/recipe")));
            ADD_FAILURE() << "the fetch succeeded: " << answer;
        } catch (const HttpFetchError& error) {
            EXPECT_EQ(error.kind(), HttpFetchError::Kind::badServerResponse) << answer << error.detail();
            EXPECT_STREQ(error.what(), "The server's answer could not be read.");
        }
    }
}
