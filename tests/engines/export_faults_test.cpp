// No exception leaves an engine export: without memory each export answers its
// failure result (the MD5 of no data, the safe verdict, -1, or 0 for a score)
// and works again once there is memory.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "common/texts.h"
#include "tests/support/engine_library.h"
#include "tests/support/failing_allocation.h"
#include "tests/support/files.h"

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
  test::EngineLibrary pellix("Pellix.dll"), orvund("Orvund.dll"), quilmer("Quilmer.dll");
  const char* md5 = "0123456789abcdef0123456789abcdef";
  // What an export answered: text or number, kept without allocating.
  const char* textResult = nullptr;
  std::int32_t numberResult = 0;
  auto hash = [&](const char* name) { return [&, name] { textResult = pellix.bind<TextExport>(name)(path.c_str()); }; };
  auto learn = [&](LearnMode mode) {
    return [&, mode] { numberResult = orvund.bind<LearnExport>("学习引擎")(path.c_str(), mode, 0); };
  };
  const struct {
    const char* name;
    std::function<void()> call;
    std::string failure;
  } cases[] = {
      {"打开型_取文件MD5", hash("打开型_取文件MD5"), EmptyDataMd5},
      {"读入型_取文件MD5", hash("读入型_取文件MD5"), EmptyDataMd5},
      {"自动型_取文件MD5", hash("自动型_取文件MD5"), EmptyDataMd5},
      {"查杀病毒", [&] { textResult = quilmer.bind<TextExport>("查杀病毒")(md5); }, SafeVerdict},
      {"学习引擎 learning", learn(LearnClean), "-1"},
      {"学习引擎 scoring", learn(ScoreFile), "0"},
      {"学习初始化", [&] { orvund.bind<InitExport>("学习初始化")(); }, ""},
  };
  auto answer = [&](const auto& c) {
    textResult = nullptr;
    numberResult = 0;
    c.call();
  };
  auto shown = [&](const auto& c) {
    if (std::string(c.name).rfind("学习引擎", 0) == 0) return std::to_string(numberResult);
    return text(textResult);
  };
  for (const auto& c : cases) {
    {
      test::NoMemory none;
      answer(c);
    }
    if (!c.failure.empty()) {
      EXPECT_EQ(shown(c), c.failure) << c.name;
    }
  }
  // With memory again the exports do their work.
  answer(cases[0]);
  EXPECT_EQ(shown(cases[0]).size(), 32u);
  EXPECT_NE(shown(cases[0]), EmptyDataMd5);
  answer(cases[4]);
  EXPECT_GT(numberResult, 0);  // the file's features learned as clean
}

}  // namespace
}  // namespace korvale
