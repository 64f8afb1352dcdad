// The HTTP exchange against a real server on 127.0.0.1 that records each
// request's raw bytes.
#include "engines/cloud/http_request.h"

#include <gtest/gtest.h>

#include "tests/support/files.h"
#include "tests/support/http_server.h"

namespace korvale::quilmer {
namespace {

// The Accept and Accept-Language lines the request gains when the caller's headers carry neither;
// as std::string they join with + to the other lines in the tables.
const std::string DefaultAccept = DefaultAcceptLine;
const std::string Language = DefaultLanguageLine;

class HttpRequest : public ::testing::Test {
 protected:
  test::HttpServer server;
  std::string url = server.address() + "/p/page.php?q=1";
  // The default Referer line names the requested URL itself.
  std::string referer = "Referer: " + url + "\r\n";

  // What the server must have received: request line, the two lines libcurl
  // always adds, then exactly the lines of `headers`, and the body.
  std::string expectedRequest(const std::string& method, const std::string& headers, const std::string& body) {
    // The empty line after the header lines ends the header block; the body follows it unchanged.
    return method + " /p/page.php?q=1 HTTP/1.1\r\nHost: " + server.address() + "\r\nUser-Agent: " + Agent +
           "\r\n" + headers + "\r\n" + body;
  }
};

// The method and header texts are rewritten in place. POST in any case keeps its spelling and,
// with a body, gains the body-type line and a Content-Length, 7 for "a=1&b=2". Any other method
// becomes GET and sends no body. A default line is added only when no caller line has its name in
// any case, and then after the caller's lines.
TEST_F(HttpRequest, CompletesTheHeadersAndSendsExactlyThem) {
  const struct {
    const char* name;
    std::string method, headers, body;
    std::string methodAfter, headersAfter;
    bool bodySent;
  } cases[] = {
      {"post", "POST", "", "a=1&b=2", "POST",
       DefaultAccept + referer + Language + BodyTypeLine + "Content-Length: 7\r\n", true},
      {"post as written", "post", "", "x", "post", DefaultAccept + referer + Language + BodyTypeLine +
       "Content-Length: 1\r\n", true},
      {"post without body", "POST", "", "", "POST", DefaultAccept + referer + Language, false},
      {"post large enough for libcurl to expect a continue", "POST", "", std::string(1048577, 'x'), "POST",
       DefaultAccept + referer + Language + BodyTypeLine + "Content-Length: 1048577\r\n", true},
      {"get with a body", "GET", "", "ignored", "GET", DefaultAccept + referer + Language, false},
      {"other method", "PUT", "", "ignored", "GET", DefaultAccept + referer + Language, false},
      {"empty method", "", "", "", "GET", DefaultAccept + referer + Language, false},
      {"own accept", "GET", "ACCEPT: text/xml\r\n", "", "GET", "ACCEPT: text/xml\r\n" + referer + Language, false},
      {"own referer and language", "POST", "referer: r\r\naccept-language: en\r\n", "z", "POST",
       "referer: r\r\naccept-language: en\r\n" + DefaultAccept + BodyTypeLine + "Content-Length: 1\r\n", true},
  };
  for (const auto& c : cases) {
    // Cleared for each case, so the one recorded request is this case's.
    server.clearRequests();
    std::string method = c.method, headers = c.headers;
    httpRequest(url, &method, nullptr, &headers, &c.body);
    EXPECT_EQ(method, c.methodAfter) << c.name;
    EXPECT_EQ(headers, c.headersAfter) << c.name;
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u) << c.name;
    // The 1048577-byte case must arrive with exactly these lines too, so no Expect line reaches
    // the server.
    EXPECT_EQ(requests[0], expectedRequest(c.methodAfter, c.headersAfter, c.bodySent ? c.body : "")) << c.name;
  }
}

TEST_F(HttpRequest, NoMethodVariableStillMeansGet) {
  httpRequest(url);
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0], expectedRequest("GET", DefaultAccept + referer + Language, ""));
}

