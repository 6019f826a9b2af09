/*
 * Tests the version check from the reply text up to the network. Conv_Version turns a reply such
 * as "VER. 1.007" into 1007. parse_http_url accepts only plain http addresses, and
 * parse_http_response gives a body only for a 2xx reply whose framing holds. query_version and
 * Check_Version are run against a local HttpTestServer, reached through the ZEVIROVAVE_SERVER
 * environment variable or an explicit URL. Each case sets the canned answer with respond() before
 * querying, and the requests the server recorded are read back afterwards.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "common/http_test_server.h"
#include "shell/http_client.h"
#include "shell/product.h"
#include "shell/version_check.h"

using zvtest::HttpTestServer;

TEST(ConvVersion, Table) {
    struct Case {
        const char* text;
        int expected;
    };
    // Conv_Version takes the text after the first blank, or the whole text if there is none, and
    // trims the blanks around it. It then reads five characters: a digit, one unread character and
    // three digits. So "VER. 1.007" gives "1.007" and 1*1000 + 7 = 1007. Fewer than five
    // characters, or a non-digit where a digit is read, gives -1.
    const Case cases[] = {
        {"VER. 1.007", 1007},
        {"VER. 1.006", 1006},
        {"VER. 0.000", 0},
        {"VER. 1.1", -1},          // too short
        {"", -1},
        {"VER.", -1},              // nothing after the (missing) blank but four characters
        {"1.006", 1006},           // no blank: the whole text
        {"VER.   2.345  ", 2345},  // blanks around the version
        {"VER. 1.0071", 1007},     // characters after the fifth are ignored
        {"VER. 1x007", 1007},      // the second character is never read
        {"VER. a.bcd", -1},
        {"VER. 1.0 7", -1},
        {"VER 1.006 beta", 1006},  // only the first blank splits
    };
    // The text is printed in quotes so that the empty case shows in a failure.
    for (const auto& c : cases) EXPECT_EQ(zv::Conv_Version(c.text), c.expected) << '"' << c.text << '"';
}

TEST(HttpUrl, ParsesOnlyPlainHttpAddresses) {
    // The fragment is dropped from the target, and the Host header keeps the port as written.
    auto u = zv::parse_http_url("http://127.0.0.1:8080/home/x.asp?a=b#frag");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->host, "127.0.0.1");
    EXPECT_EQ(u->port, 8080);
    EXPECT_EQ(u->target, "/home/x.asp?a=b");
    EXPECT_EQ(u->host_header, "127.0.0.1:8080");

    // The scheme matches in any case, an IPv6 host loses its brackets, and a missing port becomes
    // 80; a query with no path gets the target "/".
    u = zv::parse_http_url("HTTP://[::1]/");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->host, "::1");
    EXPECT_EQ(u->port, 80);
    u = zv::parse_http_url("http://example.test?x=1");
    ASSERT_TRUE(u);
    EXPECT_EQ(u->target, "/?x=1");

    // Refused: any other scheme, a missing address part or host, port 0 or above 65535, a
    // non-numeric port, user info, an unclosed bracket, and a blank or CR/LF in the target.
    for (const char* bad : {"https://127.0.0.1/", "ftp://h/", "127.0.0.1/x", "http://", "http://:80/",
                            "http://h:0/", "http://h:70000/", "http://h:8a/", "http://user@h/", "http://[::1/",
                            "http://h/a b", "http://h/a\r\nX: y"})
        EXPECT_FALSE(zv::parse_http_url(bad)) << bad;
}

TEST(HttpResponse, BodyOnlyFor2xx) {
    struct Case {
        std::string raw;
        std::optional<std::string> body;
    };
    // Content-Length cuts the body, and a body shorter than it fails. Chunk extensions after ';'
    // are ignored. A chunk size that is not hex fails, and so does one beyond the data (hex 40 is
    // 64 bytes, but only 4 follow). 204 gives an empty body, bare LF line ends are accepted, and a
    // missing status line fails.
    const Case cases[] = {
        {"HTTP/1.0 200 OK\r\n\r\nVER. 1.007", "VER. 1.007"},
        {"HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nabcdef", "abc"},
        {"HTTP/1.1 200 OK\r\ncontent-length: 10\r\n\r\nabc", std::nullopt},  // cut short
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nVER.\r\n6; x=y\r\n 1.007\r\n0\r\n\r\n",
         "VER. 1.007"},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nVER.\r\n", std::nullopt},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n40\r\nVER.\r\n0\r\n\r\n", std::nullopt},
        {"HTTP/1.0 204 No Content\r\n\r\n", ""},
        {"HTTP/1.0 404 Not Found\r\n\r\nVER. 9.999", std::nullopt},
        {"HTTP/1.0 302 Found\r\nLocation: /x\r\n\r\n", std::nullopt},
        {"HTTP/1.0 500 Oops\r\n\r\n", std::nullopt},
        {"HTTP/1.0 200 OK\nServer: x\n\nbare newlines", "bare newlines"},
        {"VER. 1.007", std::nullopt},
        {"HTTP/1.0 2", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(zv::parse_http_response(c.raw), c.body) << c.raw;
}

TEST(CheckVersion, AgainstLocalServer) {
    HttpTestServer server;
    zvtest::ScopedEnv env("ZEVIROVAVE_SERVER", server.base_url());
    // A 2000 ms time-out for each request.
    zv::PosixHttpClient http{std::chrono::milliseconds(2000)};
    struct Case {
        std::string response;
        std::string reply;
        int remote;
        bool newer;
    };
    // The reply is trimmed. A reading of 0.000 gives remote -1 here, although Conv_Version gives
    // 0. A non-2xx status or a body longer than kMaxReply gives an empty reply. Own is 1006, so
    // only a remote above 1006 is newer.
    const Case cases[] = {
        {HttpTestServer::ok("VER. 1.007"), "VER. 1.007", 1007, true},
        {HttpTestServer::ok("  VER. 1.007\r\n"), "VER. 1.007", 1007, true},
        {HttpTestServer::ok("VER. 1.006"), "VER. 1.006", 1006, false},
        {HttpTestServer::ok("VER. 1.005"), "VER. 1.005", 1005, false},
        {HttpTestServer::ok("VER. 0.000"), "VER. 0.000", -1, false},
        {HttpTestServer::ok("ver. 0.000"), "ver. 0.000", -1, false},
        {HttpTestServer::ok("VER. 1.1"), "VER. 1.1", -1, false},
        {HttpTestServer::ok(""), "", -1, false},
        {"HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\nVER. 9.999", "", -1, false},
        {HttpTestServer::ok(std::string(zv::PosixHttpClient::kMaxReply + 10, '9')), "", -1, false},
    };
    // Each case queries twice, with query_version and then Check_Version, so the server sees two
    // requests per case and both must agree on newer.
    for (const auto& c : cases) {
        server.respond(c.response);
        zv::VersionReply r = zv::query_version(http);
        EXPECT_EQ(r.reply, c.reply) << c.response.substr(0, 80);
        EXPECT_EQ(r.own, 1006);
        EXPECT_EQ(r.remote, c.remote) << c.reply;
        EXPECT_EQ(r.newer, c.newer) << c.reply;
        EXPECT_EQ(zv::Check_Version(http), c.newer) << c.reply;
    }

    // What goes over the wire: one plain HTTP/1.0 GET of the version page.
    auto requests = server.requests();
    ASSERT_FALSE(requests.empty());
    const std::string& req = requests.front();
    // rfind with position 0 tests for a prefix: the request line must begin exactly so.
    EXPECT_EQ(req.rfind("GET /home/download/GetversionSW.asp?nomesw=SW48T15 HTTP/1.0\r\n", 0), 0u) << req;
    EXPECT_NE(req.find("\r\nHost: 127.0.0.1:" + std::to_string(server.port()) + "\r\n"), std::string::npos);
    EXPECT_NE(req.find("\r\nAccept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"),
              std::string::npos);
    // No cookie is sent with the request.
    EXPECT_EQ(req.find("Cookie"), std::string::npos);
}

// A server that keeps the connection open after its reply: the reply ends by
// its own framing, so the answer comes at once, not at the time-out.
TEST(CheckVersion, ReplyEndsAtItsLengthWhenTheServerKeepsTheConnection) {
    HttpTestServer server;
    server.keep_open(true);
    // The 20 s time-out lies far above the 5 s bound below, so passing shows that the reply ended
    // by its Content-Length or by its final zero chunk.
    zv::PosixHttpClient http{std::chrono::milliseconds(20000)};
    const std::string url = server.base_url() + "/home/download/GetversionSW.asp";
    for (const std::string& response :
         {HttpTestServer::ok("VER. 1.007"),
          std::string("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nVER. \r\n5\r\n1.007\r\n0\r\n\r\n")}) {
        server.respond(response);
        auto start = std::chrono::steady_clock::now();
        zv::VersionReply r = zv::query_version(http, url);
        EXPECT_EQ(r.reply, "VER. 1.007") << response;
        EXPECT_TRUE(r.newer);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << response;
    }
}

TEST(CheckVersion, SilentOrMissingServerCountsAsEmptyReply) {
    HttpTestServer server;
    server.respond(HttpTestServer::ok("VER. 1.007"));
    // The server accepts the connection but never answers.
    server.silent(true);
    zv::PosixHttpClient http{std::chrono::milliseconds(300)};

    auto start = std::chrono::steady_clock::now();
    zv::VersionReply r = zv::query_version(http, server.base_url() + "/home/download/GetversionSW.asp");
    auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.reply, "");
    EXPECT_FALSE(r.newer);
    // Gives up on its own instead of hanging on the open connection.
    EXPECT_LT(waited, std::chrono::seconds(10));
    // Exactly one request was made, so nothing is retried after the time-out.
    EXPECT_EQ(server.requests().size(), 1u);

    // Nothing listens on closed_port, so the connection fails and Check_Version reports false; an
    // https address is refused before any connection.
    zvtest::ScopedEnv env("ZEVIROVAVE_SERVER", "http://127.0.0.1:" + std::to_string(zvtest::closed_port()));
    EXPECT_FALSE(zv::Check_Version(http));
    zvtest::ScopedEnv env2("ZEVIROVAVE_SERVER", "https://127.0.0.1:1");
    EXPECT_EQ(zv::query_version(http).reply, "");
}
