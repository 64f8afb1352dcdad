/*
 * Runs plain-http exchanges through libcurl's multi interface, driven on the caller's own thread.
 * A Session holds agent and proxy, a Server copies the Session and adds host and port, and a
 * Request copies the Server; each comes from its open function and goes back through its close
 * function. A request is opened, given time-outs and a wait handler, sent once, which returns when
 * the final reply's headers are in, then read with readReply until it yields nothing. libcurl's
 * callbacks write into the Request, and drive turns that state into time-outs.
 */
#include "platform/http.h"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

namespace korvale::platform::http {

using Clock = std::chrono::steady_clock;

struct Session {
  std::string agent;
  // Absent, configure passes an empty proxy, which turns off environment proxies too; present, the
  // request target becomes the whole URL.
  std::optional<std::string> proxy;
};

struct Server {
  Session session;
  std::string host;
  // Only a port other than 80 is written into the origin.
  int port = 80;
};

// One exchange; the callbacks get its address, so it stays where openRequest allocated it until
// closeRequest frees it with its libcurl handles and header list.
struct Request {
  Server server{};
  std::string method;
  std::string target;
  bool http10 = false;
  // A long, as CURLOPT_CONNECTTIMEOUT_MS takes one; 0 leaves libcurl's own connect limit.
  long connectTimeout = 0;
  // For these three, 0 means no limit: currentLimit and sendRequest skip a zero.
  std::uint32_t sendTimeout = 0;
  std::uint32_t receiveTimeout = 0;
  std::uint32_t totalTimeout = 0;
  std::function<bool()> waitHandler;

  CURL* easy = nullptr;
  CURLM* multi = nullptr;
  curl_slist* headerList = nullptr;
  std::string body;  // libcurl reads the body from here while it sends

  bool sent = false;
  bool connected = false;
  bool headersComplete = false;
  bool done = false;
  bool failed = false;
  int status = 0;
  // Last upload count seen by onProgress; compared with the body's size to tell the send phase
  // from the receive phase.
  curl_off_t uploaded = 0;
  // Set by every callback and by each send and read; a phase's idle time is measured from here.
  Clock::time_point lastActivity;
  std::optional<Clock::time_point> deadline;  // of the whole exchange
  std::string rawHeaders;
  std::string pending;  // body bytes received and not yet read
  // Bytes of `pending` already handed out; both are reset once all are read, so read bytes are not
  // kept.
  std::size_t pendingRead = 0;
};

namespace {

// curl_global_init runs at most once per process, even when sessions open on several threads.
void initialiseOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Only letters, digits, '.', '-' and '_' pass, so "a.b:8080", "a/b" or a bracketed address is
// refused before any URL is built from it.
bool validHost(const std::string& host) {
  if (host.empty()) return false;
  return std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
  });
}

// A blank or control character in the request line would end it or start another.
bool requestLineSafe(const std::string& text) {
  // Empty text is refused as well.
  return !text.empty() && std::none_of(text.begin(), text.end(), [](char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u <= 0x20 || u == 0x7F;
  });
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Case-insensitive, with the colon right after the name: "content-type: x" matches Content-Type,
// but "Accept-Encoding: gzip" does not match Accept, as its seventh character is '-'.
bool startsWithName(std::string_view line, std::string_view name) {
  if (line.size() <= name.size() || line[name.size()] != ':') return false;
  for (std::size_t i = 0; i < name.size(); ++i)
    if (lower(line[i]) != lower(name[i])) return false;
  return true;
}

void activity(Request& r) { r.lastActivity = Clock::now(); }

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  Request& r = *static_cast<Request*>(user);
  std::string_view line(data, size * count);
  activity(r);
  if (line.substr(0, 5) == "HTTP/") {
    // An interim 1xx reply is followed by the real one; only the last counts.
    r.rawHeaders.clear();
    std::size_t space = line.find(' ');
    r.status = space == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(space + 1, 3)).c_str());
  }
  r.rawHeaders.append(line);
  if ((line == "\r\n" || line == "\n") && (r.status < 100 || r.status >= 200)) r.headersComplete = true;
  return line.size();
}

