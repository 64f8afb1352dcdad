/*
 * The constructor binds a loopback listener to a port the kernel picks and starts an accept
 * thread. Each accepted connection gets a thread of its own, which reads one whole request,
 * records it and then acts on the mode set last. Mode, responder, pieces, interval and the
 * recorded requests are shared under mutex_. serve copies them in one locked step, so a setter
 * called during a request only affects later connections, except that silence is rechecked while
 * it lasts. Every wait polls in 50 ms steps and checks stopping_, which the destructor sets before
 * it joins the threads.
 */
#include "tests/support/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace korvale::test {

namespace {

constexpr int PollStepMs = 50;

// Waits until the socket can be read or the server stops; false when it stops.
bool waitReadable(int socket, const std::atomic<bool>& stopping) {
  // Waiting in PollStepMs slices means a set stopping_ is noticed within about 50 ms. EINTR
  // retries, and any other poll error ends the wait as if the server were stopping.
  while (!stopping) {
    pollfd p{socket, POLLIN, 0};
    int ready = poll(&p, 1, PollStepMs);
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) return false;
  }
  return false;
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The Content-Length of the header block, 0 when there is none.
std::size_t contentLength(const std::string& head) {
  // Only the search runs on the lowercased copy; the number is read from the original at the same
  // offset, so the case of the header name does not matter.
  std::string lowered(head.size(), '\0');
  for (std::size_t i = 0; i < head.size(); ++i) lowered[i] = lower(head[i]);
  std::size_t at = lowered.find("\r\ncontent-length:");
  if (at == std::string::npos) return 0;
  // 17 is the length of "\r\ncontent-length:". strtoul skips the spaces after the colon and gives
  // 0 for a value that is not a number.
  return std::strtoul(head.c_str() + at + 17, nullptr, 10);
}

// False once the client has gone.
bool writeAll(int socket, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns a send to a closed peer into an error return instead of a SIGPIPE. The
    // loop resends what a partial send left over.
    ssize_t n = send(socket, data.data(), data.size(), MSG_NOSIGNAL);
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Waits `duration` on a connection whose request has been read; false when the
// client hangs up or the server stops first. Whatever else the client sends is dropped.
bool staysOpenFor(int socket, std::chrono::milliseconds duration, const std::atomic<bool>& stopping) {
  auto until = std::chrono::steady_clock::now() + duration;
  for (;;) {
    if (stopping) return false;
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return true;
    pollfd p{socket, POLLIN, 0};
    // Each poll waits at most 50 ms and never past the deadline; for example, 120 ms left polls
    // 50, then 50, then 20.
    int ready = poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), PollStepMs)));
    char scrap[256];
    // Bytes that arrive are thrown away. A recv of 0 (the client hung up) or an error ends the
    // wait early with false.
    if (ready > 0 && recv(socket, scrap, sizeof scrap, MSG_DONTWAIT) <= 0) return false;
  }
}

}  // namespace

HttpServer::HttpServer() : responder_([](const std::string&) { return okReply(""); }) {
  listener_ = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  // The address is zeroed, so port 0 lets the kernel choose a free port; getsockname then reads
  // back the port it chose.
  if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
      listen(listener_, 64) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    throw std::runtime_error("test HTTP server cannot listen on 127.0.0.1");
  port_ = ntohs(address.sin_port);
  // The accept thread starts last, once listener_ and port_ are set.
  acceptor_ = std::thread([this] { acceptLoop(); });
}

HttpServer::~HttpServer() {
  // stopping_ is set first because each connection thread ends only after it notices the flag or
  // finishes serving, so the joins would otherwise wait on silent connections.
  stopping_ = true;
  acceptor_.join();
  // Once the accept thread is joined, nothing else changes connections_.
  for (auto& connection : connections_) connection->thread.join();
  close(listener_);
}

std::string HttpServer::address() const { return "127.0.0.1:" + std::to_string(port_); }

void HttpServer::reply(std::string rawReply) {
  // The reply is moved into the responder, which returns the same bytes for every request.
  replyWith([raw = std::move(rawReply)](const std::string&) { return raw; });
}

void HttpServer::replyWith(Responder responder) {
  std::lock_guard lock(mutex_);
  mode_ = Mode::Reply;
  responder_ = std::move(responder);
}

