/*
 * Both writers put the local time text of now in front of their text and hand the line to the log
 * box's insertAtStart.
 */
#include "app/core/log_box.h"

#include "app/core/main_window.h"
#include "common/time_text.h"

namespace korvale {

void writeLogLine(const std::string& event) {
  编辑框EX2->insertAtStart(timeText(localNow()) + "  " + event + "\r\n");
}

void writeStartupLogLine() { 编辑框EX2->insertAtStart("\r\n" + timeText(localNow()) + "  欢迎使用 korvale 杀毒\r\n"); }

}  // namespace korvale
