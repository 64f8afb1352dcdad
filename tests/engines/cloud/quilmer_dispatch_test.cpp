// The lookup dispatches the calling thread's window messages, through the
// function the program exports, while it waits for the service and before each
// read of the reply; a message handler run there may look up another MD5
// before the first lookup has returned. Once the program's export
// "hostAsksCallToEnd" asks the running call to end, no lookup waits any more.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <vector>

#include "common/texts.h"
#include "tests/engines/cloud/cloud_service.h"
#include "tests/support/engine_library.h"
#include "tests/support/host_exports.h"
#include "tests/support/http_server.h"

namespace korvale {
namespace {

using test::host::dispatches;
using test::host::asksCallToEnd;
using test::host::onDispatch;

using VerdictExport = const char*(const char*);
using Clock = std::chrono::steady_clock;

const std::string OuterMd5 = "0123456789abcdef0123456789abcdef";
const std::string InnerMd5 = "fedcba9876543210fedcba9876543210";

using test::classElement;
using test::cloudReply;
using test::levelElement;
using test::malwareElement;

class QuilmerDispatch : public ::testing::Test {
 protected:
  QuilmerDispatch() { test::host::reset(); }
  ~QuilmerDispatch() override { onDispatch = nullptr; }

  test::HttpServer server;
  test::EngineLibrary library{test::quilmerServedBy(server.address())};
  VerdictExport* lookup = library.bind<VerdictExport>("查杀病毒");
};

TEST_F(QuilmerDispatch, MessagesAreDispatchedBeforeEveryReadAndNeverForTheShortCut) {
  // More than one read block: at least four 512-byte reads and the one that finds the end.
  server.reply(test::HttpServer::okReply(cloudReply(levelElement("1") + malwareElement("outer") +
                                                    std::string(2000, ' '))));
  lookup("d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(dispatches, 0);
  EXPECT_STREQ(lookup(OuterMd5.c_str()), "outer|病毒文件|1");
  EXPECT_GE(dispatches, 5);
}

TEST_F(QuilmerDispatch, ANestedLookupGetsItsOwnVerdictAndTheOuterOneItsOwn) {
  server.replyWith([](const std::string& request) {
    bool inner = request.find(InnerMd5) != std::string::npos;
    return test::HttpServer::okReply(
        inner ? cloudReply(levelElement("2") + classElement("可疑文件") + malwareElement("inner"))
              : cloudReply(levelElement("1") + malwareElement("outer") + std::string(2000, ' ')));
  });
  std::string innerVerdict;
  onDispatch = [&] {
    onDispatch = nullptr;
    innerVerdict = lookup(InnerMd5.c_str());
  };
  std::string outer = lookup(OuterMd5.c_str());
  EXPECT_EQ(innerVerdict, "inner|可疑文件|2");
  EXPECT_EQ(outer, "outer|病毒文件|1");
  // The nested lookup may go out while the outer one still connects: in either order.
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                          [](const std::string& r) { return r.find(OuterMd5) != std::string::npos; }),
            1);
  EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                          [](const std::string& r) { return r.find(InnerMd5) != std::string::npos; }),
            1);
  // The slot holds the outer result now; a further call still works.
  EXPECT_STREQ(lookup(InnerMd5.c_str()), "inner|可疑文件|2");
}

// A service that takes the request and never answers: the window's messages
// are dispatched all along, and when the program asks the call to end the
// lookup ends with it. A lookup that holds the messages, or outlasts the ask,
// does so for the whole 18 s of its wait; a sound one dispatches every 50 ms,
// which a machine busy with other builds stretches to a few tenths of a second
// at worst. Two seconds lie far from both.
TEST_F(QuilmerDispatch, ASilentServiceNeitherHoldsTheMessagesNorOutlastsTheHostsAskToEnd) {
  server.neverAnswer();
  std::vector<Clock::time_point> moments;
  Clock::time_point endRequested{};
  Clock::time_point start = Clock::now();
  onDispatch = [&] {
    moments.push_back(Clock::now());
    if (asksCallToEnd == 0 && moments.back() - start >= std::chrono::seconds(1)) {
      asksCallToEnd = 1;
      endRequested = Clock::now();
    }
  };
  EXPECT_STREQ(lookup(OuterMd5.c_str()), SafeVerdict);
  Clock::time_point returned = Clock::now();
  ASSERT_EQ(asksCallToEnd, 1) << "the lookup returned before it was asked to end";
  moments.insert(moments.begin(), start);
  auto longestGap = Clock::duration::zero();
  for (std::size_t i = 1; i < moments.size(); ++i) longestGap = std::max(longestGap, moments[i] - moments[i - 1]);
  EXPECT_LE(longestGap, std::chrono::seconds(2));
  EXPECT_LT(returned - endRequested, std::chrono::seconds(2));
  // While the program asks calls to end no lookup starts: nothing more goes to the service.
  EXPECT_STREQ(lookup(InnerMd5.c_str()), SafeVerdict);
  EXPECT_EQ(server.requests().size(), 1u);
}

TEST_F(QuilmerDispatch, AFaultInAMessageHandlerGivesTheSafeVerdict) {
  server.reply(test::HttpServer::okReply(cloudReply(levelElement("1") + malwareElement("unseen"))));
  onDispatch = [] { throw std::runtime_error("a handler failed"); };
  EXPECT_STREQ(lookup(OuterMd5.c_str()), SafeVerdict);
  onDispatch = nullptr;
  EXPECT_STREQ(lookup(OuterMd5.c_str()), "unseen|病毒文件|1");
}

}  // namespace
}  // namespace korvale
