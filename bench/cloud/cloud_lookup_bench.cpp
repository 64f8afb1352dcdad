// Lookups of the cloud-lookup library against a server on 127.0.0.1 that
// answers a fixed virus verdict, beside the floor: one plain loopback TCP
// exchange of the same request bytes with that server, read up to the end of
// the reply as its Content-Length tells (where the library stops too).
// Interleaved pairs of rounds; the ratio is our time per lookup ÷ the floor's
// time per exchange.
//   cloud_lookup_bench [--pairs N (7)] [--calls per round (200)]
#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "bench/support/bench_support.h"
#include "platform/dynamic_library.h"
#include "tests/support/http_server.h"

namespace {

using VerdictExport = const char*(const char*);

const char Md5[] = "0123456789abcdef0123456789abcdef";
const char Reply[] =
    "<?xml version=\"1.0\" encoding=\"GBK\"?><ret><softs><soft><md5>0123456789abcdef0123456789abcdef</md5>"
    "<e_level>80</e_level><class><![CDATA[virus]]></class>"
    "<malware><![CDATA[Trojan/Win32.Qvm.Generic]]></malware></soft></softs></ret>";

// The number of reply bytes that complete a reply beginning with `head`, once its header block is in.
std::size_t replyLength(const std::string& head) {
  std::size_t end = head.find("\r\n\r\n");
  if (end == std::string::npos) return std::string::npos;
  std::size_t field = head.find("Content-Length:");
  std::size_t body = field < end ? std::strtoul(head.c_str() + field + 15, nullptr, 10) : 0;
  return end + 4 + body;
}

// One exchange of the request bytes the library sends, over a fresh connection.
bool plainExchange(const std::string& request, int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            send(s, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
  std::string reply;
  char buffer[4096];
  while (ok && reply.size() < replyLength(reply)) {
    ssize_t n = recv(s, buffer, sizeof buffer, 0);
    if (n <= 0) break;
    reply.append(buffer, static_cast<std::size_t>(n));
  }
  close(s);
  return ok && reply.size() >= replyLength(reply);
}

// Seconds per call over `calls` calls; negative when one failed.
template <typename Call>
double secondsPerCall(int calls, Call call) {
  korvale::bench::Clock::time_point start = korvale::bench::Clock::now();
  for (int i = 0; i < calls; ++i) {
    if (!call()) return -1;
  }
  return korvale::bench::secondsSince(start) / calls;
}

}  // namespace

int main(int argc, char** argv) {
  const int pairCount = std::atoi(korvale::bench::option(argc, argv, "--pairs", "7").c_str());
  const int calls = std::atoi(korvale::bench::option(argc, argv, "--calls", "200").c_str());
  korvale::test::HttpServer server;
  server.reply(korvale::test::HttpServer::okReply(Reply));
  setenv("KORVALE_CLOUD_HOST", server.address().c_str(), 1);
  void* library = korvale::platform::openLibrary(QUILMER_FILE);
  auto* lookup = library ? reinterpret_cast<VerdictExport*>(korvale::platform::librarySymbol(library, "查杀病毒"))
                         : nullptr;
  if (!lookup) {
    std::fprintf(stderr, "cannot load Quilmer.dll\n");
    return 1;
  }
  const std::string verdict = lookup(Md5);
  if (verdict != "Win32.Kvo.Generic|virus|80") {
    std::fprintf(stderr, "unexpected verdict %s\n", verdict.c_str());
    return 1;
  }
  const std::string request = server.requests().at(0);
  std::vector<korvale::bench::Pair> pairs = korvale::bench::interleavedPairs(
      pairCount, [&] { return secondsPerCall(calls, [&] { return lookup(Md5) == verdict; }); },
      [&] { return secondsPerCall(calls, [&] { return plainExchange(request, server.port()); }); });
  korvale::platform::closeLibrary(library);
  for (const korvale::bench::Pair& pair : pairs) {
    if (pair.ours < 0 || pair.reference < 0) {
      std::fprintf(stderr, "a lookup or an exchange failed\n");
      return 1;
    }
  }
  std::printf("%d pairs of %d calls (min / median / max)\n", pairCount, calls);
  auto micro = [](korvale::bench::Spread s) {
    return korvale::bench::formatSpread({s.min * 1e6, s.median * 1e6, s.max * 1e6}, 1);
  };
  std::printf("查杀病毒             %s µs per lookup\n", micro(korvale::bench::oursSpread(pairs)).c_str());
  std::printf("loopback exchange    %s µs per exchange\n", micro(korvale::bench::referenceSpread(pairs)).c_str());
  std::printf("ratio lookup ÷ exchange  %s\n", korvale::bench::formatSpread(korvale::bench::ratioSpread(pairs)).c_str());
  return 0;
}
