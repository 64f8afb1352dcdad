// Draws the scan page after a scan that found threats, as docs/scan-page.png
// shows it: the real program offscreen, its learning library taught two
// synthetic samples.  scan_page_screenshot <output.png>
#include <sys/stat.h>

#include <QPixmap>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

#include "app/scan/drive_tree.h"
#include "app/scan/scan_job.h"
#include "app/core/late_bound_imports.h"
#include "app/core/main_window.h"
#include "app/core/program_state.h"
#include "app/shell/startup.h"
#include "platform/file_io.h"
#include "platform/folder_listing.h"
#include "platform/ui/gui_thread.h"
#include "tests/engines/learning/orvund_library.h"

namespace {

using namespace korvale;

// Builds one sample whose feature windows fill all twelve slots, then flips one byte between 'q'
// and 'r' in each of the first `changed` slots, at the same spot sampleWithChangedSlots flips in
// the verdict test, so only the untouched windows still match what was learned.
std::string sample(std::uint32_t seed, int changed) {
  std::string bytes = test::spreadSample({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, seed).sample.bytes();
  for (int slot = 1; slot <= changed; ++slot) {
    char& byte = bytes[13 + 2048 * test::Multiplier[slot - 1] + 5 - 6];
    byte = byte == 'q' ? 'r' : 'q';
  }
  return bytes;
}

// Dispatches GUI events in 10 ms slices for as long as `busy` holds, with no time limit.
void pumpWhile(bool (*busy)()) {
  while (busy()) platform::ui::pumpFor(std::chrono::milliseconds(10));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
    return 2;
  }
  // Set before startProgram so Qt opens its offscreen platform and no display is needed.
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (!startProgram()) return 1;
  // Cloud off, so no lookup is made; Learn and Deep on, so partial matches are listed too.
  选择框EX1->setChecked(false);
  选择框EX2->setChecked(true);
  选择框EX3->setChecked(true);

  std::string root = "/tmp/korvale-demo";
  platform::removeFolderTree(root);
  for (const char* folder : {"", "/Downloads", "/Downloads/tools", "/Documents"}) mkdir((root + folder).c_str(), 0755);
  // The taught copy is removed before the scan so it does not appear as a row of its own.
  platform::replaceFile(root + "/teach.exe", sample(5, 0));
  call学习引擎(root + "/teach.exe", LearnMalicious, 0);
  platform::removeFile(root + "/teach.exe");
  // By the verdict test's rule of 100 × unchanged windows / 12: setup.exe scores 100, patch.exe
  // 75, and keygen.exe 66, which is listed only because Deep is on.
  platform::replaceFile(root + "/Downloads/setup.exe", sample(5, 0));
  platform::replaceFile(root + "/Downloads/tools/patch.exe", sample(5, 3));
  platform::replaceFile(root + "/Downloads/tools/keygen.exe", sample(5, 4));
  platform::replaceFile(root + "/Documents/report.pdf", "%PDF-1.4 a report");
  platform::replaceFile(root + "/Documents/photos.zip", "PK\x03\x04 an archive");
  // Forty harmless files raise the scanned count above the three threats.
  for (int i = 0; i < 40; ++i) {
    platform::replaceFile(root + "/Documents/note" + std::to_string(i) + ".txt", "note " + std::to_string(i));
  }

  app::onTargetTreeClick(1, ui::TreeList::Part::Expander);  // the drives under "这台电脑"
  ScanRoots = {root};
  app::startScanJob();
  // The start button stays disabled while the job runs, so this returns once the job has ended.
  pumpWhile([] { return 按钮EX3->disabled(); });
  // The save result sets the exit code only after the folder is removed and the program is
  // finished, so cleanup runs either way.
  bool saved = 窗口EX1->widget()->grab().save(QString::fromUtf8(argv[1]), "PNG");
  platform::removeFolderTree(root);
  finishProgram(0);
  return saved ? 0 : 1;
}
