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

#if defined(_WIN32)
using JumpBuffer = jmp_buf;
#define KELO_SANDBOX_SETJMP(buffer) setjmp(buffer)
#else
// sigsetjmp with savemask 0: no signal-mask system call per guarded call.
using JumpBuffer = sigjmp_buf;
#define KELO_SANDBOX_SETJMP(buffer) sigsetjmp(buffer, 0)
#endif

struct TrapFrame {
  JumpBuffer jump;
  TrapFrame* previous;
  uint32_t depth;  // the thread's call depth when the guard was entered
};

// The innermost guard of the calling thread, or nullptr outside any guard.
TrapFrame* currentTrapFrame();
void setCurrentTrapFrame(TrapFrame* frame);

// Runs call() (which must not throw and must own no objects with destructors
// across module calls) under a guard. Returns WASM_RT_TRAP_NONE when it
// finished, otherwise the trap that abandoned it.
template <typename Call>
wasm_rt_trap_t runGuarded(Call&& call) {
  TrapFrame frame;
  frame.previous = currentTrapFrame();
  frame.depth = wasm_rt_call_stack_depth;
  const int trap = KELO_SANDBOX_SETJMP(frame.jump);
  if (trap == 0) {
    setCurrentTrapFrame(&frame);
    std::forward<Call>(call)();
    setCurrentTrapFrame(frame.previous);
    return WASM_RT_TRAP_NONE;
  }
  setCurrentTrapFrame(frame.previous);
  wasm_rt_call_stack_depth = frame.depth;
  return static_cast<wasm_rt_trap_t>(trap);
}

}  // namespace kelo::sandbox