void HttpServer::replyInPieces(Pieces pieces, std::chrono::milliseconds interval) {
  std::lock_guard lock(mutex_);
  mode_ = Mode::Pieces;
  pieces_ = std::move(pieces);
  interval_ = interval;
}

void HttpServer::closeWithoutAnswer() {
  std::lock_guard lock(mutex_);
  mode_ = Mode::Close;
}

void HttpServer::neverAnswer() {
  std::lock_guard lock(mutex_);
  mode_ = Mode::Silent;
}

std::vector<std::string> HttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

void HttpServer::clearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

std::string HttpServer::okReply(std::string_view body) {
  return "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + std::string(body);
}

void HttpServer::acceptLoop() {
  while (waitReadable(listener_, stopping_)) {
    int client = accept(listener_, nullptr, nullptr);
    if (client < 0) continue;
    // Reaping on each accept keeps the list from growing by one entry per connection over a long
    // test.
    reapFinished();
    auto connection = std::make_unique<Connection>();
    Connection* c = connection.get();
    // The raw pointer c stays valid because the list owns the Connection until reapFinished joins
    // its thread, which happens only after finished is set.
    connection->thread = std::thread([this, client, c] {
      serve(client);
      close(client);
      c->finished = true;
    });
    connections_.push_back(std::move(connection));
  }
}

void HttpServer::reapFinished() {
  for (auto it = connections_.begin(); it != connections_.end();) {
    if ((*it)->finished) {
      (*it)->thread.join();
      it = connections_.erase(it);
    } else {
      ++it;
    }
  }
}

std::string HttpServer::readRequest(int socket) {
  std::string data;
  std::size_t expected = std::string::npos;  // known once the header block is in
  char buffer[4096];
  // The loop also ends on end of input, a receive error or stopping, and returns whatever has
  // arrived.
  while (expected == std::string::npos || data.size() < expected) {
    if (!waitReadable(socket, stopping_)) break;
    ssize_t n = recv(socket, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    data.append(buffer, static_cast<std::size_t>(n));
    std::size_t headEnd = data.find("\r\n\r\n");
    if (expected == std::string::npos && headEnd != std::string::npos)
      expected = headEnd + 4 + contentLength(data.substr(0, headEnd + 2));
  }
  return data;
}

bool HttpServer::silent() const {
  std::lock_guard lock(mutex_);
  return mode_ == Mode::Silent;
}

void HttpServer::writePieces(int socket, const Pieces& pieces, std::chrono::milliseconds interval) {
  // The first piece waits a full interval after the request. The loop ends when the client hangs
  // up or the server stops.
  for (std::size_t index = 0; staysOpenFor(socket, interval, stopping_); ++index) {
    std::optional<std::string> piece = pieces(index);
    // A Pieces call that returns nothing marks the reply as complete.
    if (!piece || !writeAll(socket, *piece)) return;
  }
}

void HttpServer::serve(int socket) {
  std::string request = readRequest(socket);
  Mode mode;
  Responder responder;
  Pieces pieces;
  std::chrono::milliseconds interval;
  {
    std::lock_guard lock(mutex_);
    // The request is recorded before it is answered, so it is listed even when the reply fails.
    requests_.push_back(request);
    mode = mode_;
    responder = responder_;
    pieces = pieces_;
    interval = interval_;
  }
  // In Close mode neither branch runs, and the caller closes the socket without a word.
  if (mode == Mode::Reply || mode == Mode::Pieces) {
    if (mode == Mode::Reply)
      writeAll(socket, responder(request));
    else
      writePieces(socket, pieces, interval);
    // Closing with unread bytes would reset the connection and could destroy
    // the reply in flight, so end the sending side and let the client close.
    shutdown(socket, SHUT_WR);
    // The client gets up to 2 s to read the reply and close. The drain also ends on stopping or a
    // receive error.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    char scrap[256];
    while (std::chrono::steady_clock::now() < until && waitReadable(socket, stopping_) &&
           recv(socket, scrap, sizeof scrap, 0) > 0) {
    }
  }
  if (mode == Mode::Silent)
    while (!stopping_ && silent()) {
      pollfd p{socket, POLLIN, 0};
      char scrap[256];
      if (poll(&p, 1, PollStepMs) > 0 && recv(socket, scrap, sizeof scrap, 0) <= 0) break;
    }
}

}  // namespace korvale::test
