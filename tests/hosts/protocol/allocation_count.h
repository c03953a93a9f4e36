// Counts the heap allocations the calling thread makes while counting is on.
// The test binary wraps glibc's malloc family, so the plug-in's own calls (and
// operator new, which calls malloc) are counted too.
#pragma once

namespace kelo::hosts {

// Runs `body` and returns the allocations this thread made in it.
template <class Body>
int allocationsDuring(Body&& body);

void countAllocations(bool on);
int allocationsCounted();

template <class Body>
int allocationsDuring(Body&& body) {
  countAllocations(true);
  body();
  countAllocations(false);
  return allocationsCounted();
}

}  // namespace kelo::hosts
