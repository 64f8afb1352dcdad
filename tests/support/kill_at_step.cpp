#include "tests/support/kill_at_step.h"

#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <vector>

#include "tests/support/child_process.h"

namespace korvale::test {

namespace {

// The counted calls carry this as their sixth argument when the handler
// makes them on the caller's behalf: the filter lets them through.
constexpr unsigned MarkLow = 0x6b6f7276, MarkHigh = 0x616c6521;
constexpr long Mark = static_cast<long>((static_cast<unsigned long>(MarkHigh) << 32) | MarkLow);

const int Counted[] = {__NR_write,  __NR_pwrite64, __NR_fsync,  __NR_fdatasync, __NR_link,  __NR_linkat,
                       __NR_rename, __NR_renameat, __NR_renameat2, __NR_unlink,  __NR_unlinkat};

// Read and counted in the signal handler, on the thread that made the call.
volatile std::sig_atomic_t killAt = 0;
volatile std::sig_atomic_t taken = 0;

void onCountedCall(int, siginfo_t* info, void* context) {
  taken = taken + 1;
  if (taken >= killAt) syscall(__NR_kill, getpid(), SIGKILL);
  const int saved = errno;
  greg_t* r = static_cast<ucontext_t*>(context)->uc_mcontext.gregs;
  const long answer = syscall(info->si_syscall, r[REG_RDI], r[REG_RSI], r[REG_RDX], r[REG_R10], r[REG_R8], Mark);
  r[REG_RAX] = answer == -1 ? -errno : answer;
  errno = saved;
}

// Traps each counted call that does not carry the mark.
bool trapCountedCalls() {
  struct sigaction action {};
  action.sa_sigaction = onCountedCall;
  action.sa_flags = SA_SIGINFO;
  if (sigaction(SIGSYS, &action, nullptr) != 0) return false;
  constexpr unsigned Calls = std::size(Counted);
  std::vector<sock_filter> filter = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, AUDIT_ARCH_X86_64, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
  };
  // Call i jumps to the check of the mark, past the calls after it and the allow.
  for (unsigned i = 0; i < Calls; ++i)
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<unsigned>(Counted[i]),
                                      static_cast<unsigned char>(Calls - i), 0));
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const unsigned sixth = offsetof(seccomp_data, args) + 5 * sizeof(std::uint64_t);
  filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, sixth));
  filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, MarkLow, 0, 2));
  filter.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, sixth + 4));
  filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, MarkHigh, 1, 0));
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_TRAP));
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

}  // namespace

std::optional<int> runKilledAtStep(int step, const std::function<int()>& prepare, const std::function<int()>& body) {
  const pid_t pid = fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    if (const int fault = prepare(); fault != 0) std::_Exit(fault);
    killAt = step;
    if (!trapCountedCalls()) std::_Exit(126);
    std::_Exit(body());
  }
  return waitForChild(pid, std::chrono::minutes(1));
}

}  // namespace korvale::test
