/*
 * Tests for the control wrappers, the thread-crossing helpers and the prompt machinery, each
 * driven through the wrapper and checked against the Qt widget beneath it. A worker thread's
 * change is expected to be kept in the control's own state at once, so the worker and other
 * threads can read it back, and to be queued for the GUI thread, where it reaches the widget in
 * the order it was made. The GUI thread lets queued work through with pumpFor, pumpUntil or
 * dispatchPendingMessages. With testing::answerPrompts(true), boxes and menus are not shown; they
 * record the prompt and take queued answers, and with false they really open.
 */
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/ui/controls.h"
#include "platform/ui/custom_element.h"
#include "platform/ui/gui_thread.h"
#include "platform/ui/list_view.h"
#include "platform/ui/message_box.h"
#include "platform/ui/popup_menu.h"
#include "platform/ui/test_answers.h"
#include "platform/ui/tree_list.h"

namespace korvale::platform::ui {
namespace {

using namespace std::chrono_literals;

// Reads what the widget itself shows, not the control's caption, so a change that has not yet
// reached the widget is caught; any other kind of control gives an empty string.
std::string widgetText(const Control& control) {
  if (auto* label = qobject_cast<QLabel*>(control.widget())) return label->text().toStdString();
  if (auto* edit = qobject_cast<QPlainTextEdit*>(control.widget())) return edit->toPlainText().toStdString();
  return {};
}

std::string cellShown(const ListView& list, int row, int column) {
  auto* tree = static_cast<QTreeWidget*>(list.widget());
  QTreeWidgetItem* item = tree->topLevelItem(row - 1);
  return item ? item->text(column - 1).toStdString() : "<none>";
}

// Lets the GUI thread handle its messages until `done` holds (or a generous limit passes).
template <typename Done>
void pumpUntil(Done done) {
  // 2000 rounds of 5 ms bound the wait at about ten seconds, and a condition already met costs no
  // pump at all.
  for (int i = 0; i < 2000 && !done(); ++i) pumpFor(5ms);
}

// Each test gets a fresh window as the parent of its controls.
struct Fixture : ::testing::Test {
  Window window{"test", 0, 0, 400, 300};
};

TEST_F(Fixture, WorkerChangesReachTheWidgetsOnTheGuiThreadInTheirOrder) {
  Label label(window, 0, 0, 100, 16, "");
  ListView list(window, 0, 20, 300, 200);
  list.insertColumn("a", 50);
  list.insertColumn("b", 50);
  std::vector<std::string> seen;  // what the widgets showed at each checkpoint, GUI thread only
  std::atomic<bool> finished{false};
  std::atomic<bool> offGuiThread{false};
  std::thread worker([&] {
    for (int i = 1; i <= 300; ++i) {
      label.setCaption(std::to_string(i));
      int row = list.addRow();
      list.setCell(row, 1, "r" + std::to_string(i));
      // The worker's read must give back the caption it just set, so column 2 of row i is expected
      // to be i.
      list.setCell(row, 2, label.caption());  // a worker reads the change it just made
      // Every hundredth row queues a checkpoint behind the changes made before it, so it should
      // see label i, i rows and "r" plus i in row i, as in "100/100/r100".
      if (i % 100 == 0) {
        runOnGuiThread([&, i] {
          if (!isGuiThread()) offGuiThread = true;
          seen.push_back(widgetText(label) + "/" + std::to_string(static_cast<QTreeWidget*>(list.widget())->topLevelItemCount()) +
                         "/" + cellShown(list, i, 1));
        });
      }
    }
    finished = true;
  });
  // Only this pumping lets the worker's queued changes and checkpoints run on the GUI thread.
  pumpUntil([&] { return finished && seen.size() == 3; });
  worker.join();
  EXPECT_FALSE(offGuiThread);
  EXPECT_EQ(seen, (std::vector<std::string>{"100/100/r100", "200/200/r200", "300/300/r300"}));
  ASSERT_EQ(list.rowCount(), 300);
  for (int row : {1, 150, 300}) {
    EXPECT_EQ(cellShown(list, row, 1), "r" + std::to_string(row));
    EXPECT_EQ(cellShown(list, row, 2), std::to_string(row));
    // The control's own value agrees with what the widget shows.
    EXPECT_EQ(list.cell(row, 2), std::to_string(row));
  }
}

TEST_F(Fixture, AGuiThreadChangeComesAfterTheWorkerChangesQueuedBeforeIt) {
  ListView list(window, 0, 0, 300, 200);
  list.insertColumn("a", 50);
  // The GUI thread waits for the worker without dispatching, so everything it queued is still pending;
  // the worker's reads must not wait for the GUI thread either.
  std::thread worker([&] {
    // addRow returns the new row's number, 1 to 5. The read of row 5 must be answered while the
    // GUI thread is blocked in join.
    for (int i = 0; i < 5; ++i) list.setCell(list.addRow(), 1, "worker");
    EXPECT_EQ(list.cell(5, 1), "worker");
  });
  worker.join();
  // Without any pumping, this GUI-thread change is expected to show at once and to land after the
  // five pending worker rows, in row 6.
  list.setCell(list.addRow(), 1, "gui");
  auto* tree = static_cast<QTreeWidget*>(list.widget());
  ASSERT_EQ(tree->topLevelItemCount(), 6);
  EXPECT_EQ(cellShown(list, 5, 1), "worker");
  EXPECT_EQ(cellShown(list, 6, 1), "gui");
}

// The first character is a whole character, not a byte: "\r\n" counts as one, as does "中", so
// "B\r\n" goes after the leading "\r\n" and "x" after "中". An empty box just takes the text.
TEST_F(Fixture, EditBoxInsertsAfterItsFirstCharacter) {
  const struct {
    std::string start, inserted, expected;
  } cases[] = {
      {"", "\r\nA\r\n", "\r\nA\r\n"},
      {"\r\nA\r\n", "B\r\n", "\r\nB\r\nA\r\n"},
      {"中文", "x", "中x文"},
      {"ab", "x", "axb"},
  };
  for (const auto& c : cases) {
    EditBox box(window, 0, 0, 200, 80, c.start);
    box.insertAtStart(c.inserted);
    EXPECT_EQ(box.caption(), c.expected) << c.start;
    // The widget shows "\n" where the caption keeps "\r\n".
    QString shown = QString::fromStdString(c.expected).replace("\r\n", "\n");
    EXPECT_EQ(widgetText(box), shown.toStdString()) << c.start;
  }
}

TEST_F(Fixture, CheckBoxFollowsTheProgramAndTheUser) {
  CheckBox box(window, 0, 0, 100, 20, "c");
  box.setChecked(true);
  auto* widget = static_cast<QCheckBox*>(box.widget());
  EXPECT_TRUE(widget->isChecked());
  // A click toggles the widget as a user would, and checked() follows it.
  widget->click();  // the user unticks it
  EXPECT_FALSE(box.checked());
  bool seenFromWorker = true;
  // A worker reads the same state without any pumping.
  std::thread([&] { seenFromWorker = box.checked(); }).join();
  EXPECT_FALSE(seenFromWorker);
}

// Items are numbered from 1 in display order, a parent before its subtree. addItem returns the new
// item's number, and parent 0 makes a top-level item.
TEST_F(Fixture, TreeNumbersItemsInDisplayOrderAndRenumbersOnChanges) {
  TreeList tree(window, 0, 0, 200, 200);
  int root = tree.addItem(0);
  int c = tree.addItem(root);
  int cFolder = tree.addItem(c);
  int d = tree.addItem(root);  // after the whole subtree of C
  int dFolder = tree.addItem(d);
  EXPECT_EQ((std::vector<int>{root, c, cFolder, d, dFolder}), (std::vector<int>{1, 2, 3, 4, 5}));
  // C's second child follows its first child, so it takes number 4; D becomes 5 and D's folder 6.
  // Later calls use these new numbers.
  int cSecond = tree.addItem(c);  // goes after C's subtree: D moves on
  EXPECT_EQ(cSecond, 4);
  tree.setTitle(1, TreeList::NameElement, "这台电脑");
  tree.setTitle(2, TreeList::NameElement, "C:");
  tree.setTitle(5, TreeList::NameElement, "D:");
  tree.setTitle(3, TreeList::TagElement, "|");
  // D's parent is the root, the new item's parent is C, and a top-level item's parent is 0.
  EXPECT_EQ(tree.parentItem(5), 1);
  EXPECT_EQ(tree.parentItem(4), 2);
  EXPECT_EQ(tree.parentItem(1), 0);
  tree.setChecked(5, true);
  tree.setChecked(3, true);
  tree.setExpanded(2, true);
  // Checked items come in ascending order: C's first child (3) and D (5).
  EXPECT_EQ(tree.checkedItems(), (std::vector<int>{3, 5}));
  // Later items move down by one: the second child of C to 3, D to 4 and D's folder to 5. Ticks
  // and expansion follow their items.
  tree.deleteItem(3);  // renumbers: D becomes 4
  EXPECT_EQ(tree.title(4, TreeList::NameElement), "D:");
  EXPECT_EQ(tree.checkedItems(), (std::vector<int>{4}));
  EXPECT_TRUE(tree.expanded(2));
  // C goes with both children, leaving the root, D and D's folder: 3 items, with D now 2.
  tree.deleteItem(2);  // with its subtree
  EXPECT_EQ(tree.itemCount(), 3);
  EXPECT_EQ(tree.title(2, TreeList::NameElement), "D:");
  auto* widget = static_cast<QTreeWidget*>(tree.widget());
  ASSERT_EQ(widget->topLevelItemCount(), 1);
  QTreeWidgetItem* top = widget->topLevelItem(0);
  EXPECT_EQ(top->text(0).toStdString(), "这台电脑");
  ASSERT_EQ(top->childCount(), 1);
  EXPECT_EQ(top->child(0)->text(0).toStdString(), "D:");
  EXPECT_EQ(top->child(0)->checkState(0), Qt::Checked);
  // Deleting item 0 is expected to empty the whole tree.
  tree.deleteItem(0);
  EXPECT_EQ(tree.itemCount(), 0);
  EXPECT_EQ(widget->topLevelItemCount(), 0);
}

TEST_F(Fixture, TreeReportsTheClickedItemAndPartAndChangesNothingItself) {
  TreeList tree(window, 0, 0, 200, 200);
  int root = tree.addItem(0);
  tree.setTitle(root, TreeList::NameElement, "这台电脑");
  int drive = tree.addItem(root);
  tree.setTitle(drive, TreeList::NameElement, "C:");
  tree.addItem(drive);
  tree.setExpanded(root, true);
  std::vector<std::pair<int, TreeList::Part>> clicks;
  tree.onItemClick([&](int item, TreeList::Part part) { clicks.emplace_back(item, part); });
  window.show();
  auto* widget = static_cast<QTreeWidget*>(tree.widget());
  QRect rect = widget->visualItemRect(widget->topLevelItem(0)->child(0));
  // Presses 8 px left of the row, 4 px into it and 60 px into it are expected to hit the expander,
  // the check box and the name, in that order.
  for (int x : {rect.left() - 8, rect.left() + 4, rect.left() + 60}) {
    QPoint at(x, rect.center().y());
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->viewport()->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget->viewport(), &press);
  }
  EXPECT_EQ(clicks, (std::vector<std::pair<int, TreeList::Part>>{
                        {2, TreeList::Part::Expander}, {2, TreeList::Part::CheckBox}, {2, TreeList::Part::Name}}));
  // The tree only reports the clicks; neither the control nor the widget ticks or expands the
  // item.
  EXPECT_FALSE(tree.checked(drive));
  EXPECT_FALSE(tree.expanded(drive));
  EXPECT_FALSE(widget->topLevelItem(0)->child(0)->isExpanded());
  EXPECT_EQ(widget->topLevelItem(0)->child(0)->checkState(0), Qt::Unchecked);
}

TEST_F(Fixture, ListKeepsCellsValuesAndCurrentRowAndReportsRightClicks) {
  ListView list(window, 0, 0, 300, 200);
  list.insertColumn("文件路径", 100);
  for (int i = 1; i <= 3; ++i) {
    list.setCell(list.addRow(), 1, "p" + std::to_string(i));
    // Row i gets the value i*10, kept beside its cells.
    list.setRowValue(i, i * 10);
  }
  EXPECT_EQ(list.columnTitle(1), "文件路径");
  // A row beyond the list reads as an empty cell.
  EXPECT_EQ(list.cell(4, 1), "");
  list.setCurrentRow(2);
  EXPECT_EQ(list.currentRow(), 2);
  EXPECT_EQ(list.rowValue(2), 20);
  std::vector<int> clicked;
  list.onRightClick([&](int row) { clicked.push_back(row); });
  auto* tree = static_cast<QTreeWidget*>(list.widget());
  window.show();
  QRect second = tree->visualItemRect(tree->topLevelItem(1));
  // The right click is made by emitting the widget's context-menu signal. The point below the
  // three rows reports row 0.
  emit tree->customContextMenuRequested(second.center());
  emit tree->customContextMenuRequested(QPoint(5, 190));
  EXPECT_EQ(clicked, (std::vector<int>{2, 0}));
  list.deleteAllRows();
  // Emptying the list also resets the current row to 0.
  EXPECT_EQ(list.currentRow(), 0);
  EXPECT_EQ(tree->topLevelItemCount(), 0);
}

// The result list and the quarantine list alike: a row that the program makes
// current comes into view downwards, while the list stays scrolled sideways
// where the user left it.
TEST_F(Fixture, ListMakesARowCurrentWithoutScrollingSideways) {
  ListView list(window, 0, 0, 200, 80);
  for (const char* title : {"文件路径", "威胁类型", "处理结果"}) list.insertColumn(title, 150);
  // Three 150 px columns in a 200 px wide list need a horizontal scroll bar.
  for (int i = 1; i <= 20; ++i) list.setCell(list.addRow(), 3, "未处理");
  auto* tree = static_cast<QTreeWidget*>(list.widget());
  window.show();
  // The scroll range is set only once the shown window is laid out, so the test waits for it.
  pumpUntil([&] { return tree->horizontalScrollBar()->maximum() > 0; });
  QScrollBar* across = tree->horizontalScrollBar();
  ASSERT_GT(across->maximum(), 0);
  // Scrolled fully right, the list must stay there while row 20 (widget item 19) comes into view
  // vertically.
  across->setValue(across->maximum());
  list.setCurrentRow(20);
  EXPECT_EQ(list.currentRow(), 20);
  EXPECT_EQ(across->value(), across->maximum());
  EXPECT_TRUE(tree->viewport()->rect().intersects(tree->visualItemRect(tree->topLevelItem(19))));
}

// A worker reads a row whole and writes a cell only while the row still shows
// what it read, so a list emptied and refilled meanwhile keeps its new cells.
TEST_F(Fixture, ListReadsRowsWholeAndSetsACellOnlyWhileItsRowShowsTheKey) {
  ListView list(window, 0, 0, 300, 200);
  list.insertColumn("文件路径", 100);
  list.insertColumn("处理结果", 80);
  for (const char* path : {"/a", "/b"}) list.setCell(list.addRow(), 1, path);
  // A row reads whole, with unset cells empty; a row beyond the list gives no cells.
  EXPECT_EQ(list.rowCells(1), (std::vector<std::string>{"/a", ""}));
  EXPECT_TRUE(list.rowCells(3).empty());
  EXPECT_EQ(list.columnCells(1), (std::vector<std::string>{"/a", "/b"}));

  std::thread worker([&] {
    // A cell is written only when the row's column 1 shows the key: row 1 shows "/a" and is
    // written, row 2 shows "/b" and is not, and row 3 does not exist.
    EXPECT_TRUE(list.setCellIf(1, 2, "已隔离", 1, "/a"));
    EXPECT_FALSE(list.setCellIf(2, 2, "已隔离", 1, "/a"));
    EXPECT_FALSE(list.setCellIf(3, 2, "已隔离", 1, "/c"));
  });
  worker.join();
  // The control's state holds the write at once; the widget shows it only after pumping.
  EXPECT_EQ(list.columnCells(2), (std::vector<std::string>{"已隔离", ""}));
  pumpUntil([&] { return cellShown(list, 1, 2) == "已隔离"; });
  EXPECT_EQ(cellShown(list, 1, 2), "已隔离");
  EXPECT_EQ(cellShown(list, 2, 2), "");
  list.deleteAllRows();
  EXPECT_TRUE(list.columnCells(1).empty());
}

TEST_F(Fixture, FeedbackEventsFromAWorkerArriveInOrderWhileTheGuiThreadWaits) {
  Label hidden(window, 0, 0, 10, 10, "");
  std::vector<std::string> paths;
  hidden.onFeedback([&](std::string path) {
    EXPECT_TRUE(isGuiThread());
    paths.push_back(std::move(path));
  });
  std::thread([&] {
    for (int i = 0; i < 30; ++i) hidden.postFeedback("/f" + std::to_string(i));
  }).join();
  // All 30 events posted before the wait arrive within it, in posting order.
  pumpFor(20ms);  // the wait itself dispatches them
  ASSERT_EQ(paths.size(), 30u);
  EXPECT_EQ(paths.front(), "/f0");
  EXPECT_EQ(paths.back(), "/f29");
}

// A handler that waits receives the next files inside its wait, those queued
// before it began as well as those posted while it waits.
TEST_F(Fixture, FeedbackHandlerThatWaitsReceivesTheNextFilesInsideItsWait) {
  Label hidden(window, 0, 0, 10, 10, "");
  std::vector<std::string> order;
  int depth = 0;
  hidden.onFeedback([&](std::string path) {
    order.push_back(path + "@" + std::to_string(depth));
    // Only "/f0" waits; the others just record the depth they arrived at.
    if (path != "/f0") return;
    ++depth;
    // "/f1" and "/f2", queued before this wait began, are expected at depth 1, before "waited".
    pumpFor(10ms);
    order.push_back("waited");
    // A file posted during the wait also arrives inside it, at depth 1.
    std::thread([&] { hidden.postFeedback("/late"); }).join();
    pumpUntil([&] { return order.back().starts_with("/late"); });
    --depth;
  });
  std::thread([&] {
    for (const char* path : {"/f0", "/f1", "/f2"}) hidden.postFeedback(path);
  }).join();
  pumpUntil([&] { return order.size() == 5; });
  EXPECT_EQ(order, (std::vector<std::string>{"/f0@0", "/f1@1", "/f2@1", "waited", "/late@1"}));
}

// However soon one dispatch follows another, it hands on what has reached the
// program meanwhile: a posted call, a widget change and a waiting file.
TEST_F(Fixture, EveryDispatchHandsOnWhatWasPostedBeforeIt) {
  Label hidden(window, 0, 0, 10, 10, "");
  Label shown(window, 0, 20, 100, 16, "old");
  std::vector<std::string> seen;
  hidden.onFeedback([&](std::string path) { seen.push_back(path); });
  // Clears whatever setup left pending, so each round counts only its own events.
  dispatchPendingMessages();
  for (int round = 0; round < 3; ++round) {
    std::string name = std::to_string(round);
    std::thread([&] {
      // A queued call, a caption change and a file, each made on another thread; one dispatch
      // right after must hand on all three, with the call seen before the file.
      QMetaObject::invokeMethod(qApp, [&seen, name] { seen.push_back("call" + name); }, Qt::QueuedConnection);
      shown.setCaption("new" + name);
      hidden.postFeedback("/f" + name);
    }).join();
    dispatchPendingMessages();
    EXPECT_EQ(static_cast<QLabel*>(shown.widget())->text().toStdString(), "new" + name);
    ASSERT_EQ(seen.size(), 2u * (round + 1));
    EXPECT_EQ(seen[2 * round], "call" + name);
    EXPECT_EQ(seen[2 * round + 1], "/f" + name);
  }
}

// The cases expect 1 for Yes or OK and 0 for No. With a check text, ticking it and pressing Yes
// gives -1.
TEST_F(Fixture, MessageBoxAnswersOneMinusOneOrZero) {
  testing::answerPrompts(false);
  const struct {
    int style;
    std::string check;
    bool tick;
    QMessageBox::StandardButton press;
    int expected;
  } cases[] = {
      {QuestionStyle, "覆盖现有数据", false, QMessageBox::Yes, 1},
      {QuestionStyle, "覆盖现有数据", true, QMessageBox::Yes, -1},
      {QuestionStyle, "覆盖现有数据", true, QMessageBox::No, 0},
      {QuestionStyle, "", false, QMessageBox::Yes, 1},
      {InformationStyle, "", false, QMessageBox::Ok, 1},
  };
  for (const auto& c : cases) {
    std::string shownText;
    // A zero-delay timer fires inside the box's modal loop, where the box is the active modal
    // widget; answerPrompts(false) makes the box really open.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      shownText = box->text().toStdString();
      if (c.tick) box->checkBox()->setChecked(true);
      box->button(c.press)->click();
    });
    EXPECT_EQ(messageBox("是否导入?", c.style, "兼容向导", c.check), c.expected) << c.style << c.tick;
    EXPECT_EQ(shownText, "是否导入?");
  }
}

