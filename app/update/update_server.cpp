/*
 * Holds the update server's address and FTP port, read from the environment by loadUpdateServer
 * and handed out by the two getters.
 */
#include "app/update/update_server.h"

#include <charconv>
#include <cstdlib>
#include <cstring>

namespace korvale::app {

namespace {

std::string serverAddress = DefaultUpdateServer;
int ftpPort = DefaultFtpPort;

// A port of 1-65535 written in decimal, else the default.
int portFrom(const char* text) {
  int port = 0;
  const char* end = text + std::strlen(text);
  auto [last, error] = std::from_chars(text, end, port);
  // The whole text must parse: "21x" stops short of end and "70000" exceeds 65535, so both give
  // DefaultFtpPort.
  return error == std::errc() && last == end && port > 0 && port <= 65535 ? port : DefaultFtpPort;
}

}  // namespace

void loadUpdateServer() {
  const char* server = std::getenv(UpdateServerVariable);
  serverAddress = server && *server ? server : DefaultUpdateServer;
  const char* port = std::getenv(FtpPortVariable);
  ftpPort = port && *port ? portFrom(port) : DefaultFtpPort;
}

const std::string& updateServerAddress() { return serverAddress; }

int updateFtpPort() { return ftpPort; }

}  // namespace korvale::app
