/*
 * Checks how a URL is split into a lowercased host, a port and a path. The scheme may be left out
 * and is matched in any case. The port is 80 when absent, and otherwise the digits right after the
 * colon up to the first other character: "81x" gives 81, while "abc" or nothing gives 0. The path
 * is "/" when absent.
 */
#include "engines/cloud/url_parts.h"

#include <gtest/gtest.h>

namespace korvale::quilmer {
namespace {

TEST(UrlParts, HostPortAndPathOfEachShapeOfUrl) {
  const struct {
    const char* url;
    const char* host;
    int port;
    const char* path;
  } cases[] = {
      {"HTTP://Cloud.Example.COM:8080/a/b.php?x=1&y=/z", "cloud.example.com", 8080, "/a/b.php?x=1&y=/z"},
      {"Cloud.Example.com/file_health_info.php", "cloud.example.com", 80, "/file_health_info.php"},
      {"cloud.example.com", "cloud.example.com", 80, "/"},
      {"http://cloud.example.com", "cloud.example.com", 80, "/"},
      {"127.0.0.1:34567/file_health_info.php", "127.0.0.1", 34567, "/file_health_info.php"},
      {"host:abc/x", "host", 0, "/x"},
      {"host:81x/x", "host", 81, "/x"},
      {"host:/x", "host", 0, "/x"},
      {"hTTp://tp/x", "tp", 80, "/x"},  // the host is looked for after the scheme, not inside it
      {"", "", 80, "/"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(urlHostOf(c.url), c.host) << c.url;
    EXPECT_EQ(urlPortOf(c.url), c.port) << c.url;
    EXPECT_EQ(urlPathOf(c.url), c.path) << c.url;
  }
}

}  // namespace
}  // namespace korvale::quilmer