// A worker's box is modal on the GUI thread; the changes made meanwhile still
// reach their widgets.
TEST_F(Fixture, ChangesReachTheWidgetsWhileAWorkersBoxIsOpen) {
  testing::answerPrompts(false);
  Label label(window, 0, 0, 100, 20, "before");
  std::string shownDuring;
  // The worker opens the box at an unknown moment, so a timer polls every 5 ms. Changing the label
  // while the box is modal must still reach the widget.
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    watch.stop();
    label.setCaption("during");
    shownDuring = widgetText(label);
    box->button(QMessageBox::Ok)->click();
  });
  watch.start(5);
  std::atomic<int> answer{99};
  std::thread worker([&] { answer = messageBox("w", InformationStyle, "t"); });
  // 99 marks that no answer has come yet.
  pumpUntil([&] { return answer != 99; });
  worker.join();
  EXPECT_EQ(answer, 1);
  EXPECT_EQ(shownDuring, "during");
}

TEST_F(Fixture, AnsweredPromptsAreRecordedAndTakeTheQueuedAnswers) {
  // Boxes and menus are not shown: each takes the next queued answer and is recorded. The -1 goes
  // to the box and the 3 to the menu's callback. The worker's box, with the queue empty, answers
  // 0.
  testing::answerPrompts(true);
  testing::clearPrompts();
  testing::queueAnswer(-1);
  testing::queueAnswer(3);
  EXPECT_EQ(messageBox("q", QuestionStyle, "t", "x"), -1);
  PopupMenu menu;
  int chosen = 0;
  menu.setCallback([&](int item) { chosen = item; });
  for (const char* text : {"解决误报", "隔离", "删除", "忽略"}) menu.addItem(text);
  menu.popup();
  EXPECT_EQ(chosen, 3);
  int fromWorker = 99;
  std::thread([&] { fromWorker = messageBox("w", InformationStyle, "t"); }).join();  // no answer queued
  EXPECT_EQ(fromWorker, 0);
  auto asked = testing::prompts();
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].kind, "box");
  EXPECT_EQ(asked[0].checkText, "x");
  EXPECT_EQ(asked[1].kind, "menu");
  EXPECT_EQ(asked[2].text, "w");
  testing::answerPrompts(false);
}

