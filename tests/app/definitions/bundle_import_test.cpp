#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <optional>

#include "app/core/late_bound_imports.h"
#include "app/core/main_window.h"
#include "app/definitions/bundle_commands.h"
#include "app/definitions/definition_bundle.h"
#include "platform/file_io.h"
#include "platform/ui/test_answers.h"
#include "tests/app/definitions/tools_window.h"
#include "tests/support/child_process.h"
#include "tests/support/files.h"
#include "tests/support/ordinary_user.h"

namespace korvale::app {
namespace {

namespace answers = platform::ui::testing;
using Files = std::map<std::string, std::string>;
using test::defFolder;

constexpr int Merge = 1;
constexpr int Overwrite = -1;
constexpr char Succeeds[] = "病毒库导入成功";
constexpr char Fails[] = "病毒库导入失败";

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
    const char* box;
  } cases[] = {
      {"merging twice appends the content twice", {{"A.def", "old"}}, record("A.def", "xy"), Merge, 2,
       {{"A.def", "oldxyxy"}}, Succeeds},
      {"a missing file is created", {}, record("New.def", "n"), Merge, 1, {{"New.def", "n"}}, Succeeds},
      {"empty content leaves a file as it is in merge", {{"E.def", "keep"}}, record("E.def", "") + record("F.def", ""),
       Merge, 1, {{"E.def", "keep"}, {"F.def", ""}}, Succeeds},
      {"empty content empties a file in overwrite", {{"E.def", "keep"}}, record("E.def", ""), Overwrite, 1,
       {{"E.def", ""}}, Succeeds},
      {"overwrite keeps files the bundle does not carry", {{"A.def", "old"}, {"Other.def", "o"}},
       record("A.def", "new"), Overwrite, 1, {{"A.def", "new"}, {"Other.def", "o"}}, Succeeds},
      {"two records of one name merge in file order", {{"D.def", "0"}}, record("D.def", "1") + record("D.def", "2"),
       Merge, 1, {{"D.def", "012"}}, Succeeds},
      {"two records of one name: the later one overwrites", {{"D.def", "0"}},
       record("D.def", "1") + record("D.def", "2"), Overwrite, 1, {{"D.def", "2"}}, Succeeds},
      {"any extension is written", {}, record("Readme.txt", "text"), Merge, 1, {{"Readme.txt", "text"}}, Succeeds},
      {"a last record without its big separator", {}, record("A.def", "a") + "R.def" + Small + "xyz", Merge, 1,
       {{"A.def", "a"}, {"R.def", "xyz"}}, Succeeds},
      {"parts after the second are ignored", {}, "P.def" + Small + "one" + Small + "two" + Big, Merge, 1,
       {{"P.def", "one"}}, Succeeds},
      {"a name ends at its first zero byte", {}, record(std::string("Z.def\0junk", 10), "z"), Merge, 1,
       {{"Z.def", "z"}}, Succeeds},
      {"a name with ../ is skipped", {}, record("../escape.def", "e") + record("A.def", "a"), Merge, 1,
       {{"A.def", "a"}}, Fails},
      {"a name with / is skipped", {}, record("sub/x.def", "e") + record("/abs.def", "e") + record("A.def", "a"),
       Overwrite, 1, {{"A.def", "a"}}, Fails},
      {"empty, . and .. names are skipped", {}, record("", "e") + record(".", "e") + record("..", "e") +
       record("A.def", "a"), Merge, 1, {{"A.def", "a"}}, Fails},
      {"a name the start-up would sweep as a half-written file is skipped", {},
       record(".notes.korvale-tmp-A1b2C3", "e") + record("A.def", "a"), Merge, 1, {{"A.def", "a"}}, Fails},
      {"a name of the user's of a like form is written", {}, record("notes.tmp-A1b2C3", "n"), Merge, 1,
       {{"notes.tmp-A1b2C3", "n"}}, Succeeds},
      {"pieces without a small separator are not records", {}, "garbage" + Big + Big + record("A.def", "a") + "tail",
       Merge, 1, {{"A.def", "a"}}, Succeeds},
      {"an empty bundle writes nothing", {{"A.def", "old"}}, "", Overwrite, 1, {{"A.def", "old"}}, Fails},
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
    EXPECT_EQ(asked.back().text, c.box);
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

void expectBox(const answers::Prompt& box, const char* text) {
  EXPECT_EQ(box.kind, "box");
  EXPECT_EQ(box.text, text);
  EXPECT_EQ(box.style, std::string_view(text) == Succeeds ? 64 : 16);
  EXPECT_EQ(box.title, "病毒库导入");
}

// A record whose file cannot be written fails the import, and the others are
// still written. A merge must not write the file without what it held: one
// that cannot be read is left alone.
TEST_F(BundleImport, ARecordThatCannotBeWrittenFailsTheImportAndTheOthersStay) {
  for (int answer : {Merge, Overwrite}) {
    SCOPED_TRACE(answer == Merge ? "merge" : "overwrite");
    SetUp();
    ASSERT_TRUE(platform::ensureDirectory(defFolder() + "/Folder.def"));
    import(record("Folder.def", "x") + record("A.def", "a"), answer);
    EXPECT_TRUE(platform::isDirectory(defFolder() + "/Folder.def"));
    EXPECT_EQ(test::readFile(defFolder() + "/A.def"), "a");
    expectBox(answers::prompts().back(), Fails);
  }
}

// A chosen file that holds no record brings nothing in: the import fails and
// writes nothing, and the stores are read again all the same.
TEST_F(BundleImport, AFileThatHoldsNoRecordFailsTheImport) {
  const struct {
    const char* what;
    std::optional<std::string> content;  // none: the file is missing
  } cases[] = {
      {"a renamed text file", "病毒库说明\nA.def 1\n"},
      {"an empty file", ""},
      {"a missing file", std::nullopt},
      {"big separators only", Big + Big},
      {"a record cut inside its small separator", "A.def" + Small.substr(0, 8)},
  };
  for (const auto& c : cases) {
    for (int answer : {Merge, Overwrite}) {
      SCOPED_TRACE(std::string(c.what) + (answer == Merge ? ", merge" : ", overwrite"));
      SetUp();
      give({{"Orvund1.def", test::randomBytes(168, 5)}});
      const Files before = test::defContent();
      if (c.content) {
        test::writeFile(chosen(), *c.content);
      } else {
        platform::removeFile(chosen());
      }
      pick(chosen(), answer);
      test::click(超级按钮EX8);
      EXPECT_EQ(test::defContent(), before);
      EXPECT_EQ(call取特征数量(), 1);
      const auto asked = answers::prompts();
      ASSERT_EQ(asked.size(), 3u);
      expectBox(asked.back(), Fails);
    }
  }
}

// A bundle that its user may not read holds no record for the import.
TEST_F(BundleImport, AnUnreadableFileFailsTheImport) {
  test::writeFile(chosen(), record("A.def", "a"));
  test::handToOrdinaryUser(chosen());
  ASSERT_EQ(chmod(chosen().c_str(), 0), 0);
  const int outcome = test::asOrdinaryUser([&] {
    pick(chosen(), Merge);
    importDefinitions();
    const auto asked = answers::prompts();
    if (asked.size() != 3) return 2;
    return asked.back().text == Fails && asked.back().style == 16 ? 0 : 1;
  });
  ASSERT_EQ(chmod(chosen().c_str(), 0600), 0);
  EXPECT_EQ(outcome, 0) << (outcome == 1 ? "the import did not fail" : "not asked as expected");
  EXPECT_EQ(test::defContent(), Files{});
}

// A write cut short, killed by the size limit in its middle as a kill would
// end it or failing there as on a full disk, leaves each file what it held or
// what the whole import makes of it: never the first of two records of a name
// that an overwrite replaces with the second. A failed write fails the import,
// and the other files are still written.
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
          const std::string box = answers::prompts().back().text;
          return box == Succeeds ? 0 : box == Fails ? 1 : 2;
        });
        EXPECT_EQ(status, killed ? 1000 + SIGXFSZ : fits ? 0 : 1);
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
// a new file, of a file that cannot be written and of a name that is skipped:
// each file gets its old content and then its records in bundle order; an
// overwrite leaves each file its last record. The import fails for the two.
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
    EXPECT_EQ(answers::prompts().back().text, Fails);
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

// The stores are read again before the closing box: a learn call made while
// it is open works on the imported stores.
TEST_F(BundleImport, TheStoresAreReadAgainBeforeTheClosingBox) {
  const std::string imported = record("Orvund1.def", test::randomBytes(168 * 2, 3));
  for (const std::string& bundle : {imported, imported + record("../Orvund2.def", "x")}) {
    SetUp();
    int featuresAtBox = -1;
    answers::onPrompt([&](const answers::Prompt& p) {
      if (p.title == "病毒库导入" && p.style != 36) featuresAtBox = call取特征数量();
    });
    import(bundle, Overwrite);
    answers::onPrompt(nullptr);
    EXPECT_EQ(featuresAtBox, 2);
  }
}

}  // namespace
}  // namespace korvale::app
