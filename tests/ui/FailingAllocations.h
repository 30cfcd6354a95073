#pragma once
// Allocation failures on demand, for the executable that links
// FailingAllocations.cpp (it replaces the global operator new): while one of
// these lives, every allocation of more than `above` bytes made on the chosen
// threads throws std::bad_alloc.

#include <cstddef>

enum class FailOn { Nothing, TheWindowsThread, OtherThreads };

// The thread the windows run on; called once, on it, before any failure.
void SetWindowsThread();

struct FailingAllocations {
  FailingAllocations(FailOn on, std::size_t above);
  ~FailingAllocations();
  FailingAllocations(const FailingAllocations&) = delete;
  FailingAllocations& operator=(const FailingAllocations&) = delete;
};
