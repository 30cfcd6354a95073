/*
 * Replaces the global operator new with one that throws std::bad_alloc on request and otherwise
 * uses malloc. FailThisOne decides from two atomics that a FailingAllocations object sets and its
 * destructor switches off.
 */
#include "FailingAllocations.h"

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace {

std::atomic<FailOn> failOn{FailOn::Nothing};
std::atomic<std::size_t> failAbove{0};
std::thread::id windowsThread;

bool FailThisOne(std::size_t size) {
  const FailOn on = failOn.load(std::memory_order_relaxed);
  if (on == FailOn::Nothing || size <= failAbove.load(std::memory_order_relaxed)) return false;
  // Both sides must agree: another thread gives false on the left, so it fails only when the mode
  // is OtherThreads.
  return (std::this_thread::get_id() == windowsThread) == (on == FailOn::TheWindowsThread);
}

}  // namespace

void SetWindowsThread() { windowsThread = std::this_thread::get_id(); }

FailingAllocations::FailingAllocations(FailOn on, std::size_t above) {
  failAbove = above;
  failOn = on;
}

FailingAllocations::~FailingAllocations() { failOn = FailOn::Nothing; }

// GCC cannot see that these replacements pair malloc with free themselves.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size) {
  if (FailThisOne(size)) throw std::bad_alloc();
  // malloc(0) may return null, which would pass for exhausted memory.
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
