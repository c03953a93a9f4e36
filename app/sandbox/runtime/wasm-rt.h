/* The runtime interface that wasm2c 1.0.39's generated code compiles against,
 * written for Kelo's sandbox. The generated module includes this header by the
 * name "wasm-rt.h"; the implementation is runtime.cpp beside it.
 *
 * What differs from a general-purpose runtime, on purpose:
 * - memory accesses are checked explicitly in the generated code (no guard
 *   pages, no signal handler anywhere in this runtime);
 * - the memory base stays in an ordinary register: no segment register is
 *   switched per call (these CPUs would need a system call for each switch);
 * - trap state and call depth are per thread, so instances on different audio
 *   threads never see each other's traps;
 * - every allocation is checked: a failed one traps inside the instantiation
 *   guard instead of crashing;
 * - a linear memory is allocated once at its fixed size and never grows or
 *   moves (the module has no memory.grow), so host pointers into it stay valid
 *   for the instance's lifetime and the generated code may keep its base. */
#ifndef KELO_SANDBOX_WASM_RT_H_
#define KELO_SANDBOX_WASM_RT_H_

#include <stdbool.h>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Explicit bounds checks only: this runtime installs no signal handler, so
 * there are no guard pages to catch an access. */
#ifndef WASM_RT_MEMCHECK_GUARD_PAGES
#define WASM_RT_MEMCHECK_GUARD_PAGES 0
#elif WASM_RT_MEMCHECK_GUARD_PAGES
#error "Kelo's wasm runtime supports explicit bounds checks only"
#endif

/* The memory base is an ordinary pointer (see above). */
#ifndef WASM_RT_USE_SEGUE
#define WASM_RT_USE_SEGUE 0
#elif WASM_RT_USE_SEGUE
#error "Kelo's wasm runtime does not switch segment registers"
#endif

/* Every function entry counts towards the per-thread call depth. The
 * generated code drops the count without this switch, and with it the limit:
 * it cannot be turned off here. */
#ifdef WASM_RT_STACK_DEPTH_COUNT
#if !WASM_RT_STACK_DEPTH_COUNT
#error "Kelo's wasm runtime always counts the call depth"
#endif
#else
#define WASM_RT_STACK_DEPTH_COUNT 1
#endif
#ifndef WASM_RT_MAX_CALL_STACK_DEPTH
#define WASM_RT_MAX_CALL_STACK_DEPTH 500
#endif

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
#define WABT_BIG_ENDIAN 1
#else
#define WABT_BIG_ENDIAN 0
#endif

#if defined(__GNUC__) || defined(__clang__)
#define LIKELY(x) __builtin_expect(!!(x), 1)
#define UNLIKELY(x) __builtin_expect(!!(x), 0)
#define WASM_RT_NO_RETURN __attribute__((noreturn))
#define WASM_RT_HIDDEN __attribute__((visibility("hidden")))
#define WASM_RT_INITIAL_EXEC __attribute__((tls_model("initial-exec")))
#else
#define LIKELY(x) (x)
#define UNLIKELY(x) (x)
#define WASM_RT_NO_RETURN
#define WASM_RT_HIDDEN
#define WASM_RT_INITIAL_EXEC
#endif

/* C++ must know the per-thread variables need no dynamic initialisation, or it
 * calls a TLS init hook for them on every access. */
#if defined(__cplusplus) && __cplusplus >= 202002L
#define WASM_RT_THREAD_LOCAL thread_local constinit
#elif defined(__cplusplus)
#define WASM_RT_THREAD_LOCAL thread_local __attribute__((require_constant_initialization))
#else
#define WASM_RT_THREAD_LOCAL _Thread_local
#endif

#define wasm_rt_memcpy memcpy

