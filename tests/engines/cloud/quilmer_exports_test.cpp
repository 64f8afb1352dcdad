// The cloud-lookup library as the program sees it: loaded by name from the run
// directory with KORVALE_CLOUD_HOST naming a server of the test on 127.0.0.1.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netdb.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>

#include "common/texts.h"
#include "platform/run_directory.h"
#include "tests/engines/cloud/cloud_service.h"
#include "tests/support/engine_library.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"
#include "tests/support/own_mounts.h"

namespace korvale {
namespace {

using VerdictExport = const char*(const char*);
using test::classElement;
using test::cloudReply;
using test::gbk;
using test::levelElement;
using test::malwareElement;

// The form with `md5` in its md5s field, as the service must receive it.
std::string expectedForm(const std::string& md5) {
  const std::string b = "-------------------------------7d83e2d7a141e";
  auto field = [&](const std::string& name, const std::string& value) {
    return "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n" + b;
  };
  return gbk(b + "\r\n" + field("md5s", md5 + "\t10485760 (风险)regqq.exe\t\r\n") + "\r\n" + field("format", "XML") +
             "\r\n" + field("product", "360zip") + "\r\n" + field("combo", "360zip_main") + "\r\n" +
             field("v", "2") + "\r\n" + field("osver", "5.1") + "\r\n" + field("vk", "5e9f07d4") + "\r\n" +
             field("mid", "c7f1b2946d0e53a8b41f9c6d2e07a5b3") + "--");
}

// The library loaded to ask the service at `host`.
struct CloudLibrary {
  explicit CloudLibrary(const std::string& host) : library(test::quilmerServedBy(host)) {}
  test::EngineLibrary library;
  VerdictExport* lookup = library.bind<VerdictExport>("查杀病毒");
};

class Quilmer : public ::testing::Test {
 protected:
  test::HttpServer server;
  CloudLibrary cloud{server.address()};

