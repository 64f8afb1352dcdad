#pragma once

#include <string>

namespace korvale::quilmer {

inline constexpr char Agent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
inline constexpr char DefaultAcceptLine[] =
    "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
    "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*\r\n";
inline constexpr char DefaultLanguageLine[] = "Accept-Language: zh-cn\r\n";
inline constexpr char BodyTypeLine[] = "Content-Type: application/x-www-form-urlencoded\r\n";
inline constexpr unsigned RequestTimeoutMs = 18000;
// The longest reply body read; anyone on the network path can send a longer one.
inline constexpr std::size_t LongestReply = 1048576;
inline constexpr std::size_t ReadBlock = 512;
inline constexpr std::size_t RawHeaderBuffer = 1024;

// One HTTP exchange on the calling thread; returns the reply body up to its
// first zero byte, or the empty text when the request cannot be made or the
// body runs beyond LongestReply bytes. Each of the connection, the sending and
// the wait for each reply byte has RequestTimeoutMs, and so has the whole
// exchange from the moment it is sent, however the reply trickles in: what came
// until then is the reply. The calling thread's window messages are dispatched
// while the exchange waits and before each read of the reply, so the caller
// may be re-entered from there; once the host program asks the call to end
// (it has begun to end, or no longer wants the answer), the exchange stops at
// once.
//   method: in and out; anything but "POST" in some letter case becomes "GET".
//   proxy: the HTTP proxy "host:port", or none for a direct connection.
//   headers: in and out; the default lines are appended to it, so it ends up
//            holding the header lines as sent.
//   body: sent with any method but "GET".
//   rawHeaders: receives the reply's header lines; empty when they do not fit
//               in RawHeaderBuffer bytes.
std::string httpRequest(const std::string& url, std::string* method = nullptr, const std::string* proxy = nullptr,
                        std::string* headers = nullptr, const std::string* body = nullptr,
                        std::string* rawHeaders = nullptr);

}  // namespace korvale::quilmer
