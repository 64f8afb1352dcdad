#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "app/core/late_bound_imports.h"
#include "app/shell/legacy_import.h"
#include "platform/file_io.h"
#include "platform/known_folders.h"
#include "platform/run_directory.h"
#include "platform/ui/test_answers.h"
#include "tests/support/files.h"
#include "tests/support/ordinary_user.h"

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

// The present definition may be written but not read by its user: merging
// into it would drop its content.
TEST_F(LegacyImport, AnUnreadablePresentDefinitionIsNotLostInAMerge) {
  for (const std::string& handed : {inRun("Def"), inRun("Def/Orvund1.def")}) test::handToOrdinaryUser(handed);
  ASSERT_EQ(chmod(inRun("Def/Orvund1.def").c_str(), 0200), 0);
  answers::queueAnswer(1);
  answers::queueAnswer(0);
  EXPECT_EQ(test::asOrdinaryUser([] {
              importLegacyData();
              return 0;
            }),
            0);
  ASSERT_EQ(chmod(inRun("Def/Orvund1.def").c_str(), 0600), 0);  // for a test not run by root to read it
  EXPECT_EQ(test::readFile(inRun("Def/Orvund1.def")), "OLD");
  ASSERT_EQ(chown(inRun("Def").c_str(), geteuid(), getegid()), 0);
}

// A file that did not come over (its place in "Def" or "QZVirBin" is taken by
// a folder) is only in the old folder: the yes to the deletion leaves it there.
TEST_F(LegacyImport, AFileThatDidNotComeOverKeepsTheOldFolder) {
  const struct {
    const char* taken;
    const char* source;
  } cases[] = {{"Def/Readme.txt", "VirusSS/Readme.txt"}, {"QZVirBin/a.qzb", "KtwBin/a.qzb"}};
  for (const auto& c : cases) {
    SetUp();
    std::remove(inRun(c.taken).c_str());
    ASSERT_TRUE(platform::ensureDirectory(inRun(c.taken)));
    answers::queueAnswer(1);
    answers::queueAnswer(1);
    importLegacyData();
    auto asked = answers::prompts();
    ASSERT_EQ(asked.size(), 2u) << c.source;
    // Said as it is, and no offer to delete the only copy.
    EXPECT_EQ(asked[1].kind, "box") << c.source;
    EXPECT_EQ(asked[1].text, "导入旧版本 korvale 杀毒数据失败, 部分文件未能导入") << c.source;
    EXPECT_EQ(asked[1].style, 16) << c.source;
    EXPECT_EQ(asked[1].title, "兼容向导") << c.source;
    EXPECT_TRUE(platform::isRegularFile(legacy() + "/" + c.source)) << c.source;
    EXPECT_EQ(test::readFile(inRun("Def/Orvund1.def")), "OLDNEW") << c.source;  // the others came over
    ASSERT_EQ(rmdir(inRun(c.taken).c_str()), 0);
    TearDown();
  }
}

// The imported definitions are in effect at once: the first learn call of the
// run saves them with what it learned instead of writing over them.
TEST_F(LegacyImport, ALearnCallAfterTheImportKeepsTheImportedDefinitions) {
  const std::string imported(14, '\x01');  // one FeatureWindow of slot 1
  test::writeFile(legacy() + "/VirusSS/Orvund1.def", imported);
  test::ScratchFolder folder;
  std::string sample = folder / "sample.exe";
  test::writeFile(sample, "MZ" + std::string(4094, 'C'));  // a window of slot 1 and no other
  answers::queueAnswer(-1);
  answers::queueAnswer(0);
  importLegacyData();
  EXPECT_EQ(call学习引擎(sample, 0, 0), 1);
  std::string store = test::readFile(inRun("Def/Orvund1.def"));
  EXPECT_EQ(store.size(), 28u);
  EXPECT_EQ(store.substr(0, 14), imported);
  EXPECT_NE(store.substr(14), imported);
  for (int slot = 1; slot <= 12; ++slot) std::remove(inRun("Def/Orvund" + std::to_string(slot) + ".def").c_str());
  call学习初始化();
}

// A file under a name of the program's own temporary files would be taken for
// a leftover and deleted at the next start: it does not come over, and the
// old folder stays whatever the answers.
TEST_F(LegacyImport, AFileNamedLikeTheProgramsTemporaryFilesStaysInTheOldFolder) {
  for (std::string source : {"VirusSS/.Orvund2.def.korvale-tmp-Ab3dE9", "KtwBin/.b.qzb.korvale-tmp-000000"}) {
    SetUp();
    test::writeFile(legacy() + "/" + source, "kept");
    answers::queueAnswer(1);
    answers::queueAnswer(1);
    importLegacyData();
    EXPECT_EQ(test::readFile(legacy() + "/" + source), "kept") << source;
    const std::string name = source.substr(source.find('/') + 1);
    for (const char* folder : {"Def/", "QZVirBin/"}) EXPECT_FALSE(platform::pathExists(inRun(folder + name))) << source;
    EXPECT_EQ(test::readFile(inRun("Def/Orvund1.def")), "OLDNEW") << source;  // the others came over
    TearDown();
  }
}

// The earlier version's folder is a link to a folder of the user's, or holds
// one: the yes to the deletion removes links as links, never what they name.
TEST_F(LegacyImport, DeletingTheOldFolderNeverFollowsALink) {
  const std::string users = inRun("users-folder");
  for (bool oldFolderIsALink : {true, false}) {
    SetUp();
    test::removeTree(users);
    ASSERT_TRUE(platform::ensureDirectory(users));
    test::writeFile(users + "/own.txt", "mine");
    if (oldFolderIsALink) {
      ASSERT_EQ(rename(legacy().c_str(), (users + "/korvaletw").c_str()), 0);
      ASSERT_EQ(symlink((users + "/korvaletw").c_str(), legacy().c_str()), 0);
    } else {
      ASSERT_EQ(symlink(users.c_str(), (legacy() + "/VirusSS/sub/users").c_str()), 0);
    }
    answers::queueAnswer(1);
    answers::queueAnswer(1);
    importLegacyData();
    EXPECT_FALSE(platform::pathExists(legacy())) << oldFolderIsALink;
    EXPECT_EQ(test::readFile(users + "/own.txt"), "mine") << oldFolderIsALink;
    if (oldFolderIsALink) {
      EXPECT_EQ(test::readFile(users + "/korvaletw/VirusSS/Orvund1.def"), "NEW");
    }
    TearDown();
  }
  test::removeTree(users);
}

}  // namespace
}  // namespace korvale
