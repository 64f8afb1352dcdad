#pragma once

#include <string>
#include <vector>

// "处理病毒": every row not yet handled is quarantined, on a worker thread.
namespace korvale::app {

// The click: the button stays disabled for the rest of the run; the rows that
// the list holds now, and only they, are handed to the worker.
void startProcessingAllThreats();

// The worker, given the file of every row at the click (so the row count too).
// In row order, a row whose status is "已隔离", "已忽略" or "已删除" is passed
// over; any other is quarantined and becomes "已隔离" or "处理失败", and 100 ms
// pass before the next row. Once a row shows another file than at the click, a
// new scan has refilled the list and the worker ends: it never writes a status
// into a row that shows another file than the one it handled.
void processAllThreats(const std::vector<std::string>& pathsAtClick);

// The window closes: the worker ends after the row it is on.
void abandonProcessingAllThreats();

}  // namespace korvale::app
