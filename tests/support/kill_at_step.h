#pragma once

#include <functional>
#include <optional>

namespace korvale::test {

// Runs `body` in a forked child in which every system call that changes a
// file or a name (write, flush, link, rename, unlink) is a step, and kills the
// child with SIGKILL just before its step number `step` (the first is 1), as a
// kill or a power loss at that moment would end it. `prepare` runs first,
// uncounted. The child's status as waitForChild gives it: 1000 + SIGKILL when
// it was killed, else what `body` answered; a minute at most.
std::optional<int> runKilledAtStep(int step, const std::function<int()>& prepare, const std::function<int()>& body);

}  // namespace korvale::test
