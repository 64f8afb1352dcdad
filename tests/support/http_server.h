#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace korvale::test {

// A small HTTP server on 127.0.0.1 for tests: it listens on a free port, takes
// each request whole (header lines, then a body of its Content-Length), records
// its raw bytes, and then does what it was told: writes a raw reply and closes
// the connection, writes a reply piece by piece as a slow or endless service
// does, closes without a reply, or keeps the connection open without answering. Each connection is served on a thread of its own, so a
// silent connection holds up no other. Stops and joins its threads when destroyed.
class HttpServer {
 public:
  // The raw reply to one request, given its raw bytes.
  using Responder = std::function<std::string(const std::string& request)>;
  // Piece `index` (0, 1, …) of a reply, or nothing once it is complete.
  using Pieces = std::function<std::optional<std::string>(std::size_t index)>;

  HttpServer();  // answers every request with an empty 200 reply until told otherwise
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int port() const { return port_; }
  // "127.0.0.1:<port>"
  std::string address() const;

  void reply(std::string rawReply);
  void replyWith(Responder responder);
  // Each piece goes out `interval` after the one before it, the first one
  // `interval` after the request came; the reply goes on until `pieces` has no
  // more, the client hangs up or the server stops.
  void replyInPieces(Pieces pieces, std::chrono::milliseconds interval);
  void closeWithoutAnswer();
  // Holds each connection open without a word until told to do something else.
  void neverAnswer();

  // The raw bytes of every request received so far, in the order they came.
  std::vector<std::string> requests() const;
  void clearRequests();

  // A complete "HTTP/1.1 200 OK" reply carrying `body`, with its Content-Length.
  static std::string okReply(std::string_view body);

 private:
  enum class Mode { Reply, Pieces, Close, Silent };
  struct Connection {
    std::thread thread;
    std::atomic<bool> finished{false};
  };

  void acceptLoop();
  void serve(int socket);
  std::string readRequest(int socket);
  void writePieces(int socket, const Pieces& pieces, std::chrono::milliseconds interval);
  bool silent() const;
  void reapFinished();

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  Mode mode_ = Mode::Reply;
  Responder responder_;
  Pieces pieces_;
  std::chrono::milliseconds interval_{0};
  std::vector<std::string> requests_;
  std::list<std::unique_ptr<Connection>> connections_;  // touched by the accept thread only
  std::thread acceptor_;
};

}  // namespace korvale::test
