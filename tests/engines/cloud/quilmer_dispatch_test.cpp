// The lookup dispatches the calling thread's window messages before each read
// of the reply, through the function the program exports; a message handler
// run there may look up another MD5 before the first lookup has returned.
#include <gtest/gtest.h>

#include "tests/engines/cloud/cloud_service.h"
#include "tests/support/engine_library.h"
#include "tests/support/http_server.h"

namespace {

using VerdictExport = const char*(const char*);

const std::string OuterMd5 = "0123456789abcdef0123456789abcdef";
const std::string InnerMd5 = "fedcba9876543210fedcba9876543210";

VerdictExport* lookup = nullptr;
int dispatches = 0;
bool nestOnce = false;
std::string innerVerdict;

}  // namespace

// What a program's message loop would run here; this one counts, and once looks up another file.
extern "C" __attribute__((visibility("default"))) void dispatchPendingWindowMessages() {
  ++dispatches;
  if (nestOnce) {
    nestOnce = false;
    innerVerdict = lookup(InnerMd5.c_str());
  }
}

namespace korvale {
namespace {

using test::classElement;
using test::cloudReply;
using test::levelElement;
using test::malwareElement;

class QuilmerDispatch : public ::testing::Test {
 protected:
  QuilmerDispatch() {
    // More than one read block, so the outer lookup reads again after the nested one.
    std::string padding(2000, ' ');
    server.replyWith([padding](const std::string& request) {
      bool inner = request.find(InnerMd5) != std::string::npos;
      return test::HttpServer::okReply(
          inner ? cloudReply(levelElement("2") + classElement("可疑文件") + malwareElement("inner"))
                : cloudReply(levelElement("1") + malwareElement("outer") + padding));
    });
    lookup = library.bind<VerdictExport>("查杀病毒");
    dispatches = 0;
    nestOnce = false;
    innerVerdict.clear();
  }

  test::HttpServer server;
  test::EngineLibrary library{test::quilmerServedBy(server.address())};
};

TEST_F(QuilmerDispatch, MessagesAreDispatchedBeforeEveryReadAndNeverForTheShortCut) {
  lookup("d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(dispatches, 0);
  EXPECT_STREQ(lookup(OuterMd5.c_str()), "outer|病毒文件|1");
  // The reply body is over 2000 bytes: at least four 512-byte reads and the one that finds its end.
  EXPECT_GE(dispatches, 5);
}

TEST_F(QuilmerDispatch, ANestedLookupGetsItsOwnVerdictAndTheOuterOneItsOwn) {
  nestOnce = true;
  std::string outer = lookup(OuterMd5.c_str());
  EXPECT_EQ(innerVerdict, "inner|可疑文件|2");
  EXPECT_EQ(outer, "outer|病毒文件|1");
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[0].find(OuterMd5), std::string::npos);
  EXPECT_NE(requests[1].find(InnerMd5), std::string::npos);
  // The slot holds the outer result now; a further call still works.
  EXPECT_STREQ(lookup(InnerMd5.c_str()), "inner|可疑文件|2");
}

}  // namespace
}  // namespace korvale
