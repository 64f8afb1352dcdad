#pragma once

#include <atomic>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace korvale::test {

// A small HTTP server on 127.0.0.1 for tests: it listens on a free port, takes
// each request whole (header lines, then a body of its Content-Length), records
// its raw bytes, and then does what it was told: writes a raw reply and closes
// the connection, closes without a reply, or keeps the connection open without
// ever answering. Each connection is served on a thread of its own, so a
// silent connection holds up no other. Stops and joins its threads when destroyed.
class HttpServer {
 public:
  // The raw reply to one request, given its raw bytes.
  using Responder = std::function<std::string(const std::string& request)>;

  HttpServer();  // answers every request with an empty 200 reply until told otherwise
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  int port() const { return port_; }
  // "127.0.0.1:<port>"
  std::string address() const;

  void reply(std::string rawReply);
  void replyWith(Responder responder);
  void closeWithoutAnswer();
  void neverAnswer();

  // The raw bytes of every request received so far, in the order they came.
  std::vector<std::string> requests() const;
  void clearRequests();

  // A complete "HTTP/1.1 200 OK" reply carrying `body`, with its Content-Length.
  static std::string okReply(std::string_view body);

 private:
  enum class Mode { Reply, Close, Silent };
  struct Connection {
    std::thread thread;
    std::atomic<bool> finished{false};
  };

  void acceptLoop();
  void serve(int socket);
  std::string readRequest(int socket);
  void reapFinished();

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  Mode mode_ = Mode::Reply;
  Responder responder_;
  std::vector<std::string> requests_;
  std::list<std::unique_ptr<Connection>> connections_;  // touched by the accept thread only
  std::thread acceptor_;
};

}  // namespace korvale::test
