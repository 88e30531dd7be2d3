/*
 * Fetches from a small HTTP server run on a second thread and checks that a result is either the
 * whole body or a failure with a reason. SetUp and TearDown start and stop that server around a
 * fixture test; the last test goes without it.
 */
#include "platform/net/HttpFetch.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <thread>

namespace Kelvo3D::Platform {
namespace {

// A real HTTP server on loopback serving a few answers.
class HttpFetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        _server.Get("/picture", [](const httplib::Request&, httplib::Response& r) { r.set_content(std::string(1000, 'p'), "image/png"); });
        _server.Get("/missing", [](const httplib::Request&, httplib::Response& r) { r.status = 404; });
        _server.Get("/moved", [](const httplib::Request&, httplib::Response& r) { r.set_redirect("/picture"); });
        // Binding first makes the port known before the thread starts, so Url can be used without
        // waiting for it.
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        // Gives the server up to about 1 s (500 × 2 ms) to start.
        for (int i = 0; i < 500 && !_server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    void TearDown() override {
        // Has to come before the join: listening returns only once the server is stopped.
        _server.stop();
        _thread.join();
    }
    std::string Url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }

    httplib::Server _server;
    int _port = 0;
    std::thread _thread;
};

TEST_F(HttpFetchTest, AnswersAreWholeBoundedOrRefusedWithAReason) {
    struct Case {
        std::string Url;
        std::size_t MaxBytes;
        bool Ok;
        std::size_t Size;
        const char* Error;
    } cases[] = {
        {Url("/picture"), 4096, true, 1000, ""},
        {Url("/moved"), 4096, true, 1000, ""},
        {Url("/picture"), 999, false, 0, "larger than 999 bytes"},
        {Url("/missing"), 4096, false, 0, "HTTP 404"},
        {"ftp://127.0.0.1/picture", 4096, false, 0, "not an http or https address"},
        {"http://", 4096, false, 0, "names no host"},
    };
    for (const auto& c : cases) {
        HttpFetchOptions options;
        options.MaxBytes = c.MaxBytes;
        const auto result = HttpGet(c.Url, options);
        EXPECT_EQ(result.Ok, c.Ok) << c.Url;
        EXPECT_EQ(result.Body.size(), c.Size) << c.Url;
        EXPECT_NE(result.Error.find(c.Error), std::string::npos) << c.Url << ": " << result.Error;
    }
}

TEST(HttpFetchNoServerTest, NobodyListeningIsAFailureNotAnEmptyPicture) {
    HttpFetchOptions options;
    options.Timeout = std::chrono::milliseconds(2000);
    const auto result = HttpGet("http://127.0.0.1:9/picture", options);
    EXPECT_FALSE(result.Ok);
    // No answer arrived, so there is no HTTP status to report.
    EXPECT_EQ(result.Status, 0);
    EXPECT_FALSE(result.Error.empty());
}

}  // namespace
}  // namespace Kelvo3D::Platform
