#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include "app/core/late_bound_imports.h"
#include "app/core/main_window.h"
#include "app/definitions/bundle_commands.h"
#include "app/definitions/definition_bundle.h"
#include "platform/file_io.h"
#include "platform/ui/test_answers.h"
#include "tests/app/definitions/tools_window.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"

namespace korvale::app {
namespace {

namespace answers = platform::ui::testing;
using Files = std::map<std::string, std::string>;
using test::defFolder;

constexpr int Merge = 1;
constexpr int Overwrite = -1;

std::string record(std::string_view name, std::string_view content) {
  std::string bundle;
  appendRecord(bundle, name, content);
  return bundle;
}
const std::string Small(SmallSeparator);
const std::string Big(BigSeparator);

struct BundleImport : ::testing::Test {
  void SetUp() override {
    test::emptyDefinitions();
    answers::clearPrompts();
  }
  void give(const Files& files) {
    for (const auto& [name, content] : files) test::writeFile(defFolder() + "/" + name, content);
  }
  // Presses "病毒库导入", picks `bundle` and answers the question with `answer`.
  void import(const std::string& bundle, int answer) {
    test::writeFile(chosen(), bundle);
    pick(chosen(), answer);
    test::click(超级按钮EX8);
  }
  static void pick(const std::string& path, int answer) {
    answers::queuePath(path);
    answers::queueAnswer(answer);
  }
  std::string chosen() const { return scratch / "chosen.dcef"; }
  test::ScratchFolder scratch;
};

TEST_F(BundleImport, WritesEachRecordAsTheSplitRuleGivesIt) {
  const struct {
    const char* what;
    Files before;
    std::string bundle;
    int answer;
    int times;
    Files after;
  } cases[] = {
      {"merging twice appends the content twice", {{"A.def", "old"}}, record("A.def", "xy"), Merge, 2,
       {{"A.def", "oldxyxy"}}},
      {"a missing file is created", {}, record("New.def", "n"), Merge, 1, {{"New.def", "n"}}},
      {"empty content leaves a file as it is in merge", {{"E.def", "keep"}}, record("E.def", "") + record("F.def", ""),
       Merge, 1, {{"E.def", "keep"}, {"F.def", ""}}},
      {"empty content empties a file in overwrite", {{"E.def", "keep"}}, record("E.def", ""), Overwrite, 1,
       {{"E.def", ""}}},
      {"overwrite keeps files the bundle does not carry", {{"A.def", "old"}, {"Other.def", "o"}},
       record("A.def", "new"), Overwrite, 1, {{"A.def", "new"}, {"Other.def", "o"}}},
      {"two records of one name merge in file order", {{"D.def", "0"}}, record("D.def", "1") + record("D.def", "2"),
       Merge, 1, {{"D.def", "012"}}},
      {"two records of one name: the later one overwrites", {{"D.def", "0"}},
       record("D.def", "1") + record("D.def", "2"), Overwrite, 1, {{"D.def", "2"}}},
      {"any extension is written", {}, record("Readme.txt", "text"), Merge, 1, {{"Readme.txt", "text"}}},
      {"a last record without its big separator", {}, record("A.def", "a") + "R.def" + Small + "xyz", Merge, 1,
       {{"A.def", "a"}, {"R.def", "xyz"}}},
      {"parts after the second are ignored", {}, "P.def" + Small + "one" + Small + "two" + Big, Merge, 1,
       {{"P.def", "one"}}},
      {"a name ends at its first zero byte", {}, record(std::string("Z.def\0junk", 10), "z"), Merge, 1,
       {{"Z.def", "z"}}},
      {"a name with ../ is skipped", {}, record("../escape.def", "e") + record("A.def", "a"), Merge, 1,
       {{"A.def", "a"}}},
      {"a name with / is skipped", {}, record("sub/x.def", "e") + record("/abs.def", "e") + record("A.def", "a"),
       Overwrite, 1, {{"A.def", "a"}}},
      {"empty, . and .. names are skipped", {}, record("", "e") + record(".", "e") + record("..", "e") +
       record("A.def", "a"), Merge, 1, {{"A.def", "a"}}},
      {"a name the start-up would sweep as a half-written file is skipped", {},
       record(".notes.korvale-tmp-A1b2C3", "e") + record("A.def", "a"), Merge, 1, {{"A.def", "a"}}},
      {"a name of the user's of a like form is written", {}, record("notes.tmp-A1b2C3", "n"), Merge, 1,
       {{"notes.tmp-A1b2C3", "n"}}},
      {"pieces without a small separator are skipped", {}, "garbage" + Big + Big + record("A.def", "a") + "tail",
       Merge, 1, {{"A.def", "a"}}},
      {"an empty bundle writes nothing", {{"A.def", "old"}}, "", Overwrite, 1, {{"A.def", "old"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    give(c.before);
    for (int i = 0; i < c.times; ++i) import(c.bundle, c.answer);
    EXPECT_EQ(test::defContent(), c.after);
    for (const char* outside : {"escape.def", "abs.def", "e", "tail"}) EXPECT_FALSE(platform::pathExists(test::inRun(outside)));
    auto asked = answers::prompts();
    ASSERT_EQ(asked.size(), 3u * c.times);
    EXPECT_EQ(asked.back().text, "病毒库导入成功");
  }
}

TEST_F(BundleImport, AsksForTheFileAndWhetherToOverwrite) {
  import(record("A.def", "a"), Merge);
  auto asked = answers::prompts();
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].kind, "open file");
  EXPECT_EQ(asked[0].text, "选择病毒库文件：");
  EXPECT_EQ(asked[0].checkText, "病毒库文件（*.dcef）|*.dcef");
  EXPECT_EQ(asked[1].kind, "box");
  EXPECT_EQ(asked[1].text, "是否导入当前病毒库?");
  EXPECT_EQ(asked[1].style, 36);
  EXPECT_EQ(asked[1].title, "病毒库导入");
  EXPECT_EQ(asked[1].checkText, "覆盖现有病毒库");
  EXPECT_EQ(asked[2].text, "病毒库导入成功");
  EXPECT_EQ(asked[2].style, 64);
  EXPECT_EQ(asked[2].title, "病毒库导入");
}

// A merge must not write the file without what it held: one that cannot be
// read is left alone, the other records are still written.
TEST_F(BundleImport, MergeLeavesAFileItCannotReadAsItIs) {
  ASSERT_TRUE(platform::ensureDirectory(defFolder() + "/Folder.def"));
  import(record("Folder.def", "x") + record("A.def", "a"), Merge);
  EXPECT_TRUE(platform::isDirectory(defFolder() + "/Folder.def"));
  EXPECT_EQ(test::readFile(defFolder() + "/A.def"), "a");
  EXPECT_EQ(answers::prompts().back().text, "病毒库导入成功");
}

// A write cut short, killed by the size limit in its middle as a kill would
// end it or failing there as on a full disk, leaves each file what it held or
// what the whole import makes of it: never the first of two records of a name
// that an overwrite replaces with the second.
TEST_F(BundleImport, AWriteCutShortLeavesTheOldFileOrTheWholeImport) {
  const std::string first = test::randomBytes(4 << 10, 21), last = test::randomBytes(64 << 10, 22);
  const std::string bundle = record("A.def", first) + record("S.def", "s") + record("A.def", last);
  for (int answer : {Merge, Overwrite}) {
    const std::string whole = answer == Merge ? "old" + first + last : last;
    for (test::AtSizeLimit end : {test::AtSizeLimit::Killed, test::AtSizeLimit::WriteFails}) {
      for (std::uint64_t limit : {1u << 10, 8u << 10, 256u << 10}) {
        const bool fits = limit >= whole.size(), killed = end == test::AtSizeLimit::Killed && !fits;
        SCOPED_TRACE(std::string(answer == Merge ? "merge" : "overwrite") + (killed ? ", killed" : "") +
                     ", limit " + std::to_string(limit));
        SetUp();
        give({{"A.def", "old"}});
        test::writeFile(chosen(), bundle);
        const std::optional<int> status = test::runWithFileSizeLimit(limit, end, [&] {
          pick(chosen(), answer);
          importDefinitions();
          return 0;
        });
        EXPECT_EQ(status, killed ? 1000 + SIGXFSZ : 0);
        EXPECT_EQ(test::contentSummary(test::readFile(defFolder() + "/A.def")),
                  test::contentSummary(fits ? whole : "old"));
        if (!killed) {
          EXPECT_EQ(test::readFile(defFolder() + "/S.def"), "s");
        }
      }
    }
  }
}

// Many records of one name, merged onto what its file holds, among records of
// a new file, of a file that cannot be read and of a name that is skipped:
// each file gets its old content and then its records in bundle order; an
// overwrite leaves each file its last record.
TEST_F(BundleImport, ManyRecordsOfOneNameAmongOthers) {
  const std::string oldA = test::randomBytes(1000, 1);
  std::string bundle, mergedA = oldA, mergedB, lastA, lastB;
  for (std::uint32_t i = 0; i < 120; ++i) {
    // Lengths from 0 to 343 bytes, each record its own bytes.
    std::string a = test::randomBytes(i % 50 * 7, 100 + i);
    bundle += record("A.def", a);
    mergedA += a;
    lastA = a;
    if (i % 4 == 1) {
      std::string b = test::randomBytes(30 + i, 1000 + i);
      bundle += record("B.def", b);
      mergedB += b;
      lastB = b;
    }
    if (i % 5 == 2) bundle += record("../A.def", "outside");
    if (i % 7 == 3) bundle += record("Folder.def", "x");
  }
  for (int answer : {Merge, Overwrite}) {
    SCOPED_TRACE(answer == Merge ? "merge" : "overwrite");
    SetUp();
    give({{"A.def", oldA}});
    ASSERT_TRUE(platform::ensureDirectory(defFolder() + "/Folder.def"));
    import(bundle, answer);
    Files after = test::defContent();
    EXPECT_TRUE(platform::isDirectory(defFolder() + "/Folder.def"));
    after.erase("Folder.def");
    EXPECT_EQ(after, (answer == Merge ? Files{{"A.def", mergedA}, {"B.def", mergedB}}
                                      : Files{{"A.def", lastA}, {"B.def", lastB}}));
    EXPECT_FALSE(platform::pathExists(test::inRun("A.def")));
    EXPECT_EQ(answers::prompts().back().text, "病毒库导入成功");
    test::removeTree(defFolder() + "/Folder.def");
  }
}

TEST_F(BundleImport, AWrittenFileKeepsItsMode) {
  give({{"A.def", "old"}});
  ASSERT_EQ(chmod((defFolder() + "/A.def").c_str(), 0640), 0);
  for (int answer : {Merge, Overwrite}) {
    import(record("A.def", "n"), answer);
    struct stat st {};
    ASSERT_EQ(stat((defFolder() + "/A.def").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
  }
  EXPECT_EQ(test::readFile(defFolder() + "/A.def"), "n");
}

// The stores are read again at the end of every import, whatever the user
// answered: a store file changed on disk shows in the feature count afterwards.
TEST_F(BundleImport, CancelAndNoStillReloadTheStores) {
  const struct {
    const char* what;
    bool picked;
    int answer;
    std::size_t prompts;
  } cases[] = {{"cancelled dialog", false, 0, 1u}, {"no", true, 0, 2u}, {"closed question", true, 2, 2u}};
  int features = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    answers::clearPrompts();
    ++features;
    test::writeFile(defFolder() + "/Orvund1.def", test::randomBytes(168 * features, features));
    ASSERT_EQ(call取特征数量(), features - 1);
    if (c.picked) {
      import(record("A.def", "a"), c.answer);
    } else {
      answers::queuePath("");
      test::click(超级按钮EX8);
    }
    EXPECT_EQ(call取特征数量(), features);
    EXPECT_EQ(answers::prompts().size(), c.prompts);
    EXPECT_FALSE(platform::pathExists(defFolder() + "/A.def"));
  }
}

// The stores are read again before the success box: a learn call made while it
// is open works on the imported stores.
TEST_F(BundleImport, TheStoresAreReadAgainBeforeTheSuccessBox) {
  int featuresAtBox = -1;
  answers::onPrompt([&](const answers::Prompt& p) {
    if (p.text == "病毒库导入成功") featuresAtBox = call取特征数量();
  });
  import(record("Orvund1.def", test::randomBytes(168 * 2, 3)), Overwrite);
  answers::onPrompt(nullptr);
  EXPECT_EQ(featuresAtBox, 2);
}

}  // namespace
}  // namespace korvale::app