  std::string verdictFor(const std::string& replyBody) {
    server.reply(test::HttpServer::okReply(replyBody));
    return cloud.lookup("0123456789abcdef0123456789abcdef");
  }
};

TEST_F(Quilmer, PostsTheFormWithTheHeaderLinesInOrder) {
  cloud.lookup("0123456789abcdef0123456789ABCDEF");
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  std::string form = expectedForm("0123456789abcdef0123456789ABCDEF");
  ASSERT_EQ(form.size(), 931u);
  EXPECT_EQ(requests[0],
            "POST /file_health_info.php HTTP/1.1\r\n"
            "Host: " + server.address() + "\r\n"
            "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)\r\n"
            "Accept: image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, "
            "application/vnd.ms-excel, application/vnd.ms-powerpoint, application/msword, */*\r\n"
            "Referer: " + server.address() + "/file_health_info.php\r\n"
            "Accept-Language: zh-cn\r\n"
            "Content-Type: application/x-www-form-urlencoded\r\n"
            "Content-Length: 931\r\n"
            "\r\n" + form);
}

TEST_F(Quilmer, TheFormCarriesTheArgumentTrimmedOfBlanksOnly) {
  const struct {
    const char* argument;
    std::string inForm;
  } cases[] = {
      {" d41d8cd98f00b204e9800998ecf8427e", "d41d8cd98f00b204e9800998ecf8427e"},  // no short cut with a blank
      {"\u3000 AbC \u3000", "AbC"},
      {"\tabc\t", "\tabc\t"},
      {"", ""},
      {nullptr, ""},
      {"@@@@@@@@@@", "@@@@@@@@@@"},
  };
  for (const auto& c : cases) {
    server.clearRequests();
    EXPECT_STREQ(cloud.lookup(c.argument), SafeVerdict);
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    std::string form = expectedForm(c.inForm);
    EXPECT_EQ(requests[0].substr(requests[0].size() - form.size()), form) << c.inForm;
    EXPECT_NE(requests[0].find("\r\nContent-Length: " + std::to_string(form.size()) + "\r\n"), std::string::npos);
  }
}

TEST_F(Quilmer, TheMd5OfEmptyContentInAnyCaseIsSafeWithoutAsking) {
  for (const char* md5 : {"d41d8cd98f00b204e9800998ecf8427e", "D41D8CD98F00B204E9800998ECF8427E",
                          "d41D8cD98f00B204e9800998ECF8427e"})
    EXPECT_STREQ(cloud.lookup(md5), SafeVerdict) << md5;
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(Quilmer, TheReplyDecidesTheVerdict) {
  const struct {
    const char* name;
    std::string reply;  // GBK
    std::string verdict;
  } cases[] = {
      {"virus", cloudReply(levelElement("80") + classElement("病毒文件") + malwareElement("Trojan.Win32.A")),
       "Trojan.Win32.A|病毒文件|80"},
      {"last segment, qvm replaced, class as sent",
       cloudReply(levelElement("70") + classElement("木马") + malwareElement("Win32/Qvm.A/Backdoor.QVM06.qvm")),
       "Backdoor.Kvo06.Kvo|木马|70"},
      {"one trailing slash", cloudReply(classElement("x") + malwareElement("a/b/")), "b|x|0"},
      {"two trailing slashes", cloudReply(classElement("x") + malwareElement("a/b//")), "|x|0"},
      {"empty class", cloudReply(levelElement("5") + classElement("") + malwareElement("m")), "m|病毒文件|5"},
      {"blank class", cloudReply(classElement(" \u3000 ") + malwareElement("m")), "m|病毒文件|0"},
      {"missing class", cloudReply(malwareElement("m")), "m|病毒文件|0"},
      {"w2b in any case", cloudReply(classElement("病毒文件") + malwareElement("x/WIN32.W2B.UI.a")),
       "WIN32.W2B.UI.a|可疑文件|0"},
      {"level with blanks", cloudReply(levelElement("  42\u3000") + malwareElement("m")), "m|病毒文件|42"},
      {"full-width level", cloudReply(levelElement("７５") + malwareElement("m")), "m|病毒文件|75"},
      {"full-width sign", cloudReply(levelElement("－３") + malwareElement("m")), "m|病毒文件|-3"},
      {"level then text", cloudReply(levelElement("12abc") + malwareElement("m")), "m|病毒文件|12"},
      {"level not a number", cloudReply(levelElement("high") + malwareElement("m")), "m|病毒文件|0"},
      {"level beyond range", cloudReply(levelElement("99999999999")), "|安全文件|2147483647"},
      {"missing level", cloudReply(classElement("c") + malwareElement("m")), "m|c|0"},
      {"level without malware", cloudReply(levelElement("30") + classElement("病毒文件")), "|安全文件|30"},
      {"blank malware", cloudReply(levelElement("30") + malwareElement("  ")), "|安全文件|30"},
      {"bars pass through", cloudReply(classElement("a|b") + malwareElement("x|y")), "x|y|a|b|0"},
      {"delimiters in any case", gbk("<E_LEVEL>9</e_Level><CLASS><![cdata[c]]></Class><Malware><![CDATA[m]]></MALWARE>"),
       "m|c|9"},
      {"error page", "<html><body>404 Not Found</body></html>", SafeVerdict},
      {"empty reply", "", SafeVerdict},
      {"reversed delimiters", "</e_level>5<e_level>]]></malware>m<malware><![CDATA[", SafeVerdict},
      {"right delimiter alone", "x]]></malware>m</e_level>", SafeVerdict},
      {"zero byte ends the reply",
       levelElement("5") + std::string(1, '\0') + malwareElement("m"), "|安全文件|5"},
      {"invalid GBK", classElement("c\xFF") + malwareElement("a\x81\x30z\xFF"),
       "a\xEF\xBF\xBD" "0z\xEF\xBF\xBD|c\xEF\xBF\xBD|0"},
      // A lead byte takes the "]" after it as its second byte, so no delimiter ends the name.
      {"lead byte before the delimiter", malwareElement("a\x81"), SafeVerdict},
  };
  for (const auto& c : cases) EXPECT_EQ(verdictFor(c.reply), c.verdict) << c.name;
}

// A body of exactly `size` bytes whose verdict elements stand at its end.
std::string replyOfSize(std::size_t size) {
  std::string elements = gbk(levelElement("1") + malwareElement("a/tail"));
  return std::string(size - elements.size(), 'x') + elements;
}

TEST_F(Quilmer, AReplyIsReadUpToOneMiBAndALongerOneIsSafe) {
  EXPECT_EQ(verdictFor(replyOfSize(1048576)), "tail|病毒文件|1");
  EXPECT_EQ(verdictFor(replyOfSize(1048577)), SafeVerdict);
  // A zero byte ends the verdict's text, not what the service may send.
  std::string cut = replyOfSize(1000) + std::string(1, '\0');
  EXPECT_EQ(verdictFor(cut + std::string(1048576 - cut.size(), 'x')), "tail|病毒文件|1");
  EXPECT_EQ(verdictFor(cut + std::string(1048577 - cut.size(), 'x')), SafeVerdict);
}

const std::string OpenEndedHead = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n";

TEST(QuilmerHostileReply, AnEndlessReplyIsSafeOnceItRunsPastOneMiB) {
  // Made before the server, whose connection thread reads it until the server is gone.
  const std::string chunk(65536, 'x');
  test::HttpServer server;
  CloudLibrary cloud(server.address());
  server.replyInPieces(
      [&](std::size_t index) -> std::optional<std::string> {
        return index == 0 ? OpenEndedHead + cloudReply(levelElement("1") + malwareElement("endless")) : chunk;
      },
      std::chrono::milliseconds(0));
  auto start = std::chrono::steady_clock::now();
  EXPECT_STREQ(cloud.lookup("0123456789abcdef0123456789abcdef"), SafeVerdict);
  // Ended by its length, long before the 18 s that the whole lookup may take.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(17));
}

// One byte a second never lets the wait for the next byte run out; the lookup
// still ends 18 s after its request went out, with what came until then.
TEST(QuilmerHostileReply, AReplyThatTricklesInEndsEighteenSecondsAfterTheRequest) {
  test::HttpServer server;
  CloudLibrary cloud(server.address());
  server.replyInPieces(
      [&](std::size_t index) -> std::optional<std::string> {
        if (index == 0)
          return "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" +
                 cloudReply(levelElement("3") + malwareElement("trickled"));
        return std::string(" ");
      },
      std::chrono::seconds(1));
  auto start = std::chrono::steady_clock::now();
  EXPECT_STREQ(cloud.lookup("0123456789abcdef0123456789abcdef"), "trickled|病毒文件|3");
  auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(17900));
  EXPECT_LT(waited, std::chrono::seconds(20));
}

TEST_F(Quilmer, EachCallGivesItsOwnTextAndTheSafeConstantSurvivesTheNextCall) {
  const char* safe = cloud.lookup(EmptyDataMd5);
  server.reply(test::HttpServer::okReply(cloudReply(malwareElement("first"))));
  std::string first = cloud.lookup("1");
  EXPECT_STREQ(safe, SafeVerdict);
  server.reply(test::HttpServer::okReply(cloudReply(malwareElement("second"))));
  const char* second = cloud.lookup("2");
  EXPECT_EQ(first, "first|病毒文件|0");
  EXPECT_STREQ(second, "second|病毒文件|0");
}

TEST(QuilmerFailure, AnExchangeThatFailsIsSafe) {
  int closedPort;
  {
    test::HttpServer gone;
    closedPort = gone.port();
  }
  {
    CloudLibrary refused("127.0.0.1:" + std::to_string(closedPort));
    EXPECT_STREQ(refused.lookup("0123456789abcdef0123456789abcdef"), SafeVerdict);
  }
  test::HttpServer server;
  CloudLibrary cloud(server.address());
  server.closeWithoutAnswer();
  EXPECT_STREQ(cloud.lookup("0123456789abcdef0123456789abcdef"), SafeVerdict);
  server.reply("not an http reply <e_level>5</e_level><malware><![CDATA[m]]></malware>");
  EXPECT_STREQ(cloud.lookup("0123456789abcdef0123456789abcdef"), SafeVerdict);
  EXPECT_EQ(server.requests().size(), 2u);
}

TEST(QuilmerServiceHost, ReadOnceAtLoad) {
  test::HttpServer first, second;
  CloudLibrary cloud(first.address());
  setenv("KORVALE_CLOUD_HOST", second.address().c_str(), 1);
  cloud.lookup("1");
  EXPECT_EQ(first.requests().size(), 1u);
  EXPECT_TRUE(second.requests().empty());
}

// How a lookup at the built-in host went, as the child that made it ends.
enum BuiltInLookup { SafeAtOnceUnasked, NotSafe, ResolverAsked, Waited, NoResolverToAsk, LoadedBefore };

// In a network of its own, where the only resolver is a socket at
// 127.0.0.1:53 that takes questions and never answers, so a lookup that asked
// it would wait for it: the library loaded without the variable looks a file
// up. A name that is not reserved, resolved the same way, shows that the
// resolver was there to ask and how long its silence holds a caller.
int lookUpAtTheBuiltInHost() {
  test::ScratchFolder folder;
  int resolver = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  sockaddr_in at{};
  at.sin_family = AF_INET;
  at.sin_port = htons(53);
  at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (resolver < 0 || bind(resolver, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0) return NoResolverToAsk;
  test::writeFile(folder / "resolv.conf", "nameserver 127.0.0.1\noptions timeout:2 attempts:1\n");
  if (mount((folder / "resolv.conf").c_str(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
    return NoResolverToAsk;
  auto asked = [&] {
    char question[512];
    return recv(resolver, question, sizeof question, MSG_DONTWAIT) >= 0;
  };

  unsetenv("KORVALE_CLOUD_HOST");
  // Loaded already, the library would keep the host it read then.
  const std::string library = platform::programFolder() + "/Quilmer.dll";
  if (dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD)) return LoadedBefore;
  std::string verdict;
  auto start = std::chrono::steady_clock::now();
  {
    test::EngineLibrary builtIn("Quilmer.dll");
    verdict = builtIn.bind<VerdictExport>("查杀病毒")("0123456789abcdef0123456789abcdef");
  }
  auto lookup = std::chrono::steady_clock::now() - start;
  if (asked()) return ResolverAsked;

  start = std::chrono::steady_clock::now();
  addrinfo* found = nullptr;
  if (getaddrinfo("cloud.korvale.test", "80", nullptr, &found) == 0) freeaddrinfo(found);
  auto silence = std::chrono::steady_clock::now() - start;
  if (!asked()) return NoResolverToAsk;
  if (verdict != SafeVerdict) return NotSafe;
  return lookup < silence ? SafeAtOnceUnasked : Waited;
}

// The built-in host is reserved never to resolve: safe at once, nobody asked.
TEST(QuilmerServiceHost, BuiltInWithoutTheVariableIsSafeAtOnceAndAsksNobody) {
  const char* meaning[] = {"", "not the safe verdict", "the resolver was asked",
                           "it took longer than a resolver's silence", "no resolver to ask",
                           "the library was loaded before"};
  int status = test::onOwnNetwork(lookUpAtTheBuiltInHost);
  EXPECT_EQ(status, SafeAtOnceUnasked)
      << (status >= 0 && status < 6 ? meaning[status] : status == 100 ? "no network of its own" : "");
}

TEST(QuilmerFailure, AServerThatNeverAnswersIsSafeAfterTheTimeOut) {
  test::HttpServer server;
  server.neverAnswer();
  CloudLibrary cloud(server.address());
  auto start = std::chrono::steady_clock::now();
  EXPECT_STREQ(cloud.lookup("0123456789abcdef0123456789abcdef"), SafeVerdict);
  auto waited = std::chrono::steady_clock::now() - start;
  // The receive time-out is 18 s: not given up early, and not waited on twice.
  EXPECT_GE(waited, std::chrono::milliseconds(17900));
  EXPECT_LT(waited, std::chrono::seconds(36));
  EXPECT_EQ(server.requests().size(), 1u);
}

}  // namespace
}  // namespace korvale