// Body bytes can only follow the headers, so they also mark the headers complete; all bytes are
// kept until readReply takes them.
size_t onBody(char* data, size_t size, size_t count, void* user) {
  Request& r = *static_cast<Request*>(user);
  activity(r);
  r.headersComplete = true;
  r.pending.append(data, size * count);
  return size * count;
}

// Only a change in the upload count is activity: libcurl calls this repeatedly even when nothing
// moves, which would otherwise keep the idle clock from ever running.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded) {
  Request& r = *static_cast<Request*>(user);
  if (uploaded != r.uploaded) {
    r.uploaded = uploaded;
    activity(r);
  }
  return 0;
}

// Called once the connection stands and before the request goes out; from here currentLimit
// applies the send and receive limits.
int onConnected(void* user, char*, char*, int, int) {
  Request& r = *static_cast<Request*>(user);
  r.connected = true;
  activity(r);
  return CURL_PREREQFUNC_OK;
}

// The caller's lines, then removals of the lines libcurl would add by itself.
curl_slist* headerList(std::string_view headers) {
  curl_slist* list = nullptr;
  bool has[4] = {};
  static constexpr std::string_view own[4] = {"Accept", "Expect", "Content-Type", "Content-Length"};
  while (!headers.empty()) {
    std::size_t end = headers.find('\n');
    std::string_view line = headers.substr(0, end);
    headers.remove_prefix(end == std::string_view::npos ? headers.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    for (int i = 0; i < 4; ++i) has[i] = has[i] || startsWithName(line, own[i]);
    list = curl_slist_append(list, std::string(line).c_str());
  }
  for (int i = 0; i < 4; ++i)
    if (!has[i]) list = curl_slist_append(list, (std::string(own[i]) + ":").c_str());
  return list;
}

bool configure(Request& r, std::string_view headers, std::string_view body) {
  CURL* e = r.easy;
  const Server& s = r.server;
  std::string origin = "http://" + s.host;
  if (s.port != 80) origin.append(":").append(std::to_string(s.port));
  // The target goes out as given; a proxy is asked for the whole URL.
  std::string target = s.session.proxy ? origin + r.target : r.target;
  r.headerList = headerList(headers);
  bool ok = curl_easy_setopt(e, CURLOPT_URL, (origin + "/").c_str()) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_REQUEST_TARGET, target.c_str()) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http") == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_HTTP_VERSION,
                             r.http10 ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1) == CURLE_OK &&
            // An empty proxy turns off the proxies that the environment names.
            curl_easy_setopt(e, CURLOPT_PROXY, s.session.proxy ? s.session.proxy->c_str() : "") == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_HTTPHEADER, r.headerList) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, onHeader) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_HEADERDATA, &r) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, onBody) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_WRITEDATA, &r) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onProgress) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_XFERINFODATA, &r) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, onConnected) == CURLE_OK &&
            curl_easy_setopt(e, CURLOPT_PREREQDATA, &r) == CURLE_OK;
  if (!s.session.agent.empty())
    ok = ok && curl_easy_setopt(e, CURLOPT_USERAGENT, s.session.agent.c_str()) == CURLE_OK;
  if (r.connectTimeout > 0) ok = ok && curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, r.connectTimeout) == CURLE_OK;
  // A GET sends no body, so r.body stays empty and the send phase ends at once.
  if (r.method == "GET") return ok && curl_easy_setopt(e, CURLOPT_HTTPGET, 1L) == CURLE_OK;
  // Copied into the Request, as libcurl reads CURLOPT_POSTFIELDS from the caller's memory while it
  // sends; the size is set too, so zero bytes in it go out.
  r.body.assign(body);
  ok = ok && curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(r.body.size())) == CURLE_OK &&
       curl_easy_setopt(e, CURLOPT_POSTFIELDS, r.body.data()) == CURLE_OK;
  // Any other method, such as PUT, goes as a custom request carrying the body as POST does.
  if (r.method != "POST") ok = ok && curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, r.method.c_str()) == CURLE_OK;
  return ok;
}

