#include "platform/update_transfer.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>

namespace korvale::platform {

namespace {

// What the system's own internet layer waited before giving up: a connection
// that is not made, or a transfer that stalls, within a minute fails.
constexpr long ConnectTimeoutSeconds = 60;
constexpr long StallSeconds = 60;
constexpr mode_t NormalFileMode = 0644;

std::atomic<bool> aborted{false};

// What a transfer's progress is held against.
struct Watch {
  TransferTime time;
  bool timeUp = false;  // the transfer was ended because its time had run out
};

// The one FTP connection: an easy handle whose cache holds the logged-in
// control connection, and what a fetch needs to name files on it.
std::mutex ftpMutex;
CURL* ftpConnection = nullptr;  // under ftpMutex; kept until the program ends
std::string ftpOrigin;          // under ftpMutex; "ftp://host:port/"
// Under ftpMutex: the time of the connection's latest operation. libcurl may
// still report progress on the handle between operations, when it closes it.
Watch ftpWatch;

void initialiseOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Names under the top-level domain "invalid" are reserved never to resolve (RFC 6761).
bool neverResolves(std::string host) {
  std::transform(host.begin(), host.end(), host.begin(), lower);
  while (!host.empty() && host.back() == '.') host.pop_back();
  return host == "invalid" || host.ends_with(".invalid");
}

bool plainHostName(const std::string& host) {
  return !host.empty() && std::all_of(host.begin(), host.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-' ||
           c == '_';
  });
}

bool holdsLineBreak(const std::string& text) { return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

std::string hostOf(const std::string& url) {
  std::string host;
  CURLU* parsed = curl_url();
  char* part = nullptr;
  if (parsed && curl_url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl_url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK)
    host = part;
  curl_free(part);
  curl_url_cleanup(parsed);
  return host;
}

bool outOfTime(const TransferTime& time, curl_off_t received) {
  Moment now = std::chrono::steady_clock::now();
  if (now <= time.deadline) return false;
  if (time.bytesPerSecond == 0) return true;
  auto past = std::chrono::duration_cast<std::chrono::milliseconds>(now - time.deadline).count();
  // Both sides in thousandths of a byte.
  return static_cast<std::uint64_t>(received) * 1000 < static_cast<std::uint64_t>(past) * time.bytesPerSecond;
}

// libcurl calls this at least about once a second, also while nothing comes.
int onProgress(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
  Watch& watch = *static_cast<Watch*>(user);
  if (aborted.load()) return 1;
  watch.timeUp = outOfTime(watch.time, received);
  return watch.timeUp ? 1 : 0;
}

// What has arrived of the update page; an endless page must not take the
// program's memory.
struct PageBody {
  std::string text;
  bool tooLong = false;
};

// Returning less than was given ends the transfer. No exception may leave
// here: it would pass through libcurl's C frames.
size_t appendTo(char* data, size_t size, size_t count, void* user) {
  PageBody& body = *static_cast<PageBody*>(user);
  std::size_t total = size * count;
  if (total > LongestPage - body.text.size()) {
    body.tooLong = true;
    return 0;
  }
  try {
    body.text.append(data, total);
  } catch (...) {
    return 0;
  }
  return total;
}

// Where a fetched file goes; a file without end must not fill the disk.
struct FileSink {
  int fd;
  std::uint64_t longest;
  std::uint64_t written = 0;
  bool tooLong = false;
};

// Returning less than was given ends the transfer.
size_t writeTo(char* data, size_t size, size_t count, void* user) {
  FileSink& sink = *static_cast<FileSink*>(user);
  std::size_t total = size * count;
  if (total > sink.longest - sink.written) {
    sink.tooLong = true;
    return 0;
  }
  for (std::size_t done = 0; done < total;) {
    ssize_t n = ::write(sink.fd, data + done, total - done);
    if (n <= 0) return 0;  // ends the transfer with a write error
    done += static_cast<std::size_t>(n);
  }
  sink.written += total;
  return total;
}

// A fetch uses the connection that the login made; a connection made now
// means that one was lost, and the fetch stops before it asks for the file.
int onlyTheLoggedInConnection(void* user, char*, char*, int, int) {
  long made = 0;
  curl_easy_getinfo(static_cast<CURL*>(user), CURLINFO_NUM_CONNECTS, &made);
  return made == 0 ? CURL_PREREQFUNC_OK : CURL_PREREQFUNC_ABORT;
}

bool setCommonOptions(CURL* e, const std::string& url, const char* protocol, Watch& watch) {
  return curl_easy_setopt(e, CURLOPT_URL, url.c_str()) == CURLE_OK &&
         curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, protocol) == CURLE_OK &&
         // An empty proxy turns off the proxies that the environment names.
         curl_easy_setopt(e, CURLOPT_PROXY, "") == CURLE_OK &&
         curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
         curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutSeconds) == CURLE_OK &&
         curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L) == CURLE_OK &&
         curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, StallSeconds) == CURLE_OK &&
         curl_easy_setopt(e, CURLOPT_SERVER_RESPONSE_TIMEOUT, StallSeconds) == CURLE_OK &&
         curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L) == CURLE_OK &&
         curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, onProgress) == CURLE_OK &&
         curl_easy_setopt(e, CURLOPT_XFERINFODATA, &watch) == CURLE_OK;
}

