// Test-only exports linked into a second build of the engine module: most
// break a rule of the sandbox on purpose, so the containment tests can prove
// the fault stays inside the instance; the last few run single instructions
// whose translation takes fast paths, for the tests of their edge cases.
#include "export.h"

namespace kelo::faulty {
namespace {

// Far beyond the 92 pages of memory, and not something the optimiser can see
// through.
volatile unsigned farAddress = 0x7ffffff0u;
volatile int sink;

__attribute__((noinline)) int recurse(int depth) {
  if (depth <= 0) return 0;
  const int below = recurse(depth - 1);
  sink = below;  // work after the call keeps it from becoming a loop
  return below + 1;
}

__attribute__((noinline)) int spinThenFault(int depth, int iterations) {
  if (depth > 0) {
    const int below = spinThenFault(depth - 1, iterations);
    sink = below;
    return below + 1;
  }
  for (int i = 0; i < iterations; ++i) sink = i;
  return *reinterpret_cast<volatile int*>(farAddress);
}

}  // namespace

// Reads and then writes far outside the module's memory.
KELO_EXPORT("faultOutOfBounds") int faultOutOfBounds() {
  auto* p = reinterpret_cast<volatile int*>(farAddress);
  const int value = *p;
  *p = value + 1;
  return value;
}

// Stores one 32-bit word at the given address: fine up to the last four bytes
// of memory, a trap when it reaches past the end.
KELO_EXPORT("storeWord") void storeWord(unsigned address, int value) {
  *reinterpret_cast<volatile int*>(address) = value;
}

// Nests depth + 2 engine calls (the export, then recurse(depth) … recurse(0)):
// 498 stays within the limit of 500 nested calls, 499 and more exceed it.
KELO_EXPORT("faultRecursion") int faultRecursion(int depth) { return recurse(depth); }

// Nests depth + 2 calls, keeps busy for a while down there, then reads far
// outside memory: a long trapping call for the tests of concurrent instances.
KELO_EXPORT("faultAfterSpin") int faultAfterSpin(int depth, int iterations) {
  return spinThenFault(depth, iterations);
}

KELO_EXPORT("faultUnreachable") void faultUnreachable() { __builtin_trap(); }

KELO_EXPORT("faultDivide") int faultDivide(int divisor) {
  volatile int numerator = 7;
  return numerator / divisor;
}

// An address outside memory, handed out as if it were a buffer.
KELO_EXPORT("badPointer") float* badPointer() { return reinterpret_cast<float*>(farAddress); }

// a × b in single precision: a denormal result shows whether FTZ/DAZ was on.
KELO_EXPORT("multiply") float multiply(float a, float b) {
  volatile float x = a;
  return x * b;
}

// WebAssembly's own min and max, which the sandbox's translation takes fast
// paths through: min's bits in the low word, max's in the high word.
KELO_EXPORT("minMaxBits32") unsigned long long minMaxBits32(unsigned a, unsigned b) {
  const float x = __builtin_bit_cast(float, a), y = __builtin_bit_cast(float, b);
  const unsigned low = __builtin_bit_cast(unsigned, __builtin_wasm_min_f32(x, y));
  const unsigned high = __builtin_bit_cast(unsigned, __builtin_wasm_max_f32(x, y));
  return static_cast<unsigned long long>(high) << 32 | low;
}
KELO_EXPORT("minBits64") unsigned long long minBits64(unsigned long long a, unsigned long long b) {
  return __builtin_bit_cast(unsigned long long, __builtin_wasm_min_f64(__builtin_bit_cast(double, a),
                                                                       __builtin_bit_cast(double, b)));
}
KELO_EXPORT("maxBits64") unsigned long long maxBits64(unsigned long long a, unsigned long long b) {
  return __builtin_bit_cast(unsigned long long, __builtin_wasm_max_f64(__builtin_bit_cast(double, a),
                                                                       __builtin_bit_cast(double, b)));
}

// Lane `lane` of the saturating conversion of four floats at once.
KELO_EXPORT("truncSatLane") int truncSatLane(float a, float b, float c, float d, int lane) {
  typedef float Float4 __attribute__((vector_size(16)));
  typedef int Int4 __attribute__((vector_size(16)));
  const Int4 whole = __builtin_wasm_trunc_saturate_s_i32x4_f32x4(Float4{a, b, c, d});
  return whole[lane & 3];
}

}  // namespace kelo::faulty
