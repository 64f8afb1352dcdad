#include "tests/support/ftp_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

#include "tests/support/files.h"

extern char** environ;

namespace korvale::test {

namespace {

constexpr char Python[] = "/usr/bin/python3";

// argv: root, user, password, port, command log, bytes per second sent (0:
// no limit), how QUIT is answered ("answered", "unanswered", "stalled").
// Prints the port it listens on.
constexpr char ServerScript[] = R"(
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer
root, user, password, port, log, rate, quit = sys.argv[1:8]
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, root, perm="elr")
stalled = False
class Handler(FTPHandler):
    def pre_process_command(self, line, cmd, arg):
        with open(log, "a") as f:
            f.write(line + "\n")
        return super().pre_process_command(line, cmd, arg)
    def handle(self):
        if not stalled:
            super().handle()
    def ftp_QUIT(self, line):
        global stalled
        if quit == "answered":
            return super().ftp_QUIT(line)
        stalled = quit == "stalled"
        # Read no more and never closed: what the client sends, and its end,
        # go unnoticed, as with a connection dropped on the way.
        self.del_channel()
Handler.authorizer = authorizer
if int(rate):
    class Paced(ThrottledDTPHandler):
        write_limit = int(rate)
    Handler.dtp_handler = Paced
server = FTPServer(("127.0.0.1", int(port)), Handler)
print(server.address[1], flush=True)
server.serve_forever()
)";

}  // namespace

FtpServer::FtpServer(const std::string& root, const std::string& user, const std::string& password, int port,
                     int bytesPerSecond, FtpQuit quit)
    : commandLog_(root + ".commands") {
  writeFile(commandLog_, "");
  int out[2];
  if (pipe(out) != 0) throw std::runtime_error("no pipe for the FTP server");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string portText = std::to_string(port), rateText = std::to_string(bytesPerSecond);
  const char* quitText = quit == FtpQuit::Answered     ? "answered"
                         : quit == FtpQuit::Unanswered ? "unanswered"
                                                       : "stalled";
  // Python finds its installation from its program name, through PATH when the
  // name has no slash, and from PYTHONHOME and PYTHONPATH: an activated virtual
  // environment or another Python's settings would give one without pyftpdlib.
  // The full path and isolated mode (-I) keep it to the system's.
  const char* argv[] = {Python, "-I", "-c", ServerScript, root.c_str(), user.c_str(), password.c_str(),
                        portText.c_str(), commandLog_.c_str(), rateText.c_str(), quitText, nullptr};
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, Python, &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (spawned != 0) {
    close(out[0]);
    throw std::runtime_error(std::string("cannot start ") + Python + " for the FTP server");
  }
  pid_ = pid;
  // The port line comes once the server listens; end of output means it never will.
  FILE* lines = fdopen(out[0], "r");
  if (!lines || std::fscanf(lines, "%d", &port_) != 1) port_ = 0;
  if (lines) std::fclose(lines);
  if (port_ == 0) {
    stop();
    throw std::runtime_error("the FTP server did not start (is python3-pyftpdlib installed?)");
  }
}

FtpServer::~FtpServer() { stop(); }

void FtpServer::pause() { kill(pid_, SIGSTOP); }

void FtpServer::resume() { kill(pid_, SIGCONT); }

void FtpServer::stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  kill(pid_, SIGCONT);  // a paused server takes the signal only once it runs
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

std::vector<std::string> FtpServer::commands() const {
  std::vector<std::string> lines;
  std::string log = readFile(commandLog_);
  for (std::size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(log.substr(start, end - start));
  return lines;
}

void FtpServer::clearCommands() { writeFile(commandLog_, ""); }

}  // namespace korvale::test
