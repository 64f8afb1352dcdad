#pragma once

#include <string>

namespace korvale {

// Writes one line into the log box: the time text of now, two blanks, `event`
// and "\r\n", inserted right after the box's first line break, so the newest
// line stands at the top under the empty first line. Any thread.
void writeLogLine(const std::string& event);

// The start-up line, the box's first text: "\r\n", the time text of now and
// "  欢迎使用 korvale 杀毒\r\n".
void writeStartupLogLine();

}  // namespace korvale
