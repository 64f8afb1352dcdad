#include "app/core/worker_threads.h"

#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app/core/wait_pumping.h"

namespace korvale {
namespace {

struct Worker {
  std::thread thread;
  std::atomic<bool> ended{false};
  // A thread is still unjoined here only when the process ends without the
  // program's own end: the toolkit calls exit() when the display goes away.
  // Destroying it joinable would abort the process instead.
  ~Worker() {
    if (thread.joinable()) thread.detach();
  }
};

std::mutex workersMutex;
std::list<std::shared_ptr<Worker>> workers;  // under workersMutex
std::uint64_t lastId = 0;                      // under workersMutex
std::vector<std::function<void()>> stopRequests;  // GUI thread only

}  // namespace

std::uint64_t startWorkerThread(std::function<void()> routine, std::atomic<std::uint64_t>* handle) {
  auto worker = std::make_shared<Worker>();
  std::lock_guard lock(workersMutex);
  std::uint64_t id = ++lastId;
  if (handle) handle->store(id);
  // Threads that have ended are joined here, so the list stays short.
  workers.remove_if([](const std::shared_ptr<Worker>& w) {
    if (!w->ended.load()) return false;
    w->thread.join();
    return true;
  });
  worker->thread = std::thread([worker, routine = std::move(routine)] {
    // An exception leaving a thread's body would end the process; the routine
    // ends instead (its own clean-up has run as the exception left it).
    try {
      routine();
    } catch (...) {
    }
    worker->ended.store(true);
  });
  workers.push_back(worker);
  return id;
}

void onWorkerStopRequest(std::function<void()> requestStop) { stopRequests.push_back(std::move(requestStop)); }

void stopWorkerThreads() {
  for (const auto& requestStop : stopRequests) requestStop();
  for (;;) {
    std::shared_ptr<Worker> next;
    {
      std::lock_guard lock(workersMutex);
      if (workers.empty()) return;
      next = workers.front();
      workers.pop_front();
    }
    while (!next->ended.load()) waitPumping(10, Milliseconds);
    next->thread.join();
  }
}

}  // namespace korvale
