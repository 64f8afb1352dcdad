// No exception leaves an engine export: without memory each export answers its
// failure result (the MD5 of no data, the safe verdict, -1, or 0 for a score),
// a reload leaves the stores as they were, and each works again once there is
// memory.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "common/texts.h"
#include "platform/run_directory.h"
#include "tests/support/engine_library.h"
#include "tests/support/failing_allocation.h"
#include "tests/support/files.h"
#include "tests/support/http_server.h"

namespace korvale {
namespace {

using TextExport = const char*(const char*);
using LearnExport = std::int32_t(const char*, std::int32_t, std::int32_t);
using InitExport = void();

std::string text(const char* result) { return result ? result : "<null>"; }


TEST(ExportFaults, WithoutMemoryEachExportAnswersItsFailureResultAndLaterItsOwn) {
  test::ScratchFolder folder;
  // Long enough that taking the argument needs memory; a program file, so learning takes it.
  std::string path = folder / "a file with a name longer than any short text.exe";
  test::writeFile(path, "MZ" + test::randomBytes(4096, 3));
  // A service that calls every file a virus, so the safe verdict is the lookup's failure alone.
  test::HttpServer service;
  service.reply(test::HttpServer::okReply("<e_level>80</e_level><malware><![CDATA[Trojan.A]]></malware>"));
  setenv("KORVALE_CLOUD_HOST", service.address().c_str(), 1);
  test::EngineLibrary pellix("Pellix.dll"), orvund("Orvund.dll"), quilmer("Quilmer.dll");
  const char* md5 = "0123456789abcdef0123456789abcdef";
  // What an export answered: text or number, kept without allocating.
  const char* textResult = nullptr;
  std::int32_t numberResult = 0;
  auto hash = [&](const char* name) { return [&, name] { textResult = pellix.bind<TextExport>(name)(path.c_str()); }; };
  auto learn = [&](LearnMode mode) {
    return [&, mode] { numberResult = orvund.bind<LearnExport>("学习引擎")(path.c_str(), mode, 0); };
  };
  auto score = [&] { return orvund.bind<LearnExport>("学习引擎")(path.c_str(), ScoreFile, 0); };
  // Learned as malicious, the file scores above 0, the scoring's failure result.
  ASSERT_GT(orvund.bind<LearnExport>("学习引擎")(path.c_str(), LearnMalicious, 0), 0);
  const std::int32_t learnedScore = score();
  ASSERT_GT(learnedScore, 0);
  // Without the BlackStore files a reload would forget the file; one that
  // fails keeps the stores in memory as they were.
  for (int slot = 1; slot <= 12; ++slot)
    std::filesystem::remove(platform::programFolder() + "/Def/Orvund" + std::to_string(slot) + ".def");
  auto shownText = [&] { return text(textResult); };
  auto shownNumber = [&] { return std::to_string(numberResult); };
  const struct {
    const char* name;
    std::function<void()> call;
    std::function<std::string()> shown;  // with memory again
    std::string failure;
  } cases[] = {
      {"打开型_取文件MD5", hash("打开型_取文件MD5"), shownText, EmptyDataMd5},
      {"读入型_取文件MD5", hash("读入型_取文件MD5"), shownText, EmptyDataMd5},
      {"自动型_取文件MD5", hash("自动型_取文件MD5"), shownText, EmptyDataMd5},
      {"查杀病毒", [&] { textResult = quilmer.bind<TextExport>("查杀病毒")(md5); }, shownText, SafeVerdict},
      {"学习引擎 learning", learn(LearnClean), shownNumber, "-1"},
      {"学习引擎 scoring", learn(ScoreFile), shownNumber, "0"},
      {"学习初始化: the file's score after it", [&] { orvund.bind<InitExport>("学习初始化")(); },
       [&] { return std::to_string(score()); }, std::to_string(learnedScore)},
  };
  auto answer = [&](const auto& c) {
    textResult = nullptr;
    numberResult = 0;
    c.call();
  };
  for (const auto& c : cases) {
    {
      test::NoMemory none;
      answer(c);
    }
    EXPECT_EQ(c.shown(), c.failure) << c.name;
  }
  // With memory again the exports do their work.
  answer(cases[0]);
  EXPECT_EQ(cases[0].shown().size(), 32u);
  EXPECT_NE(cases[0].shown(), EmptyDataMd5);
  answer(cases[3]);
  EXPECT_EQ(cases[3].shown(), "Trojan.A|病毒文件|80");
  answer(cases[6]);
  EXPECT_EQ(score(), 0);  // reloaded: the BlackStore files are gone
  answer(cases[4]);
  EXPECT_GT(numberResult, 0);  // the file's features learned as clean
}

}  // namespace
}  // namespace korvale
