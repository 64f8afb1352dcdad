#pragma once

#include <ctime>

#include "common/texts.h"

namespace korvale::quarantine {

// Moves a file into the quarantine folder "QZVirBin" of the run directory as
// one enciphered, compressed quarantine file named after its MD5 and the
// moment. 1 when the file now exists only as its quarantine file; 0 otherwise,
// and then the file is still in its place (a symbolic link is never taken for
// the file it names). No quarantine file is ever replaced. A "?" in the threat
// type or name is written as "？" and an empty name as the type, so the file
// can be listed again; a path holding "?" is refused, as it could not come back whole.
// The file may lie beyond the system's path limit; the record keeps its full path.
int quarantineFile(const SystemText& path, const SystemText& threatType, const SystemText& threatName);

// Where quarantineFile takes the local date and time from; tests fix it here.
// nullptr restores the system clock.
using QuarantineClock = std::tm (*)();
void setQuarantineClock(QuarantineClock clock);

}  // namespace korvale::quarantine
