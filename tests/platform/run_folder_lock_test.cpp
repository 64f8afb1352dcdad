// The run folder's lock raced by bare processes, many times over: a full
// program takes a second to start, a process that only takes the lock a few
// milliseconds, so the race runs here far more often than the program's own
// test can afford.
#include "platform/run_folder_lock.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/files.h"

namespace korvale::platform {
namespace {

constexpr auto ChildLimit = std::chrono::seconds(60);

// One byte from `fd`, a minute at most; '-' when none came.
char awaitByte(int fd) {
  pollfd ready{fd, POLLIN, 0};
  char byte = '-';
  if (poll(&ready, 1, static_cast<int>(std::chrono::milliseconds(ChildLimit).count())) != 1 || read(fd, &byte, 1) != 1)
    return '-';
  return byte;
}

// Processes released at the same moment take the lock on one folder: each
// time exactly one holds it. Each keeps what it got until all have answered,
// so a winner that ended early cannot let another in; and the winner's lock
// ends with its process, so the next round finds the folder free.
TEST(RunFolderLock, OfProcessesTakingItAtOnceExactlyOneHoldsIt) {
  test::ScratchFolder folder;
  constexpr int Rounds = 30, Copies = 4;
  for (int round = 0; round < Rounds; ++round) {
    int start[2], go[2];
    ASSERT_EQ(pipe(start), 0);
    ASSERT_EQ(pipe(go), 0);
    pid_t copies[Copies];
    int answers[Copies];  // read ends: 'h' when the copy holds the lock, 'r' when it was refused
    for (int i = 0; i < Copies; ++i) {
      int answer[2];
      ASSERT_EQ(pipe(answer), 0);
      copies[i] = fork();
      ASSERT_GE(copies[i], 0);
      if (copies[i] == 0) {
        for (int fd : {start[1], go[1], answer[0]}) close(fd);
        for (int j = 0; j < i; ++j) close(answers[j]);
        char byte;
        if (read(start[0], &byte, 1) != 0) _exit(10);  // all wait for the same close
        byte = holdRunFolder(folder.path()) ? 'h' : 'r';
        if (write(answer[1], &byte, 1) != 1) _exit(11);
        _exit(read(go[0], &byte, 1) == 0 ? 0 : 12);
      }
      close(answer[1]);
      answers[i] = answer[0];
    }
    close(start[0]);
    close(go[0]);
    close(start[1]);  // all go now
    std::string got;
    for (int fd : answers) got += awaitByte(fd);
    close(go[1]);
    for (int i = 0; i < Copies; ++i) {
      EXPECT_EQ(test::waitForChild(copies[i], ChildLimit), 0) << "round " << round << ", copy " << i;
      close(answers[i]);
    }
    std::string sorted = got;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted, "h" + std::string(Copies - 1, 'r')) << "round " << round << ": " << got;
  }
}

}  // namespace
}  // namespace korvale::platform
