#pragma once

// Allocation failure on demand, for showing what code does without memory. A
// test program that links failing_allocation.cpp has its own operator new and
// delete (over malloc and free), also for the libraries it loads.
namespace korvale::test {

// While on, every operator new made on the calling thread throws std::bad_alloc
// (the nothrow forms answer null).
void failAllocations(bool on);

// Allocations fail on this thread for the object's life.
class NoMemory {
 public:
  NoMemory() { failAllocations(true); }
  ~NoMemory() { failAllocations(false); }
  NoMemory(const NoMemory&) = delete;
  NoMemory& operator=(const NoMemory&) = delete;
};

}  // namespace korvale::test