TEST_F(Fixture, CustomElementGetsSurfacesOnEveryDrawAndADestroyEvent) {
  auto parent = std::make_unique<GroupBox>(window, 0, 0, 200, 200, "p");
  std::vector<std::pair<int, std::intptr_t>> events;
  int handle = 0;
  // A surface event brings the Surface in a and the size in b, packed as height*65536+width:
  // 40*65536+50 for this 50x40 element.
  auto element = std::make_unique<CustomElement>(*parent, 10, 10, 50, 40, [&](int h, int code, std::intptr_t a, std::intptr_t b) {
    events.emplace_back(code, b);
    if (code == SurfaceEvent) {
      auto* surface = reinterpret_cast<Surface*>(a);
      surface->clear(0);
      surface->clipToPie(0, 0, 50, 40, 90, 180);
      surface->resetClip();
      surface->drawCentredText("0%", 0xFF0088FF, 0, 0, 50, 40);
      requestRedraw(h);  // during a draw: ignored
    }
    return 0;
  });
  handle = element->handle();
  EXPECT_GT(handle, 0);
  window.show();
  pumpUntil([&] { return !events.empty(); });
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0], std::make_pair(static_cast<int>(SurfaceEvent), static_cast<std::intptr_t>(40 * 65536 + 50)));
  std::size_t before = events.size();
  // A request from a worker is expected to bring another draw.
  std::thread([&] { requestRedraw(handle); }).join();
  pumpUntil([&] { return events.size() > before; });
  EXPECT_GT(events.size(), before);
  pumpFor(30ms);
  std::size_t settled = events.size();
  pumpFor(30ms);
  // No new events arrive over a further 30 ms, so the request made inside the draw drew nothing
  // more.
  EXPECT_EQ(events.size(), settled);  // a redraw request inside a draw asks for nothing more
  // Deleting the parent's widget takes the element's widget with it, and DestroyEvent is the last
  // event it sends.
  delete parent->widget();
  EXPECT_EQ(events.back().first, DestroyEvent);
  requestRedraw(handle);  // its window is gone: nothing happens
}

// A message posted to an object of the worker is still waiting when the
// worker's wait ends, and arrives once the worker dispatches its messages.
TEST(PumpFor, WaitsOnAWorkerWithoutDispatching) {
  // Each flag starts opposite to its expected value, so a line that never ran fails the test.
  bool duringWait = true, afterDispatch = false;
  std::chrono::steady_clock::duration waited{};
  std::thread([&] {
    QObject onWorker;
    bool arrived = false;
    // The call is posted to an object of the worker's thread. On that thread, pumpFor only waits,
    // so the call stays queued until sendPostedEvents hands it on.
    QMetaObject::invokeMethod(&onWorker, [&] { arrived = true; }, Qt::QueuedConnection);
    auto start = std::chrono::steady_clock::now();
    pumpFor(30ms);
    waited = std::chrono::steady_clock::now() - start;
    duringWait = arrived;
    QCoreApplication::sendPostedEvents(&onWorker);
    afterDispatch = arrived;
  }).join();
  EXPECT_FALSE(duringWait);
  EXPECT_TRUE(afterDispatch);
  EXPECT_GE(waited, 30ms);
}

}  // namespace
}  // namespace korvale::platform::ui