/* Why a call into the module was abandoned. */
typedef enum {
  WASM_RT_TRAP_NONE = 0,
  WASM_RT_TRAP_OOB,                /* memory or table access out of bounds */
  WASM_RT_TRAP_INT_OVERFLOW,       /* signed division overflow, float-to-int overflow */
  WASM_RT_TRAP_DIV_BY_ZERO,        /* integer division by zero */
  WASM_RT_TRAP_INVALID_CONVERSION, /* NaN converted to an integer */
  WASM_RT_TRAP_UNREACHABLE,        /* the module executed `unreachable` */
  WASM_RT_TRAP_CALL_INDIRECT,      /* bad table index or signature */
  WASM_RT_TRAP_EXHAUSTION,         /* call depth above WASM_RT_MAX_CALL_STACK_DEPTH */
  WASM_RT_TRAP_ALLOCATION,         /* memory or table could not be allocated */
} wasm_rt_trap_t;

/* Value types, as the generated code compares function signatures by them. */
typedef enum {
  WASM_RT_I32,
  WASM_RT_I64,
  WASM_RT_F32,
  WASM_RT_F64,
  WASM_RT_V128,
  WASM_RT_FUNCREF,
  WASM_RT_EXTERNREF,
} wasm_rt_type_t;

/* A function signature: the generated code names each by a 32-byte digest and
 * compares the digests (call_indirect), so no registry is needed. */
typedef const char* wasm_rt_func_type_t;

typedef void (*wasm_rt_function_ptr_t)(void);

/* The tail-call entry of a function (unused without the tail-call feature, but
 * part of every table entry). */
typedef struct wasm_rt_tailcallee_t {
  void (*fn)(void** instance_ptr, void* tail_call_stack, struct wasm_rt_tailcallee_t* next);
} wasm_rt_tailcallee_t;

/* A table entry: a function with its signature and its instance. */
typedef struct {
  wasm_rt_func_type_t func_type;
  wasm_rt_function_ptr_t func;
  wasm_rt_tailcallee_t func_tailcallee;
  void* module_instance;
} wasm_rt_funcref_t;

#define wasm_rt_funcref_null_value ((wasm_rt_funcref_t){NULL, NULL, {NULL}, NULL})

typedef void* wasm_rt_externref_t;
#define wasm_rt_externref_null_value ((wasm_rt_externref_t)NULL)

/* One linear memory of `pages` × 64 KiB (`size` bytes) at `data`. */
typedef struct {
  uint8_t* data;
  uint64_t pages;
  uint64_t max_pages;
  uint64_t size;
  bool is64;
} wasm_rt_memory_t;

typedef struct {
  wasm_rt_funcref_t* data;
  uint32_t max_size;
  uint32_t size;
} wasm_rt_funcref_table_t;

typedef struct {
  wasm_rt_externref_t* data;
  uint32_t max_size;
  uint32_t size;
} wasm_rt_externref_table_t;

/* Nesting depth of module functions on this thread. */
WASM_RT_HIDDEN extern WASM_RT_THREAD_LOCAL uint32_t wasm_rt_call_stack_depth WASM_RT_INITIAL_EXEC;

/* Abandons the current guarded call on this thread (see sandbox_guard.h). */
WASM_RT_HIDDEN WASM_RT_NO_RETURN void wasm_rt_trap(wasm_rt_trap_t trap);

/* Always true: this runtime needs no process-wide set-up. */
WASM_RT_HIDDEN bool wasm_rt_is_initialized(void);

/* Allocates and zeroes max_pages pages (initial_pages usable) of 64 KiB.
 * Traps with WASM_RT_TRAP_ALLOCATION when that is impossible, and for 64-bit
 * memories or other page sizes, which the engine never asks for. */
WASM_RT_HIDDEN void wasm_rt_allocate_memory(wasm_rt_memory_t* memory, uint64_t initial_pages,
                                            uint64_t max_pages, bool is64, uint32_t page_size);
WASM_RT_HIDDEN void wasm_rt_free_memory(wasm_rt_memory_t* memory);

WASM_RT_HIDDEN void wasm_rt_allocate_funcref_table(wasm_rt_funcref_table_t* table,
                                                   uint32_t elements, uint32_t max_elements);
WASM_RT_HIDDEN void wasm_rt_free_funcref_table(wasm_rt_funcref_table_t* table);

/* A short English name for a trap, for diagnostics. */
WASM_RT_HIDDEN const char* wasm_rt_strerror(wasm_rt_trap_t trap);

#ifdef __cplusplus
}
#endif

#endif /* KELO_SANDBOX_WASM_RT_H_ */
