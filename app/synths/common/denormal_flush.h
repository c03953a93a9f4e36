// FTZ/DAZ for one scope, then the caller's floating-point state again: hosts
// may or may not flush denormals, and a silent tail must never cost CPU. For the
// native code that calls the engine (the sandbox, the native engine's callers);
// the engine itself never includes this.
#pragma once

#if defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#endif

namespace kelo {

class DenormalFlush {
 public:
  explicit DenormalFlush(bool enable) {
#if defined(__x86_64__) || defined(_M_X64)
    active = enable;
    if (active) {
      saved = _mm_getcsr();
      _mm_setcsr(saved | FLUSH_TO_ZERO | DENORMALS_ARE_ZERO);
    }
#else
    (void)enable;
#endif
  }
  ~DenormalFlush() {
#if defined(__x86_64__) || defined(_M_X64)
    if (active) _mm_setcsr(saved);
#endif
  }
  DenormalFlush(const DenormalFlush&) = delete;
  DenormalFlush& operator=(const DenormalFlush&) = delete;

 private:
#if defined(__x86_64__) || defined(_M_X64)
  static constexpr unsigned FLUSH_TO_ZERO = 0x8000;
  static constexpr unsigned DENORMALS_ARE_ZERO = 0x0040;
  bool active = false;
  unsigned saved = 0;
#endif
};

}  // namespace kelo
