// The keyboard on the started program's window, through real key presses: Tab
// and Shift+Tab visit the controls that the user sees, and Space presses the
// focused one.
#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QGroupBox>
#include <QImage>
#include <QMoveEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/core/main_window.h"
#include "app/shell/show_page.h"
#include "tests/app/shell/shell_fixture.h"
#include "tests/support/pump_until.h"

namespace korvale {
namespace {

QWidget* mainWidget() { return 窗口EX1->widget(); }

void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QTest::keyClick(mainWidget()->windowHandle(), key, modifiers);
}

// A control as a reader of a failure knows it: its page, then its caption or kind.
std::string describe(QWidget* widget) {
  if (!widget) return "(nothing)";
  auto* button = qobject_cast<QAbstractButton*>(widget);
  QString name = button ? button->text() : QString::fromLatin1(widget->metaObject()->className());
  if (auto* page = qobject_cast<QGroupBox*>(widget->parentWidget())) name = page->title() + "/" + name;
  return name.toStdString();
}

std::vector<std::string> describe(const std::vector<ui::Control*>& controls) {
  std::vector<std::string> names;
  for (ui::Control* control : controls) names.push_back(describe(control->widget()));
  return names;
}

// Presses Tab (or Shift+Tab) until `target` holds the focus; false when it never comes.
bool tabTo(QWidget* target, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  for (int presses = 0; presses < 64 && QApplication::focusWidget() != target; ++presses) press(Qt::Key_Tab, modifiers);
  return QApplication::focusWidget() == target;
}

// The controls that Tab (or Shift+Tab) visits, once round from the log box.
std::vector<std::string> tabRound(Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QWidget* start = 编辑框EX2->widget();
  if (!tabTo(start, modifiers)) return {"the log box is never reached"};
  std::vector<std::string> visited{describe(start)};
  for (int presses = 0; presses < 64; ++presses) {
    press(Qt::Key_Tab, modifiers);
    if (QApplication::focusWidget() == start) return visited;
    visited.push_back(describe(QApplication::focusWidget()));
  }
  visited.push_back("... no way back to the log box");
  return visited;
}

// What the keyboard finds once the coming page has taken its first slide step:
// where the focus is, and the round of Tab from there. It then tabs back to
// where the focus was, so the slide goes on as the user left it.
class KeyboardDuringSlide : public QObject {
 public:
  explicit KeyboardDuringSlide(ui::Control& page) : page_(page.widget()) { page_->installEventFilter(this); }
  ~KeyboardDuringSlide() override { page_->removeEventFilter(this); }
  bool seen = false;
  std::string focus;
  std::vector<std::string> round;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Move && static_cast<QMoveEvent*>(event)->pos().x() < 904 && !seen) {
      seen = true;
      QTimer::singleShot(0, this, [this] {
        QPointer<QWidget> focused = QApplication::focusWidget();
        focus = describe(focused);
        round = tabRound();
        tabTo(focused);
      });
    }
    return false;
  }

 private:
  QWidget* page_;
};

struct KeyboardFocus : ::testing::Test {
  void SetUp() override {
    ASSERT_TRUE(test::programStarted()) << "start-up failed: the program must carry all three engine libraries";
    // The page switches here start no update check on the network.
    std::swap(checker, updateChecker);
    mainWidget()->activateWindow();
    ASSERT_TRUE(test::pumpUntil([] { return QApplication::activeWindow() == mainWidget(); }, std::chrono::seconds(10)));
    if (!QApplication::focusWidget()) press(Qt::Key_Tab);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
  }
  void TearDown() override { std::swap(checker, updateChecker); }

  std::function<void()> checker;
};

// Each page switch is made from the keyboard: Tab to the page's button, Space.
struct PageSwitch {
  ui::Control* button;
  ui::Control* page;
  std::vector<ui::Control*> controls;  // the page's own, in the order Tab visits them
  ui::Control* focusAfter;             // the control that holds the focus once the page is on show
};

