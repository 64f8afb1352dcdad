/*
 * Tests how showPage slides a page box into the main window, which the test main starts once, and
 * what each showing sets off. Event filters watch a page widget's Move events: one records every
 * left edge it reaches, the other presses a second page button from inside the slide's own
 * waiting, to show that a request made mid-slide is dropped. Other tests replace the
 * quarantineListRefresher and updateChecker hooks with counting functions and set them back to
 * nullptr at the end. The settings page test writes a feature store, reloads it and reads the
 * count label.
 */
#include <QEvent>
#include <QMoveEvent>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <thread>

#include "app/core/late_bound_imports.h"
#include "app/core/main_window.h"
#include "app/core/program_state.h"
#include "app/shell/show_page.h"
#include "platform/run_directory.h"
#include "platform/ui/gui_thread.h"
#include "tests/app/shell/shell_fixture.h"
#include "tests/support/files.h"
#include "tests/support/pump_until.h"
#include "tests/support/wait_until.h"

namespace korvale {
namespace {

// Records every place a page's widget moves to.
class MoveRecorder : public QObject {
 public:
  // The filter lives exactly as long as the recorder, so each loop pass records only its own
  // showing.
  explicit MoveRecorder(ui::Control& page) : widget_(page.widget()) { widget_->installEventFilter(this); }
  ~MoveRecorder() override { widget_->removeEventFilter(this); }
  std::vector<int> lefts;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Move) lefts.push_back(static_cast<QMoveEvent*>(event)->pos().x());
    // Returning false lets the move reach the widget as usual.
    return false;
  }

 private:
  QWidget* widget_;
};

// Worked through: 16 steps of 4 from 904 reach 840, 10 steps of 60 reach 240, and 16 steps of 4
// reach 176, giving 42 lefts that end at the resting position.
std::vector<int> slideSteps() {
  std::vector<int> lefts;
  int x = 904;
  for (auto [steps, pixels] : {std::pair{16, 4}, {10, 60}, {16, 4}})
    for (int i = 0; i < steps; ++i) lefts.push_back(x -= pixels);
  return lefts;
}

struct ShowPage : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(test::programStarted()) << "start-up failed: the program must carry all three engine libraries";
  }
};

TEST_F(ShowPage, SlidesThePageInFrom904To176InFortyTwoStepsAndParksTheOthers) {
  for (Page page : {Page::安全工具, Page::查杀病毒, Page::查杀病毒}) {  // the page on show slides in again
    MoveRecorder recorder(*pageBox(page));
    showPage(page);
    std::vector<int> expected = slideSteps();
    // Any moves recorded before the slide come first, so only the last 42 are compared.
    ASSERT_GE(recorder.lefts.size(), 42u);
    EXPECT_EQ(std::vector<int>(recorder.lefts.end() - 42, recorder.lefts.end()), expected);
    EXPECT_EQ(pageBox(page)->left(), 176);
    EXPECT_EQ(pageBox(page)->top(), 160);
    for (int i = 0; i < PageCount; ++i) {
      if (i != static_cast<int>(page)) {
        EXPECT_EQ(pageBoxes[i]->left(), 904);
      }
    }
    // slideIdle is back at 1 once the slide has ended.
    EXPECT_EQ(slideIdle, 1);
  }
}

// Presses a page button once the given page has taken its first slide step:
// the press is handled inside the slide's next wait.
class PressDuringSlide : public QObject {
 public:
  PressDuringSlide(ui::Control& sliding, Page pressed) : widget_(sliding.widget()), pressed_(pressed) {
    widget_->installEventFilter(this);
  }
  ~PressDuringSlide() override { widget_->removeEventFilter(this); }
  int idleSeenInside = -1;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    // The first move left of 904 is the first slide step; the idleSeenInside < 0 check makes the
    // press happen only once.
    if (event->type() == QEvent::Move && static_cast<QMoveEvent*>(event)->pos().x() < 904 && idleSeenInside < 0) {
      // 2 is neither 0 nor 1, so a press that never ran leaves a value the test rejects.
      idleSeenInside = 2;  // pressed, not yet handled
      // A zero-time single shot runs at the next event pump, which here is the slide's wait
      // between steps.
      QTimer::singleShot(0, this, [this] {
        idleSeenInside = slideIdle;
        showPage(pressed_);
      });
    }
    return false;
  }

 private:
  QWidget* widget_;
  Page pressed_;
};

TEST_F(ShowPage, DropsARequestMadeWhileAPageSlides) {
  PressDuringSlide press(*pageBox(Page::安全工具), Page::关于软件);
  showPage(Page::安全工具);
  // 0 means slideIdle read 0 while the slide ran; the pressed page staying at 904 shows its
  // request was dropped.
  EXPECT_EQ(press.idleSeenInside, 0);
  EXPECT_EQ(pageBox(Page::安全工具)->left(), 176);
  EXPECT_EQ(pageBox(Page::关于软件)->left(), 904);
}

TEST_F(ShowPage, SettingsPageShowsTheFeatureCountAtEveryShowing) {
  std::string store = platform::programFolder() + "/Def/Orvund1.def";
  for (int features : {0, 3}) {
    // 14-byte records, twelve to a feature: the engine counts 3 after it has read these.
    test::writeFile(store, std::string(static_cast<std::size_t>(features) * 168, '\x01'));
    call学习初始化();
    标签EX18->setCaption("");  // neither count, so each showing must write its own
    showPage(Page::参数配置);
    EXPECT_EQ(标签EX18->caption(), "当前特征数：" + std::to_string(features));
  }
  // Removing the store and reloading leaves no features for later tests.
  std::remove(store.c_str());
  call学习初始化();
}

TEST_F(ShowPage, StartsTheQuarantineListRefresherAfterEverySlide) {
  auto started = std::make_shared<std::atomic<int>>(0);
  quarantineListRefresher = [started] { ++*started; };
  showPage(Page::病毒隔离区);
  showPage(Page::病毒隔离区);
  // The event loop is pumped until both starts are counted, at most ten seconds.
  EXPECT_TRUE(test::pumpUntil([&] { return started->load() >= 2; }, std::chrono::seconds(10)))
      << "the refreshers did not run";
  showPage(Page::安全工具);
  // Showing a different page starts no refresher, so the count stays 2.
  EXPECT_EQ(started->load(), 2);
  quarantineListRefresher = nullptr;
}

TEST_F(ShowPage, StartsTheUpdateCheckerOnlyWhileNoneRuns) {
  // Shared with the checker, which may outlive a failed test by its time-out.
  struct Checker {
    std::atomic<int> started{0};
    std::atomic<bool> release{false};
  };
  auto checker = std::make_shared<Checker>();
  // The checker blocks until released, keeping updateThread nonzero, and clears updateThread
  // itself when it ends.
  updateChecker = [checker] {
    ++checker->started;
    test::waitUntil([&] { return checker->release.load(); }, std::chrono::seconds(30));
    updateThread = 0;
  };
  showPage(Page::检查更新);
  showPage(Page::检查更新);  // the first checker still runs
  EXPECT_NE(updateThread.load(), 0u);
  checker->release = true;
  EXPECT_TRUE(test::pumpUntil([] { return updateThread.load() == 0; }, std::chrono::seconds(10)))
      << "the checker did not end";
  // Two showings, one start: the second came while the first checker still ran.
  EXPECT_EQ(checker->started.load(), 1);
  updateChecker = nullptr;
}

}  // namespace
}  // namespace korvale