void finish(Request& r, bool failed) {
  r.done = true;
  // A failure stays recorded even when a later call finishes the request without one.
  r.failed = r.failed || failed;
}

void collectResult(Request& r) {
  int left = 0;
  // Drains every message the multi handle holds; a transfer done with a non-OK result is a
  // failure.
  while (CURLMsg* message = curl_multi_info_read(r.multi, &left))
    if (message->msg == CURLMSG_DONE) finish(r, message->data.result != CURLE_OK);
}

// The limit of the phase the exchange is in: none while connecting (libcurl
// keeps the connect time-out), the send time-out until the body has gone out,
// then the receive time-out.
std::uint32_t currentLimit(const Request& r) {
  if (!r.connected) return 0;
  // A body of 0 bytes counts as sent at once: uploaded 0 is not below 0, so the receive limit
  // applies right after connecting.
  if (r.uploaded < static_cast<curl_off_t>(r.body.size())) return r.sendTimeout;
  return r.receiveTimeout;
}

long long millisecondsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count();
}

// Runs the transfer on this thread until `ready` holds or the transfer ends;
// gives up when nothing happens for the phase's limit, when the whole
// exchange's limit has passed, or when the wait handler says so.
template <typename Ready>
void drive(Request& r, Ready ready) {
  while (!ready() && !r.done) {
    int running = 0;
    if (curl_multi_perform(r.multi, &running) != CURLM_OK) return finish(r, true);
    collectResult(r);
    if (ready() || r.done) return;
    Clock::time_point now = Clock::now();
    // At most one second per poll, so the loop re-checks its limits at least that often.
    long long wait = 1000;
    if (std::uint32_t limit = currentLimit(r)) {
      long long idle = millisecondsBetween(r.lastActivity, now);
      if (idle >= limit) return finish(r, true);
      // Receive limit 5000 ms with 3200 ms idle: the poll waits at most 1800 ms, then the next
      // pass finds 5000 and gives up.
      wait = std::min<long long>(wait, limit - idle);
    }
    if (r.deadline) {
      if (now >= *r.deadline) return finish(r, true);
      // Rounded up, so the wait never ends just short of the deadline.
      wait = std::min<long long>(wait, millisecondsBetween(now, *r.deadline) + 1);
    }
    // With a handler, the wait is cut to WaitHandlerStepMs so the handler is asked at that pace.
    if (r.waitHandler) wait = std::min<long long>(wait, WaitHandlerStepMs);
    if (curl_multi_poll(r.multi, nullptr, 0, static_cast<int>(wait), nullptr) != CURLM_OK) return finish(r, true);
    if (r.waitHandler && !r.waitHandler()) return finish(r, true);
  }
}

// Names under the top-level domain "invalid" are reserved never to resolve
// (RFC 6761), so no resolver is asked about them.
bool reservedInvalid(const std::string& host) {
  std::string lowered = host;
  for (char& c : lowered) c = lower(c);
  while (!lowered.empty() && lowered.back() == '.') lowered.pop_back();
  // The dot is required: "host.invalid" matches, "notinvalid" does not.
  return lowered == "invalid" || (lowered.size() > 8 && lowered.ends_with(".invalid"));
}

}  // namespace

// A null proxy means none; the agent and proxy are copied.
Session* openSession(const std::string& agent, const std::string* proxy) {
  initialiseOnce();
  Session* session = new Session{agent, std::nullopt};
  if (proxy) session->proxy = *proxy;
  return session;
}

// Port 0 becomes 80; a port outside 0 to 65535, a refused host or an "invalid" name gives null.
// The Server keeps its own copy of the Session.
Server* openServer(Session* session, const std::string& host, int port) {
  if (!session || !validHost(host) || reservedInvalid(host) || port < 0 || port > 65535) return nullptr;
  return new Server{*session, host, port == 0 ? 80 : port};
}