// Says goodbye on the connection held until now and drops it without waiting
// for the answer. A server that has dropped the connection silently, or a
// router between, never answers, and libcurl would wait for that answer at
// the cleanup, out of reach of the login's time and of a close: with the
// connection shut first, its own goodbye fails at once.
void closeFtpConnection() {
  if (!ftpConnection) return;
  curl_socket_t control = CURL_SOCKET_BAD;
  if (curl_easy_getinfo(ftpConnection, CURLINFO_ACTIVESOCKET, &control) == CURLE_OK && control != CURL_SOCKET_BAD) {
    static constexpr char Goodbye[] = "QUIT\r\n";
    ::send(control, Goodbye, sizeof Goodbye - 1, MSG_DONTWAIT | MSG_NOSIGNAL);
    ::shutdown(control, SHUT_RDWR);
  }
  curl_easy_cleanup(ftpConnection);
  ftpConnection = nullptr;
  ftpOrigin.clear();
}

// The remote name in a URL path: each piece between "/" escaped, the "/" kept.
std::string escapedPath(CURL* e, const std::string& name) {
  std::string path;
  for (std::size_t start = 0;;) {
    std::size_t end = name.find('/', start);
    std::string piece = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    char* escaped = curl_easy_escape(e, piece.c_str(), static_cast<int>(piece.size()));
    if (escaped) path.append(escaped);
    curl_free(escaped);
    if (end == std::string::npos) return path;
    path.push_back('/');
    start = end + 1;
  }
}

}  // namespace

std::string readWebPage(const std::string& url, const std::string& agent, Moment deadline) {
  PageBody body;
  Watch watch{{deadline}};
  if (aborted.load() || neverResolves(hostOf(url))) return {};
  initialiseOnce();
  CURL* e = curl_easy_init();
  if (!e) return {};
  curl_slist* headers = curl_slist_append(nullptr, "Accept: */*");
  if (headers && setCommonOptions(e, url, "http", watch) &&
      curl_easy_setopt(e, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0) == CURLE_OK &&
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L) == CURLE_OK &&
      curl_easy_setopt(e, CURLOPT_USERAGENT, agent.c_str()) == CURLE_OK &&
      curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers) == CURLE_OK &&
      curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, appendTo) == CURLE_OK &&
      curl_easy_setopt(e, CURLOPT_WRITEDATA, &body) == CURLE_OK)
    curl_easy_perform(e);  // a failure keeps what arrived before it
  curl_slist_free_all(headers);
  curl_easy_cleanup(e);
  return body.tooLong || watch.timeUp ? std::string() : std::move(body.text);
}

bool connectFtpServer(const std::string& host, int port, const std::string& user, const std::string& password,
                      Moment deadline) {
  std::lock_guard lock(ftpMutex);
  // Closing the connection held until now is part of this login's time.
  ftpWatch = Watch{{deadline}};
  closeFtpConnection();
  if (aborted.load() || !plainHostName(host) || neverResolves(host) || port <= 0 || port > 65535 ||
      holdsLineBreak(user) || holdsLineBreak(password))
    return false;
  initialiseOnce();
  CURL* e = curl_easy_init();
  if (!e) return false;
  std::string origin = "ftp://" + host + ":" + std::to_string(port) + "/";
  // Logging in and reading the login folder, without a transfer.
  bool loggedIn = setCommonOptions(e, origin, "ftp", ftpWatch) &&
                  curl_easy_setopt(e, CURLOPT_USERNAME, user.c_str()) == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_PASSWORD, password.c_str()) == CURLE_OK &&
                  // Active mode: the server connects back to the address of the control connection.
                  curl_easy_setopt(e, CURLOPT_FTPPORT, "-") == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_FTP_USE_EPRT, 0L) == CURLE_OK &&
                  curl_easy_setopt(e, CURLOPT_NOBODY, 1L) == CURLE_OK && curl_easy_perform(e) == CURLE_OK;
  if (!loggedIn) {
    curl_easy_cleanup(e);
    return false;
  }
  ftpConnection = e;
  ftpOrigin = origin;
  return true;
}

Fetch fetchFtpFile(const std::string& remoteName, const std::string& localPath, std::uint64_t longest,
                   const TransferTime& time) {
  std::lock_guard lock(ftpMutex);
  if (!ftpConnection || aborted.load()) return Fetch::Failed;
  CURL* e = ftpConnection;
  ftpWatch = Watch{time};
  FileSink sink{::open(localPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, NormalFileMode),
                longest};
  if (sink.fd < 0) return Fetch::Failed;
  bool fetched = fchmod(sink.fd, NormalFileMode) == 0 &&
                 curl_easy_setopt(e, CURLOPT_URL, (ftpOrigin + escapedPath(e, remoteName)).c_str()) == CURLE_OK &&
                 curl_easy_setopt(e, CURLOPT_NOBODY, 0L) == CURLE_OK &&
                 curl_easy_setopt(e, CURLOPT_TRANSFERTEXT, 0L) == CURLE_OK &&
                 curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, writeTo) == CURLE_OK &&
                 curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink) == CURLE_OK &&
                 curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, onlyTheLoggedInConnection) == CURLE_OK &&
                 curl_easy_setopt(e, CURLOPT_PREREQDATA, e) == CURLE_OK && curl_easy_perform(e) == CURLE_OK;
  bool closed = ::close(sink.fd) == 0;
  Fetch result = sink.tooLong ? Fetch::TooLong : closed && fetched ? Fetch::Done : Fetch::Failed;
  // What came is of no use, and it fills the disk when the disk was what failed.
  if (result != Fetch::Done) ::unlink(localPath.c_str());
  return result;
}

void abortTransfers() { aborted.store(true); }

}  // namespace korvale::platform