TEST_F(KeyboardFocus, TabVisitsOnlyThePageOnShowAndThePageButtonsAndSpacePressesNothingElse) {
  const std::vector<ui::Control*> fixed{编辑框EX2, 超级按钮EX1, 超级按钮EX2, 超级按钮EX3, 超级按钮EX4, 超级按钮EX5};
  const PageSwitch switches[] = {
      // "暂停查杀" and "停止查杀" are disabled while no scan runs.
      {超级按钮EX1, pageBox(Page::查杀病毒),
       {树形列表框EX1, 超级按钮EX9, 超级按钮EX10, 超级按钮EX11, 按钮EX3, 按钮EX4, 超级列表框EX1, 按钮EX1}, 超级按钮EX1},
      {超级按钮EX2, pageBox(Page::安全工具), {超级按钮EX6, 超级按钮EX7, 超级按钮EX8, 超级按钮EX12, 超级按钮EX13, 超级按钮EX14},
       超级按钮EX2},
      // The focus was on the page that goes: it moves into the one that comes,
      // and back to the button it left there.
      {超级按钮EX6, pageBox(Page::病毒隔离区), {超级列表框EX2, 按钮EX5, 按钮EX6, 按钮EX7, 按钮EX8, 按钮EX11, 按钮EX9},
       超级列表框EX2},
      {按钮EX9, pageBox(Page::安全工具), {超级按钮EX6, 超级按钮EX7, 超级按钮EX8, 超级按钮EX12, 超级按钮EX13, 超级按钮EX14},
       超级按钮EX6},
      {超级按钮EX3, pageBox(Page::参数配置), {选择框EX1, 选择框EX2, 选择框EX3, 按钮EX13}, 超级按钮EX3},
      {超级按钮EX4, pageBox(Page::关于软件), {}, 超级按钮EX4},
      {超级按钮EX5, pageBox(Page::检查更新), {按钮EX12, 编辑框EX1}, 超级按钮EX5},
  };

  QObject pressWatch;
  std::vector<std::string> pressed;
  for (QAbstractButton* button : mainWidget()->findChildren<QAbstractButton*>())
    QObject::connect(button, &QAbstractButton::clicked, &pressWatch, [&pressed, button] { pressed.push_back(describe(button)); });

  std::vector<std::string> pressedExpected;
  for (const PageSwitch& s : switches) {
    SCOPED_TRACE("Space on " + describe(s.button->widget()));
    std::vector<ui::Control*> shown = fixed;
    shown.insert(shown.end(), s.controls.begin(), s.controls.end());
    std::vector<std::string> forward = describe(shown);
    std::vector<std::string> backward{forward.front()};
    backward.insert(backward.end(), forward.rbegin(), forward.rend() - 1);

    ASSERT_TRUE(tabTo(s.button->widget())) << "Tab never reaches the button";
    KeyboardDuringSlide duringSlide(*s.page);
    press(Qt::Key_Space);
    pressedExpected.push_back(describe(s.button->widget()));
    EXPECT_EQ(s.page->left(), 176) << "the page is not on show";

    ASSERT_TRUE(duringSlide.seen) << "the page did not slide";
    EXPECT_EQ(duringSlide.focus, describe(s.focusAfter->widget())) << "during the slide";
    EXPECT_EQ(duringSlide.round, forward) << "during the slide";
    EXPECT_EQ(describe(QApplication::focusWidget()), describe(s.focusAfter->widget()));
    EXPECT_EQ(tabRound(), forward);
    EXPECT_EQ(tabRound(Qt::ShiftModifier), backward);
  }
  EXPECT_EQ(pressed, pressedExpected) << "Space pressed a control that is not on show";
}

// The pixels of two pictures of one control whose colour differs enough for
// the eye: by a quarter of the scale in some channel.
int clearlyChangedPixels(const QImage& before, const QImage& after) {
  if (before.size() != after.size()) return before.width() * before.height();
  int changed = 0;
  for (int y = 0; y < before.height(); ++y) {
    for (int x = 0; x < before.width(); ++x) {
      QColor a = before.pixelColor(x, y), b = after.pixelColor(x, y);
      int most = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
      if (most >= 64) ++changed;
    }
  }
  return changed;
}

// Every control that Tab reaches looks clearly different while it holds the
// focus: at least a line as long as its longer side changes colour when the
// focus leaves it.
TEST_F(KeyboardFocus, TheFocusedControlShowsThatItHoldsTheFocus) {
  std::vector<std::string> unmarked;
  for (Page page : {Page::查杀病毒, Page::安全工具, Page::参数配置, Page::检查更新, Page::病毒隔离区}) {
    showPage(page);
    QWidget* start = 编辑框EX2->widget();
    ASSERT_TRUE(tabTo(start));
    QWidget* focused = start;
    for (int presses = 0; presses < 64 && focused; ++presses) {
      QImage held = focused->grab().toImage();
      press(Qt::Key_Tab);
      QImage left = focused->grab().toImage();
      bool marked = clearlyChangedPixels(held, left) >= std::max(held.width(), held.height());
      if (!marked && std::ranges::count(unmarked, describe(focused)) == 0) unmarked.push_back(describe(focused));
      focused = QApplication::focusWidget();
      if (focused == start) break;
    }
  }
  EXPECT_EQ(unmarked, std::vector<std::string>{});
}

}  // namespace
}  // namespace korvale
