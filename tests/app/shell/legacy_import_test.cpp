#include <gtest/gtest.h>

#include "app/shell/legacy_import.h"
#include "platform/file_io.h"
#include "platform/known_folders.h"
#include "platform/run_directory.h"
#include "platform/ui/test_answers.h"
#include "tests/support/files.h"

namespace korvale {
namespace {

namespace answers = platform::ui::testing;

std::string inRun(const std::string& name) { return platform::programFolder() + "/" + name; }
std::string legacy() { return platform::environmentFolder("appdata") + "/korvaletw"; }

// An earlier version's folder beside present data of the same names.
struct LegacyImport : ::testing::Test {
  void SetUp() override {
    for (const char* folder : {"Def", "QZVirBin"}) platform::ensureDirectory(inRun(folder));
    test::removeTree(legacy());
    for (std::string folder : {legacy(), legacy() + "/VirusSS", legacy() + "/KtwBin", legacy() + "/VirusSS/sub"})
      platform::ensureDirectory(folder);
    test::writeFile(legacy() + "/VirusSS/Orvund1.def", "NEW");
    test::writeFile(legacy() + "/VirusSS/Readme.txt", "text");
    test::writeFile(legacy() + "/KtwBin/a.qzb", "moved");
    test::writeFile(inRun("Def/Orvund1.def"), "OLD");
    test::writeFile(inRun("QZVirBin/a.qzb"), "present");
    answers::clearPrompts();
  }
  void TearDown() override {
    test::removeTree(legacy());
    for (const char* file : {"Def/Orvund1.def", "Def/Readme.txt", "QZVirBin/a.qzb"}) std::remove(inRun(file).c_str());
  }
};

TEST_F(LegacyImport, MergesOrOverwritesDefinitionsMovesQuarantineFilesAndMayDeleteTheOldFolder) {
  const struct {
    int first, second;
    const char* definition;
    bool folderKept;
  } cases[] = {
      {1, 1, "OLDNEW", false},   // merge, then delete the old folder
      {-1, 0, "NEW", true},      // overwrite, keep it
  };
  for (const auto& c : cases) {
    SetUp();
    answers::queueAnswer(c.first);
    answers::queueAnswer(c.second);
    importLegacyData();
    EXPECT_EQ(test::readFile(inRun("Def/Orvund1.def")), c.definition);
    EXPECT_EQ(test::readFile(inRun("Def/Readme.txt")), "text");
    EXPECT_FALSE(platform::pathExists(inRun("Def/sub")));
    EXPECT_EQ(test::readFile(inRun("QZVirBin/a.qzb")), "moved");  // the imported one replaces it
    EXPECT_FALSE(platform::pathExists(legacy() + "/KtwBin/a.qzb"));
    EXPECT_EQ(platform::isDirectory(legacy()), c.folderKept);
    auto asked = answers::prompts();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0].text, "检测到旧版本 korvale 杀毒病毒库、隔离区数据, 是否导入?");
    EXPECT_EQ(asked[0].style, 36);
    EXPECT_EQ(asked[0].title, "兼容向导");
    EXPECT_EQ(asked[0].checkText, "覆盖现有数据");
    EXPECT_EQ(asked[1].text, "导入旧版本 korvale 杀毒数据成功, 是否删除旧版本数据?");
    EXPECT_EQ(asked[1].checkText, "");
    TearDown();
  }
}

TEST_F(LegacyImport, NoChangesNothingAndAMissingFolderAsksNothing) {
  answers::queueAnswer(0);
  importLegacyData();
  EXPECT_EQ(test::readFile(inRun("Def/Orvund1.def")), "OLD");
  EXPECT_EQ(test::readFile(inRun("QZVirBin/a.qzb")), "present");
  EXPECT_TRUE(platform::pathExists(legacy() + "/KtwBin/a.qzb"));
  EXPECT_EQ(answers::prompts().size(), 1u);
  test::removeTree(legacy());
  answers::clearPrompts();
  importLegacyData();
  EXPECT_TRUE(answers::prompts().empty());
}

TEST_F(LegacyImport, AnUnreadablePresentDefinitionIsNotLostInAMerge) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  chmod(inRun("Def/Orvund1.def").c_str(), 0);
  answers::queueAnswer(1);
  importLegacyData();
  chmod(inRun("Def/Orvund1.def").c_str(), 0600);
  EXPECT_EQ(test::readFile(inRun("Def/Orvund1.def")), "OLD");
}

}  // namespace
}  // namespace korvale
