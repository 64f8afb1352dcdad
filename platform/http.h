#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// One HTTP exchange in the steps the cloud lookup takes: a session (agent and
// proxy), a server (host and port), a request on it, its time-outs, sending,
// reading the reply body block by block, the reply's raw header lines, and
// closing each handle. Every call returns promptly or within the time-outs.
// Nothing here dispatches window messages; a caller that must keep its window
// answering while it waits gives a wait handler, which may also run other
// requests, as may the caller between two reads of one reply.
namespace korvale::platform::http {

struct Session;
struct Server;
struct Request;

// A session that speaks directly to servers, or through the HTTP proxy
// "host:port" when `proxy` is given. Null when none can be made.
Session* openSession(const std::string& agent, const std::string* proxy);

// A server of the session. Nothing is connected yet. Port 0 is the default
// HTTP port 80. Null for an empty host, a host holding anything but letters,
// digits, ".", "-" and "_", a name under ".invalid", which never resolves, or a
// port outside 0-65535.
Server* openServer(Session* session, const std::string& host, int port);

// A request for `target` (the object path and any query) with `method` ("GET"
// asks for the reply without a body; any other method sends one) and
// `version` ("HTTP/1.0" or "HTTP/1.1"). Null for a method or target holding
// blanks or control characters, which would rewrite the request line.
Request* openRequest(Server* server, const std::string& method, const std::string& target,
                     const std::string& version);

enum class Timeout { Connect, Send, Receive, Total };
// Connect: making the connection. Send: no progress while the request goes
// out. Receive: no reply bytes while waiting for the reply or in one read.
// Total: the whole exchange from the start of sendRequest on, however the
// bytes trickle in; once it has passed, no call waits any more and reply
// bytes that arrived before it are still read. 0 (the default) sets no limit
// of the request's own.
void setTimeout(Request* request, Timeout which, std::uint32_t milliseconds);

// How often, at least, the wait handler runs while a call waits.
inline constexpr std::uint32_t WaitHandlerStepMs = 50;
// Runs on the calling thread while sendRequest or readReply waits (for the
// connection, for the request to go out, for reply bytes), at least every
// WaitHandlerStepMs. Answering false ends the exchange as failed at once
// (bytes received before can still be read). An exception it throws leaves
// the waiting call; the handles stay to be closed.
void setWaitHandler(Request* request, std::function<bool()> handler);

// Connects, sends the request line, the Host and User-Agent lines, the
// caller's header lines ("Name: value\r\n" each) in their order and the body,
// and waits until the reply's header lines have arrived. Adds no header line
// of its own beyond Host and User-Agent: no Accept, Expect, Content-Type or
// Content-Length that the caller did not give. False when no reply came.
bool sendRequest(Request* request, std::string_view headers, std::string_view body);

// Reads the next bytes of the reply body, at most `size`. True with
// `*count` 0 at the end of the body; false when the exchange failed, no byte
// came within the receive time-out, the whole exchange's limit passed or the
// wait handler ended the exchange.
bool readReply(Request* request, void* buffer, std::size_t size, std::size_t* count);

// The reply's status line and header lines, each ending in "\r\n", then an
// empty line, as a zero-terminated text in `buffer`. `*length` holds the
// buffer's size; it receives the text's length, or, when the text and its
// zero byte do not fit, the size needed and the result is false.
bool queryRawHeaders(Request* request, char* buffer, std::size_t* length);

// Each handle is independent of the others once made; close each exactly once.
void closeRequest(Request* request);
void closeServer(Server* server);
void closeSession(Session* session);

}  // namespace korvale::platform::http