TEST_F(HttpRequest, ReturnsTheBodyAsReceivedUpToItsFirstZeroByte) {
  // Zero bytes are replaced because the body comes back only up to the first one; 200000 bytes
  // take many reads to arrive.
  std::string large = test::randomBytes(200000, 7);
  for (char& c : large)
    if (c == '\0') c = 'z';
  // Two chunks of 5 and 6 bytes, which must come back joined as "hello world" without their sizes.
  std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6\r\n world\r\n0\r\n\r\n";
  const struct {
    const char* name;
    std::string reply, body;
  } cases[] = {
      {"plain", test::HttpServer::okReply("<x>1</x>"), "<x>1</x>"},
      {"many read blocks", test::HttpServer::okReply(large), large},
      {"zero byte", test::HttpServer::okReply(std::string("ab\0cd", 5)), "ab"},
      {"error page", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone", "gone"},
      {"chunked", chunked, "hello world"},
      {"no length, ends at close", "HTTP/1.1 200 OK\r\n\r\nuntil close", "until close"},
      {"not http", "hello there", ""},
  };
  for (const auto& c : cases) {
    server.reply(c.reply);
    EXPECT_EQ(httpRequest(url), c.body) << c.name;
  }
}

// Raw headers hold the status line through the blank line. A head carrying an 1100-byte line
// leaves them empty rather than cut, and overwrites what the variable held.
TEST_F(HttpRequest, RawHeadersAreTheReplyHeaderLinesWhenTheyFit) {
  std::string head = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX-Small: 1\r\n\r\n";
  server.reply(head + "ok");
  std::string raw = "untouched";
  EXPECT_EQ(httpRequest(url, nullptr, nullptr, nullptr, nullptr, &raw), "ok");
  EXPECT_EQ(raw, head);

  server.reply("HTTP/1.1 200 OK\r\nContent-Length: 2\r\nX-Big: " + std::string(1100, 'b') + "\r\n\r\nok");
  EXPECT_EQ(httpRequest(url, nullptr, nullptr, nullptr, nullptr, &raw), "ok");
  EXPECT_EQ(raw, "");
}

TEST_F(HttpRequest, AProxyIsAskedForTheWholeUrl) {
  std::string proxy = server.address();
  server.reply(test::HttpServer::okReply("via proxy"));
  EXPECT_EQ(httpRequest("Service.Example:8080/page", nullptr, &proxy), "via proxy");
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].rfind("GET http://service.example:8080/page HTTP/1.1\r\n", 0), 0u)
      << server.requests()[0];
}

TEST(HttpRequestFailure, NothingReachableOrNothingSendableGivesTheEmptyText) {
  int closedPort;
  {
    // The server is gone at the block's end, so nothing listens on its port afterwards.
    test::HttpServer gone;
    closedPort = gone.port();
  }
  std::string method = "POST", body = "x";
  EXPECT_EQ(httpRequest("127.0.0.1:" + std::to_string(closedPort) + "/p", &method, nullptr, nullptr, &body), "");

  test::HttpServer server;
  server.closeWithoutAnswer();
  EXPECT_EQ(httpRequest(server.address() + "/p"), "");
  // The request arrived though no answer came, so the empty text comes from the failed exchange.
  EXPECT_EQ(server.requests().size(), 1u);

  // A host or path that would rewrite the request is never sent, and a reserved name never looked up.
  for (std::string bad : {"127.0.0.1 :" + std::to_string(server.port()) + "/p", server.address() + "/a b",
                          server.address() + "/a\r\nX: y", "user@" + server.address() + "/p",
                          std::string("Cloud.Korvale.INVALID/p")})
    EXPECT_EQ(httpRequest(bad), "") << bad;
  // Still one: none of the malformed URLs reached the server.
  EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace korvale::quilmer
