// The trap guard around every call into a sandboxed module. A trap raised by
// the generated code (wasm_rt_trap) jumps back to the innermost guard of the
// calling thread; the guard restores the thread's call depth and reports which
// trap ended the call. Frames are per thread, so a trap on one audio thread
// never reaches a guard on another.
#pragma once

#include <setjmp.h>

#include <cstdint>
#include <utility>

#include "wasm-rt.h"

namespace kelo::sandbox {

// Sanitizers follow jumps only through the library's setjmp and longjmp: their
// builds take those (below), every other build the compiler's own.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define KELO_SANDBOX_LIBRARY_JUMPS 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define KELO_SANDBOX_LIBRARY_JUMPS 1
#endif

#if (defined(__GNUC__) || defined(__clang__)) && !defined(KELO_SANDBOX_LIBRARY_JUMPS)
// The compiler's own jump buffer: frame, stack pointer and resume address.
// Entering a guard costs a few stores instead of a library call that saves
// every register; the compiler reloads what the guarded function needs after
// a jump back. A trap's code travels in the frame (the jump carries only 1).
using JumpBuffer = void* [5];
#define KELO_SANDBOX_SETJMP(buffer) __builtin_setjmp(buffer)
#define KELO_SANDBOX_LONGJMP(buffer) __builtin_longjmp(buffer, 1)
#elif defined(_WIN32)
using JumpBuffer = jmp_buf;
#define KELO_SANDBOX_SETJMP(buffer) setjmp(buffer)
#define KELO_SANDBOX_LONGJMP(buffer) longjmp(buffer, 1)
#else
// sigsetjmp with savemask 0: no signal-mask system call per guarded call.
using JumpBuffer = sigjmp_buf;
#define KELO_SANDBOX_SETJMP(buffer) sigsetjmp(buffer, 0)
#define KELO_SANDBOX_LONGJMP(buffer) siglongjmp(buffer, 1)
#endif

struct TrapFrame {
  JumpBuffer jump;
  TrapFrame* previous;
  uint32_t depth;        // the thread's call depth when the guard was entered
  wasm_rt_trap_t trap;   // why the call was abandoned, set before the jump
};

// The innermost guard of the calling thread, or nullptr outside any guard.
WASM_RT_HIDDEN extern WASM_RT_THREAD_LOCAL TrapFrame* currentTrap WASM_RT_INITIAL_EXEC;

inline TrapFrame* currentTrapFrame() { return currentTrap; }

// Runs call() (which must not throw and must own no objects with destructors
// across module calls) under a guard. Returns WASM_RT_TRAP_NONE when it
// finished, otherwise the trap that abandoned it.
template <typename Call>
wasm_rt_trap_t runGuarded(Call&& call) {
  TrapFrame frame;
  frame.previous = currentTrap;
  frame.depth = wasm_rt_call_stack_depth;
  frame.trap = WASM_RT_TRAP_NONE;
  if (KELO_SANDBOX_SETJMP(frame.jump) == 0) {
    currentTrap = &frame;
    std::forward<Call>(call)();
    currentTrap = frame.previous;
    return WASM_RT_TRAP_NONE;
  }
  currentTrap = frame.previous;
  wasm_rt_call_stack_depth = frame.depth;
  return frame.trap;
}

}  // namespace kelo::sandbox
