#include "engines/cloud/http_request.h"

#include <cstring>

#include "engines/cloud/gbk_text.h"
#include "engines/cloud/url_parts.h"
#include "engines/cloud/window_messages.h"
#include "platform/http.h"

namespace korvale::quilmer {

namespace http = platform::http;

namespace {

void normaliseMethod(std::string& method) {
  std::string upper = method;
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (upper != "POST") method = "GET";
}

void completeHeaders(std::string& headers, const std::string& url) {
  if (!containsText(headers, "Accept: ")) headers += DefaultAcceptLine;
  if (!containsText(headers, "Referer: ")) headers += "Referer: " + url + "\r\n";
  if (!containsText(headers, "Accept-Language: ")) headers += DefaultLanguageLine;
}

// The reply body, dispatching window messages before each read. Bytes after a
// zero byte are read but not kept: the reply ends there.
std::string readBody(http::Request* request) {
  std::string reply;
  bool cut = false;
  char block[ReadBlock];
  for (;;) {
    dispatchWindowMessages();
    std::size_t count = 0;
    if (!http::readReply(request, block, sizeof block, &count) || count == 0) break;
    if (cut) continue;
    const void* zero = std::memchr(block, 0, count);
    if (zero) {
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
  http::Session* session = http::openSession(Agent, proxy);
  if (!session) return std::string();
  http::Server* server = http::openServer(session, urlHostOf(url), urlPortOf(url));
  if (!server) {
    http::closeSession(session);
    return std::string();
  }
  std::string ownMethod;
  std::string& verb = method ? *method : ownMethod;
  normaliseMethod(verb);
  http::Request* request = http::openRequest(server, verb, urlPathOf(url), "HTTP/1.1");
  if (!request) {
    http::closeServer(server);
    http::closeSession(session);
    return std::string();
  }
  http::setTimeout(request, http::Timeout::Connect, RequestTimeoutMs);
  http::setTimeout(request, http::Timeout::Receive, RequestTimeoutMs);
  http::setTimeout(request, http::Timeout::Send, RequestTimeoutMs);

  std::string ownHeaders;
  std::string& lines = headers ? *headers : ownHeaders;
  completeHeaders(lines, url);
  const std::string noBody;
  const std::string& data = body ? *body : noBody;
  if (verb == "GET") {
    http::sendRequest(request, lines, std::string_view());
  } else {
    if (!data.empty()) lines += BodyTypeLine + ("Content-Length: " + std::to_string(data.size()) + "\r\n");
    http::sendRequest(request, lines, data);
  }

  std::string reply = readBody(request);
  if (rawHeaders) *rawHeaders = rawHeadersOf(request);

  http::closeRequest(request);
  http::closeServer(server);
  http::closeSession(session);
  return reply;
}

}  // namespace korvale::quilmer
