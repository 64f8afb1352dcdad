/*
 * Makes one HTTP exchange through the platform layer. The session, the server connection and the
 * request are opened in turn, each held by a unique_ptr whose deleter closes it. Timeouts and a
 * message-dispatching wait handler are then set, the header lines completed and the request sent.
 * The body is read in blocks, and the raw headers afterwards when asked for; a failed open gives
 * the empty text.
 */
#include "engines/cloud/http_request.h"

#include <cstring>
#include <memory>

#include "engines/cloud/gbk_text.h"
#include "engines/cloud/url_parts.h"
#include "common/host_program.h"
#include "platform/http.h"

namespace korvale::quilmer {

namespace http = platform::http;

namespace {

void normaliseMethod(std::string& method) {
  std::string upper = method;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  // A method that spells POST in any letter case stays as written and keeps its body; any other,
  // the empty one included, becomes GET.
  if (upper != "POST") method = "GET";
}

void completeHeaders(std::string& headers, const std::string& url) {
  // Each default line goes in only when its name, in any letter case, is not already present.
  if (!containsText(headers, "Accept: ")) headers += DefaultAcceptLine;
  if (!containsText(headers, "Referer: ")) headers += "Referer: " + url + "\r\n";
  if (!containsText(headers, "Accept-Language: ")) headers += DefaultLanguageLine;
}

struct CloseSession {
  void operator()(http::Session* session) const { http::closeSession(session); }
};
struct CloseServer {
  void operator()(http::Server* server) const { http::closeServer(server); }
};
struct CloseRequest {
  void operator()(http::Request* request) const { http::closeRequest(request); }
};

// The reply body, dispatching window messages before each read. Bytes after a
// zero byte are read but not kept: the reply ends there. A body longer than
// LongestReply gives the empty text.
std::string readBody(http::Request* request) {
  std::string reply;
  std::size_t received = 0;
  bool cut = false;
  char block[ReadBlock];
  for (;;) {
    if (!engine::dispatchWindowMessages()) break;
    std::size_t count = 0;
    if (!http::readReply(request, block, sizeof block, &count) || count == 0) break;
    received += count;
    // The limit counts every byte received, also those after a zero byte.
    if (received > LongestReply) return std::string();
    // Past a zero byte the body is still read to its end, but nothing more is kept.
    if (cut) continue;
    const void* zero = std::memchr(block, 0, count);
    if (zero) {
      // A block "ab\0cd" keeps two bytes.
      count = static_cast<std::size_t>(static_cast<const char*>(zero) - block);
      cut = true;
    }
    reply.append(block, count);
  }
  return reply;
}

std::string rawHeadersOf(http::Request* request) {
  char buffer[RawHeaderBuffer];
  std::size_t length = sizeof buffer;
  return http::queryRawHeaders(request, buffer, &length) ? std::string(buffer, length) : std::string();
}

}  // namespace

std::string httpRequest(const std::string& url, std::string* method, const std::string* proxy, std::string* headers,
                        const std::string* body, std::string* rawHeaders) {
  // Closed request first, then server, then session, also when a message
  // handler run while the exchange waits throws.
  std::unique_ptr<http::Session, CloseSession> session(http::openSession(Agent, proxy));
  if (!session) return std::string();
  std::unique_ptr<http::Server, CloseServer> server(http::openServer(session.get(), urlHostOf(url), urlPortOf(url)));
  if (!server) return std::string();
  std::string ownMethod;
  // With no caller string, the normalised method lives in a local one.
  std::string& verb = method ? *method : ownMethod;
  normaliseMethod(verb);
  std::unique_ptr<http::Request, CloseRequest> request(
      http::openRequest(server.get(), verb, urlPathOf(url), "HTTP/1.1"));
  if (!request) return std::string();
  for (http::Timeout which :
       {http::Timeout::Connect, http::Timeout::Receive, http::Timeout::Send, http::Timeout::Total})
    http::setTimeout(request.get(), which, RequestTimeoutMs);
  http::setWaitHandler(request.get(), engine::dispatchWindowMessages);

  std::string ownHeaders;
  std::string& lines = headers ? *headers : ownHeaders;
  completeHeaders(lines, url);
  const std::string noBody;
  const std::string& data = body ? *body : noBody;
  // A GET sends no body even when one is given.
  if (verb == "GET") {
    http::sendRequest(request.get(), lines, std::string_view());
  } else {
    // Both lines are added after the defaults and only for a non-empty body, so a caller's headers
    // string ends up holding them too.
    if (!data.empty()) lines += BodyTypeLine + ("Content-Length: " + std::to_string(data.size()) + "\r\n");
    http::sendRequest(request.get(), lines, data);
  }

  std::string reply = readBody(request.get());
  // Read after the body, while the request is still open.
  if (rawHeaders) *rawHeaders = rawHeadersOf(request.get());
  return reply;
}

}  // namespace korvale::quilmer
