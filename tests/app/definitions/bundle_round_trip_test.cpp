// A bundle carries what the learning engine learned to another run directory:
// a second copy of this program, started in a folder of its own, imports it.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "app/core/late_bound_imports.h"
#include "app/core/main_window.h"
#include "common/texts.h"
#include "platform/file_io.h"
#include "platform/folder_listing.h"
#include "platform/run_directory.h"
#include "platform/ui/test_answers.h"
#include "tests/app/definitions/tools_window.h"
#include "tests/engines/learning/orvund_library.h"
#include "tests/support/files.h"

namespace korvale::app {
namespace {

namespace answers = platform::ui::testing;

// Runs the peer copy in `folder` on `bundle`; its two lines of scores of
// `samples`, before and after the import.
std::vector<std::string> runPeer(const std::string& folder, const std::string& bundle,
                                 const std::vector<std::string>& samples) {
  // The copy is started from `folder`, so its result file and its stores stay apart from this
  // run's.
  std::string program = folder + "/definitions_peer";
  std::string scores = folder + "/scores";
  std::filesystem::copy_file(platform::programFile(), program);
  // argv holds pointers into `program` and `owned`, so both must outlive execv; the layout puts
  // the bundle at argv[2], the result file at argv[3] and the samples from argv[4], where
  // peerImport reads them.
  std::vector<char*> argv{program.data()};
  std::vector<std::string> owned = {"--peer-import", bundle, scores};
  owned.insert(owned.end(), samples.begin(), samples.end());
  for (std::string& arg : owned) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    // If execv fails, _exit(127) stops the child before it can go on running this test's code, and
    // the status check below fails.
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int status = 0;
  // The result file is read only after the peer has exited, so both lines are complete.
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::string text = test::readFile(scores);
  std::vector<std::string> lines;
  // Only text that ends in '\n' counts as a line; an unfinished last line is dropped, and the
  // check on the number of lines then fails.
  for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

TEST(BundleRoundTrip, AnotherRunDirectoryScoresLearnedFilesAlike) {
  test::emptyDefinitions();
  // The desktop is emptied so that the one file the export leaves there can be taken as the
  // bundle.
  test::removeTree(test::desktop());
  platform::ensureDirectory(test::desktop());
  test::ScratchFolder folder;
  const std::vector<int> all = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  std::string bad = test::spreadSample(all, 11).sample.writeTo(folder, "bad.exe");
  std::string both = test::spreadSample(all, 12).sample.writeTo(folder, "both.exe");
  std::string partly = test::spreadSample({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 13).sample.writeTo(folder, "partly.exe");
  // 超级按钮EX12 learns black and 超级按钮EX13 learns white: bad is black only, both is learned both ways,
  // and partly is black, built from ten of the twelve values.
  for (auto [button, path] : {std::pair{超级按钮EX12, bad}, {超级按钮EX12, both}, {超级按钮EX13, both},
                               {超级按钮EX12, partly}}) {
    answers::queuePath(path);
    test::click(button);
  }
  std::string here;
  for (const std::string& path : {bad, both, partly}) here += std::to_string(call学习引擎(path, ScoreFile, 0)) + " ";
  ASSERT_EQ(here, "100 0 83 ");
  // Exporting must leave exactly one file on the emptied desktop, and that file is passed to the
  // peer.
  test::click(超级按钮EX7);
  auto bundles = platform::listFolder(test::desktop());
  ASSERT_EQ(bundles.size(), 1u);

  std::string peer = folder / "peer";
  ASSERT_TRUE(platform::ensureDirectory(peer));
  std::vector<std::string> lines = runPeer(peer, test::desktop() + "/" + bundles[0].name, {bad, both, partly});
  ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
  // Before the import the peer's empty stores score every sample 0; after the import its line must
  // match this run's line, character for character.
  EXPECT_EQ(lines[0], "0 0 0 ");
  EXPECT_EQ(lines[1], here);
  // Prompts recorded here are cleared because the other tests share this window.
  answers::clearPrompts();
}

}  // namespace
}  // namespace korvale::app
