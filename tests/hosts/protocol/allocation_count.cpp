/*
 * Replaces the C allocation functions and forwards them to glibc's internal entry points, adding
 * one to a counter while the calling thread has counting on. Switch and counter are both
 * thread-local, so work on other threads never shows up in a count. Releases are not counted.
 */
#include "allocation_count.h"

#include <cstddef>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* pointer);
}

namespace {

thread_local bool counting = false;
thread_local int counted = 0;

void note() {
  if (counting) ++counted;
}

}  // namespace

extern "C" {
void* malloc(size_t size) {
  note();
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  note();
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) {
  note();
  return __libc_realloc(pointer, size);
}
void* memalign(size_t alignment, size_t size) {
  note();
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
  note();
  return __libc_memalign(alignment, size);
}
// Failure comes back as the return value, and *out keeps what it held.
int posix_memalign(void** out, size_t alignment, size_t size) {
  note();
  void* pointer = __libc_memalign(alignment, size);
  if (pointer == nullptr) return 12;  // ENOMEM
  *out = pointer;
  return 0;
}
void free(void* pointer) { __libc_free(pointer); }
}

namespace kelo::hosts {

void countAllocations(bool on) {
  // Only switching on clears the count, so it can still be read after switching off.
  if (on) counted = 0;
  counting = on;
}

int allocationsCounted() { return counted; }

}  // namespace kelo::hosts