Request* openRequest(Server* server, const std::string& method, const std::string& target,
                     const std::string& version) {
  if (!server || !requestLineSafe(method) || !requestLineSafe(target)) return nullptr;
  Request* r = new Request;
  r->server = *server;
  r->method = method;
  r->target = target;
  // Any version other than "HTTP/1.0" sends HTTP/1.1.
  r->http10 = version == "HTTP/1.0";
  r->easy = curl_easy_init();
  r->multi = curl_multi_init();
  if (!r->easy || !r->multi) {
    // Frees whichever handle was made; closeRequest skips the null one.
    closeRequest(r);
    return nullptr;
  }
  return r;
}

// Total and Connect count only when set before sendRequest, which computes the deadline and
// configures libcurl; Send and Receive are read on each pass of drive.
void setTimeout(Request* request, Timeout which, std::uint32_t milliseconds) {
  if (!request) return;
  switch (which) {
    case Timeout::Connect: request->connectTimeout = static_cast<long>(milliseconds); break;
    case Timeout::Send: request->sendTimeout = milliseconds; break;
    case Timeout::Receive: request->receiveTimeout = milliseconds; break;
    case Timeout::Total: request->totalTimeout = milliseconds; break;
  }
}

void setWaitHandler(Request* request, std::function<bool()> handler) {
  if (request) request->waitHandler = std::move(handler);
}

// Only once per request; true when the final headers arrived, false when configuring, the transfer
// or a limit failed first. Either way the caller still closes it.
bool sendRequest(Request* request, std::string_view headers, std::string_view body) {
  if (!request || request->sent) return false;
  Request& r = *request;
  r.sent = true;
  if (r.totalTimeout > 0) r.deadline = Clock::now() + std::chrono::milliseconds(r.totalTimeout);
  if (!configure(r, headers, body) || curl_multi_add_handle(r.multi, r.easy) != CURLM_OK) {
    finish(r, true);
    return false;
  }
  activity(r);
  drive(r, [&] { return r.headersComplete; });
  return r.headersComplete;
}

bool readReply(Request* request, void* buffer, std::size_t size, std::size_t* count) {
  *count = 0;
  if (!request || !request->sent) return false;
  Request& r = *request;
  // Each call starts the idle clock afresh, so the receive limit bounds the wait of each read, not
  // the whole body.
  activity(r);  // each read waits its own receive time-out
  drive(r, [&] { return r.pending.size() > r.pendingRead; });
  std::size_t available = r.pending.size() - r.pendingRead;
  // Nothing left: true at a clean end, false on failure; count is 0 in both.
  if (available == 0) return r.done && !r.failed;
  *count = std::min(size, available);
  std::memcpy(buffer, r.pending.data() + r.pendingRead, *count);
  r.pendingRead += *count;
  // Ten pending bytes read in fours: 4, 4, then 2, after which the buffer is emptied and its
  // offset reset.
  if (r.pendingRead == r.pending.size()) {
    r.pending.clear();
    r.pendingRead = 0;
  }
  return true;
}

bool queryRawHeaders(Request* request, char* buffer, std::size_t* length) {
  if (!request || !request->headersComplete) return false;
  const std::string& text = request->rawHeaders;
  // Headers of 120 bytes and a length of 100: length becomes 121, room for the ending zero, and
  // the answer is false; on success length leaves the zero out.
  if (text.size() + 1 > *length) {
    *length = text.size() + 1;
    return false;
  }
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  *length = text.size();
  return true;
}

void closeRequest(Request* request) {
  if (!request) return;
  // The easy handle leaves the multi handle before either is cleaned up, and the header list is
  // freed only after the easy handle that points to it.
  if (request->multi && request->easy) curl_multi_remove_handle(request->multi, request->easy);
  if (request->easy) curl_easy_cleanup(request->easy);
  if (request->multi) curl_multi_cleanup(request->multi);
  curl_slist_free_all(request->headerList);
  delete request;
}

void closeServer(Server* server) { delete server; }

void closeSession(Session* session) { delete session; }

}  // namespace korvale::platform::http
