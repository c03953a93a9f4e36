// Kelo's runtime for wasm2c-generated modules: traps, per-thread call depth,
// linear memories and tables (see wasm-rt.h).
#include <cstdio>
#include <cstdlib>

#include "sandbox_guard.h"
#include "wasm-rt.h"

#if !defined(_WIN32)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

constexpr uint64_t PAGE_BYTES = 65536;
// 32-bit memories address at most 4 GiB.
constexpr uint64_t MAX_MEMORY_PAGES = 65536;

// Linear memories come straight from the system: zeroed, page-aligned, taken
// and given back whole (the heap would keep a freed 6 MiB block for itself).
// Where the system can, it fills in every page in the one call: a page fault
// per page costs far more (about twice the time to create an instance here).
void* reserveZeroed(size_t bytes) {
#if defined(_WIN32)
  return std::calloc(bytes, 1);
#else
#if defined(MAP_POPULATE)
  constexpr int POPULATE = MAP_POPULATE;
#else
  constexpr int POPULATE = 0;
#endif
  void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | POPULATE, -1, 0);
  return data == MAP_FAILED ? nullptr : data;
#endif
}

// Writes one byte of every page of [data, data + bytes): the system commits
// the memory now, while the instance is created, instead of page by page on
// the audio thread the first time a block (a pad recording, a far reverb line)
// is touched. After a populated mapping this only confirms it (filling in is
// not guaranteed: under memory pressure the system may leave pages out).
void commit(uint8_t* data, size_t bytes) {
#if !defined(_WIN32)
  const long pageSize = sysconf(_SC_PAGESIZE);
  const size_t step = pageSize > 0 ? static_cast<size_t>(pageSize) : 4096;
  for (size_t offset = 0; offset < bytes; offset += step) static_cast<volatile uint8_t*>(data)[offset] = 0;
#else
  (void)data;
  (void)bytes;
#endif
}

void release(void* data, size_t bytes) {
#if defined(_WIN32)
  (void)bytes;
  std::free(data);
#else
  if (data != nullptr) munmap(data, bytes);
#endif
}

size_t reservationBytes(uint64_t maxPages) {
  return maxPages == 0 ? 1 : static_cast<size_t>(maxPages * PAGE_BYTES);
}

}  // namespace

namespace kelo::sandbox {

WASM_RT_THREAD_LOCAL TrapFrame* currentTrap WASM_RT_INITIAL_EXEC = nullptr;

}  // namespace kelo::sandbox

extern "C" {

WASM_RT_THREAD_LOCAL uint32_t wasm_rt_call_stack_depth WASM_RT_INITIAL_EXEC = 0;

void wasm_rt_trap(wasm_rt_trap_t trap) {
  kelo::sandbox::TrapFrame* frame = kelo::sandbox::currentTrap;
  if (frame == nullptr) {
    // A module function ran outside any guard: a host programming error that
    // leaves nowhere safe to continue.
    std::fprintf(stderr, "kelo sandbox: trap outside a guarded call (%s)\n",
                 wasm_rt_strerror(trap));
    std::abort();
  }
  frame->trap = trap == WASM_RT_TRAP_NONE ? WASM_RT_TRAP_UNREACHABLE : trap;
  KELO_SANDBOX_LONGJMP(frame->jump);
}

bool wasm_rt_is_initialized(void) { return true; }

void wasm_rt_allocate_memory(wasm_rt_memory_t* memory, uint64_t initial_pages, uint64_t max_pages,
                             bool is64, uint32_t page_size) {
  if (is64 || page_size != PAGE_BYTES || initial_pages > max_pages ||
      max_pages > MAX_MEMORY_PAGES || max_pages * PAGE_BYTES > SIZE_MAX) {
    wasm_rt_trap(WASM_RT_TRAP_ALLOCATION);
  }
  // The whole reservation up front, zeroed. An empty memory still gets a valid
  // pointer.
  auto* data = static_cast<uint8_t*>(reserveZeroed(reservationBytes(max_pages)));
  if (data == nullptr) wasm_rt_trap(WASM_RT_TRAP_ALLOCATION);
  commit(data, static_cast<size_t>(initial_pages * PAGE_BYTES));
  memory->data = data;
  memory->pages = initial_pages;
  memory->max_pages = max_pages;
  memory->size = initial_pages * PAGE_BYTES;
  memory->is64 = false;
}

void wasm_rt_free_memory(wasm_rt_memory_t* memory) {
  release(memory->data, reservationBytes(memory->max_pages));
  memory->data = nullptr;
  memory->pages = memory->max_pages = memory->size = 0;
}

void wasm_rt_allocate_funcref_table(wasm_rt_funcref_table_t* table, uint32_t elements,
                                    uint32_t max_elements) {
  // Entries are zero: no function, so calls through them trap.
  auto* data = static_cast<wasm_rt_funcref_t*>(
      std::calloc(elements == 0 ? 1 : elements, sizeof(wasm_rt_funcref_t)));
  if (data == nullptr) wasm_rt_trap(WASM_RT_TRAP_ALLOCATION);
  table->data = data;
  table->size = elements;
  table->max_size = max_elements;
}

void wasm_rt_free_funcref_table(wasm_rt_funcref_table_t* table) {
  std::free(table->data);
  table->data = nullptr;
  table->size = table->max_size = 0;
}

const char* wasm_rt_strerror(wasm_rt_trap_t trap) {
  switch (trap) {
    case WASM_RT_TRAP_NONE:
      return "no trap";
    case WASM_RT_TRAP_OOB:
      return "out-of-bounds access";
    case WASM_RT_TRAP_INT_OVERFLOW:
      return "integer overflow";
    case WASM_RT_TRAP_DIV_BY_ZERO:
      return "integer division by zero";
    case WASM_RT_TRAP_INVALID_CONVERSION:
      return "invalid conversion to integer";
    case WASM_RT_TRAP_UNREACHABLE:
      return "unreachable executed";
    case WASM_RT_TRAP_CALL_INDIRECT:
      return "invalid indirect call";
    case WASM_RT_TRAP_EXHAUSTION:
      return "call depth exhausted";
    case WASM_RT_TRAP_ALLOCATION:
      return "allocation failed";
  }
  return "unknown trap";
}

}  // extern "C"
