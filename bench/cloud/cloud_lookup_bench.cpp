// Lookups per second of the cloud-lookup library against a server on
// 127.0.0.1 that answers a fixed virus verdict, beside the floor: one plain
// loopback TCP exchange of the same request and reply bytes with that server.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/dynamic_library.h"
#include "tests/support/http_server.h"

namespace {

using VerdictExport = const char*(const char*);

const char Reply[] =
    "<?xml version=\"1.0\" encoding=\"GBK\"?><ret><softs><soft><md5>0123456789abcdef0123456789abcdef</md5>"
    "<e_level>80</e_level><class><![CDATA[virus]]></class>"
    "<malware><![CDATA[Trojan/Win32.Qvm.Generic]]></malware></soft></softs></ret>";

korvale::test::HttpServer& server() {
  static korvale::test::HttpServer instance;
  return instance;
}

// Loads the library pointed at the local server, which answers the fixed reply
// and has recorded nothing yet.
void* loadAgainstServer() {
  server().reply(korvale::test::HttpServer::okReply(Reply));
  server().clearRequests();
  setenv("KORVALE_CLOUD_HOST", server().address().c_str(), 1);
  return korvale::platform::openLibrary(QUILMER_FILE);
}

VerdictExport* lookupOf(void* library) {
  return reinterpret_cast<VerdictExport*>(korvale::platform::librarySymbol(library, "查杀病毒"));
}

void BM_CloudLookup(benchmark::State& state) {
  void* library = loadAgainstServer();
  VerdictExport* lookup = lookupOf(library);
  if (!lookup) {
    state.SkipWithError("cannot load Quilmer.dll");
    return;
  }
  for (auto _ : state) {
    const char* verdict = lookup("0123456789abcdef0123456789abcdef");
    if (std::strcmp(verdict, "Win32.Kvo.Generic|virus|80") != 0) {
      state.SkipWithError(verdict);
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
  korvale::platform::closeLibrary(library);
}
BENCHMARK(BM_CloudLookup)->UseRealTime();

// One exchange of the request bytes the library sends, over a fresh connection.
bool plainExchange(const std::string& request, int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bool ok = connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            send(s, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
  std::size_t received = 0;
  char buffer[4096];
  for (ssize_t n; ok && (n = recv(s, buffer, sizeof buffer, 0)) > 0;) received += static_cast<std::size_t>(n);
  close(s);
  return ok && received > 0;
}

void BM_LoopbackExchangeFloor(benchmark::State& state) {
  void* library = loadAgainstServer();
  VerdictExport* lookup = lookupOf(library);
  if (!lookup) {
    state.SkipWithError("cannot load Quilmer.dll");
    return;
  }
  lookup("0123456789abcdef0123456789abcdef");
  korvale::platform::closeLibrary(library);
  std::string request = server().requests().at(0);
  for (auto _ : state) {
    if (!plainExchange(request, server().port())) {
      state.SkipWithError("loopback exchange failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoopbackExchangeFloor)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
