/*
 * Replaces the global operator new and delete with malloc and free, behind a per-thread switch
 * that makes every allocation fail.
 */
#include "tests/support/failing_allocation.h"

#include <cstdlib>
#include <new>

namespace {
// Being thread_local, the switch makes allocations fail only on the thread that set it.
thread_local bool failing = false;

void* allocate(std::size_t size) noexcept {
  if (failing) return nullptr;
  // A zero-byte request asks malloc for one byte, because operator new must return a distinct
  // non-null pointer.
  return std::malloc(size == 0 ? 1 : size);
}

void* allocateOrThrow(std::size_t size) {
  if (void* memory = allocate(size)) return memory;
  throw std::bad_alloc();
}
}  // namespace

namespace korvale::test {
void failAllocations(bool on) { failing = on; }
}  // namespace korvale::test

void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
// Every delete form goes to free, to match the malloc behind every new form.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
