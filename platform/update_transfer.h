#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

// The update's network operations over one internet session of the program:
// reading a web page, and one FTP connection in active mode from which files
// are fetched. The FTP connection is process-wide; its operations may come
// from different threads, one at a time.
namespace korvale::platform {

// The longest update page read; a longer one reads as empty.
inline constexpr std::size_t LongestPage = 1048576;

using Moment = std::chrono::steady_clock::time_point;

// How long a transfer may go on: until `deadline`, and past it only while all
// it has brought comes to `bytesPerSecond` bytes for each second beyond the
// deadline (never when 0: the deadline ends it). A line that averages that
// speed from the start is never cut; a slower one is, sooner or later.
struct TransferTime {
  Moment deadline;
  std::uint64_t bytesPerSecond = 0;
};

// The body of an HTTP/1.0 GET of `url` ("http://host[:port]/path"), asking for
// any type with the agent text `agent`, straight to the server (no proxy).
// Whatever the status, the body is what arrived until the reply ended or the
// exchange failed; empty when the server cannot be reached, the body runs
// beyond LongestPage bytes or has not come whole by `deadline`. A host under
// ".invalid" never resolves, so no name server is asked about it.
std::string readWebPage(const std::string& url, const std::string& agent, Moment deadline);

// Logs in to the FTP server `host` at `port` as `user` with `password`,
// closing the connection held until then first, all by `deadline`. The login
// folder is where fetched names start. False when the login fails or is not
// done by then, and for a host holding anything but letters, digits, ".", "-"
// and "_", or a user name or password holding a line break, which would end
// the command it travels in.
bool connectFtpServer(const std::string& host, int port, const std::string& user, const std::string& password,
                      Moment deadline);

// How a fetch ended.
enum class Fetch { Done, Failed, TooLong };

// Fetches `remoteName` (relative to the login folder) in binary over the
// connection that connectFtpServer opened, into `localPath`, which is created
// or overwritten, within `time`. Failed at once when no connection is open,
// and when that connection has been lost since: a fetch never logs in again
// by itself. TooLong as soon as the file runs beyond `longest` bytes: the
// transfer stops there and the connection is closed, so later fetches fail
// until the next login. Failed once the fetch has run out of `time`.
// A fetch that does not end Done leaves no file at `localPath`: what it wrote
// there is removed, also when it overwrote a file.
Fetch fetchFtpFile(const std::string& remoteName, const std::string& localPath, std::uint64_t longest,
                   const TransferTime& time);

// Any thread: the transfer running now and every later one fail promptly, so
// a thread waiting on the network can be joined at the end of the run.
void abortTransfers();

}  // namespace korvale::platform
