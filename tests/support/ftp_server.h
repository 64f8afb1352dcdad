#pragma once

#include <string>
#include <vector>

namespace korvale::test {

// How a test's FTP server answers the goodbye of a client.
enum class FtpQuit {
  Answered,
  // Never answered, and the connection stays open: what a client sees of a
  // connection that the server, or a router between, has silently dropped.
  Unanswered,
  // Unanswered, and from then on no new connection is greeted either: a
  // server that has stalled.
  UnansweredThenStalled,
};

// A real FTP server on 127.0.0.1 for tests: pyftpdlib, run by /usr/bin/python3
// as a process of its own, serving the files of `root` read-only to one
// account. It records every command line it receives. Stopped when destroyed,
// which closes every connection it holds. A slow line is played by sending
// each file at about `bytesPerSecond` (0: at full speed), in bursts of twice
// that every two seconds.
class FtpServer {
 public:
  // Listens on `port`, or on a free port when it is 0.
  FtpServer(const std::string& root, const std::string& user, const std::string& password, int port = 0,
            int bytesPerSecond = 0, FtpQuit quit = FtpQuit::Answered);
  ~FtpServer();
  FtpServer(const FtpServer&) = delete;
  FtpServer& operator=(const FtpServer&) = delete;

  int port() const { return port_; }
  // Every command line received so far ("USER a", "RETR x.zip", …), oldest first.
  std::vector<std::string> commands() const;
  void clearCommands();
  // Holds the server still until resumed: its connections stay open, but it
  // reads no command and answers none, so a client waits on it.
  void pause();
  void resume();

 private:
  void stop();

  std::string commandLog_;
  int pid_ = -1;
  int port_ = 0;
};

}  // namespace korvale::test
