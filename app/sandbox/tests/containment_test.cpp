// Containment: every way the engine module can break the sandbox's rules
// traps inside the instance, turns that instance silent for good, and leaves
// the process and every other instance running. The module under test is the
// engine plus the test-only exports of faulty_exports.cpp.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine_instance.h"
#include "kelo_engine.h"
#include "kelo_params_table.h"
#include "sandbox_guard.h"
#include "scenario.h"
#include "wasm-rt.h"

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

#if defined(__has_feature)
// The built-in feature test is clang's. A compiler without it takes 0 here, and the skip in the
// allocation test then depends on __SANITIZE_ADDRESS__ alone.
#define KELO_HAS_ADDRESS_SANITIZER __has_feature(address_sanitizer)
#else
#define KELO_HAS_ADDRESS_SANITIZER 0
#endif

namespace {

using kelo::EngineInstance;

constexpr float RATE = 48000.0f;
// Has to equal the module's own memory size, because the boundary cases below are computed from
// it. 92 pages of 64 KiB are 6029312 bytes, so the last whole word starts at 6029308.
constexpr uint32_t MEMORY_BYTES = 92 * 65536;
constexpr int KICK_NOTE = 36;  // pad 1

// Opens the test-only entry points of the module to the tests.
class Probe : public EngineInstance {
 public:
  using EngineInstance::checkedFloats;
  using EngineInstance::EngineInstance;

  // Runs call(module) under the instance's trap guard.
  template <typename Call>
  bool run(Call call, bool flushDenormals = false) {
    // A lambda without captures converts to the plain function pointer guardedCall takes, so the
    // real callable travels as the context pointer. A trap jumps out of the callable without
    // running destructors, so callables passed here must not hold objects that need them across a
    // module call.
    return guardedCall(
        [](void* module, void* context) {
          (*static_cast<Call*>(context))(static_cast<w2c_engine*>(module));
        },
        &call, flushDenormals);
  }
};

// Exactly 0 for an empty buffer or one of plain zeros. A NaN sample is skipped, since the
// comparison inside std::max is false for it.
float peak(const std::vector<float>& samples) {
  float result = 0.0f;
  for (float sample : samples) result = std::max(result, std::fabs(sample));
  return result;
}

// Writes the defaults, hits pad 1 and renders a block: a working instance
// makes sound, a faulted one must give exact zeros over whatever was there.
std::vector<float> hitAndRender(EngineInstance& instance, bool* rendered = nullptr) {
  for (int index = 0; index < EngineInstance::PARAM_COUNT; ++index) {
    instance.setParam(index, kelo::PARAM_DEFAULTS[index]);
  }
  instance.noteOn(KICK_NOTE, 1.0f);
  // The 0.5 fill tells written silence from an untouched buffer: if a faulted render wrote
  // nothing, the peak would be 0.5. Asking for four blocks at once also takes render through its
  // splitting into pieces.
  std::vector<float> left(4 * EngineInstance::BLOCK_FRAMES, 0.5f);
  std::vector<float> right(left.size(), 0.5f);
  const bool ok = instance.render(static_cast<int>(left.size()), left.data(), right.data());
  if (rendered) *rendered = ok;
  // Both channels go back as one buffer, so a single peak() covers left and right.
  left.insert(left.end(), right.begin(), right.end());
  return left;
}

std::vector<float> renderScenario(EngineInstance& instance,
                                  const kelo::fidelity::Scenario& scenario) {
  std::vector<float> output;
  // A failed run gives an empty vector, which callers can tell from any real output by its size.
  if (!kelo::fidelity::runScenario(scenario, instance, output)) output.clear();
  return output;
}

kelo::fidelity::Scenario loadFidelityScenario() {
  kelo::fidelity::Scenario scenario;
  std::string error;
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that returns one.
  EXPECT_TRUE(kelo::fidelity::loadScenario(KELO_FIDELITY_SCENARIO, scenario, error)) << error;
  return scenario;
}

struct Fault {
  const char* name;
  const char* reason;
  std::function<bool(Probe&)> trigger;  // false when the fault was contained
};
// GoogleTest finds this by argument-dependent lookup and prints the name instead of the bytes of
// the struct.
void PrintTo(const Fault& fault, std::ostream* out) { *out << fault.name; }

const std::vector<Fault>& faults() {
  // Built once on first use; C++ makes that initialisation thread-safe, and the table is only read
  // afterwards. The last two entries test checkedFloats alone: 1026 lies inside the memory but is
  // not a multiple of 4, and 3 floats from 8 bytes before the end need 12 bytes, 4 too many.
  static const std::vector<Fault> table = {
      {"OutOfBounds", "out-of-bounds access",
       [](Probe& p) { return p.run([](auto* m) { w2c_engine_faultOutOfBounds(m); }); }},
      {"WordPastTheEnd", "out-of-bounds access",
       [](Probe& p) {
         // A four-byte store here covers the last three bytes of the memory and one byte beyond,
         // so a check of the start address alone would let it through.
         return p.run([](auto* m) { w2c_engine_storeWord(m, MEMORY_BYTES - 3, 1); });
       }},
      {"Recursion600", "call depth exhausted",
       [](Probe& p) { return p.run([](auto* m) { w2c_engine_faultRecursion(m, 600); }); }},
      {"Unreachable", "unreachable executed",
       [](Probe& p) { return p.run([](auto* m) { w2c_engine_faultUnreachable(m); }); }},
      {"DivideByZero", "integer division by zero",
       [](Probe& p) { return p.run([](auto* m) { w2c_engine_faultDivide(m, 0); }); }},
      {"PointerOutsideMemory", "pointer outside memory",
       [](Probe& p) {
         uint32_t address = 0;
         // Fetching the bad address must succeed, as the fault belongs to the pointer check that
         // follows. If the call itself fails, true reports the case as not contained and the test
         // fails.
         if (!p.run([&](auto* m) { address = w2c_engine_badPointer(m); })) return true;
         return p.checkedFloats(address, EngineInstance::BLOCK_FRAMES) != nullptr;
       }},
      {"MisalignedPointer", "pointer outside memory",
       [](Probe& p) { return p.checkedFloats(1026, 4) != nullptr; }},
      {"BufferRunningPastTheEnd", "pointer outside memory",
       [](Probe& p) { return p.checkedFloats(MEMORY_BYTES - 8, 3) != nullptr; }},
  };
  return table;
}

class Containment : public testing::TestWithParam<Fault> {};

TEST_P(Containment, FaultSilencesTheInstanceForGood) {
  const Fault& fault = GetParam();
  Probe instance(RATE);
  ASSERT_FALSE(instance.faulted()) << instance.faultReason();
  // Without this the silence checked after the fault would prove nothing.
  EXPECT_GT(peak(hitAndRender(instance)), 0.0f) << "the engine should sound before the fault";

  EXPECT_FALSE(fault.trigger(instance));
  EXPECT_TRUE(instance.faulted());
  EXPECT_STREQ(instance.faultReason(), fault.reason);

  // Silent, and every later call does nothing.
  bool rendered = true;
  // Repeats the same parameters, note and render that sounded before. Only the fault can explain
  // the zeros now.
  const std::vector<float> output = hitAndRender(instance, &rendered);
  EXPECT_FALSE(rendered);
  EXPECT_EQ(peak(output), 0.0f);
  EXPECT_EQ(instance.params(), nullptr);
  EXPECT_EQ(instance.param(0), 0.0f);
  EXPECT_EQ(instance.padBlock(0), nullptr);
  EXPECT_EQ(instance.padLength(0), 0);
  EXPECT_EQ(instance.activeVoices(), 0);
  bool called = false;
  // The flag shows that a faulted instance refuses before entering the callback, not merely that
  // it returns false afterwards.
  EXPECT_FALSE(instance.run([&](auto*) { called = true; }));
  EXPECT_FALSE(called);
  // Address 0 with one float is a valid range, so the nullptr comes from the faulted state. The
  // refusal must not replace the stored reason either, which the next line checks.
  EXPECT_EQ(instance.checkedFloats(0, 1), nullptr);
  EXPECT_STREQ(instance.faultReason(), fault.reason) << "the first fault is the one reported";

  // Other instances are untouched, before and after the fault.
  Probe other(RATE);
  EXPECT_FALSE(other.faulted());
  EXPECT_GT(peak(hitAndRender(other)), 0.0f);
}

// The fault's name becomes part of the test name, so each must be unique and contain only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Faults, Containment, testing::ValuesIn(faults()),
                         [](const testing::TestParamInfo<Fault>& info) { return info.param.name; });

TEST(SandboxBounds, ExactlyTheMemoryIsAccessible) {
  struct Case {
    uint32_t address;
    bool inside;
  };
  // The last case guards against wrap-around: 0xFFFFFFFC + 4 is 0 in 32-bit arithmetic, so an end
  // address computed in 32 bits would look as if it were inside.
  const Case cases[] = {{0, true},
                        {MEMORY_BYTES - 4, true},
                        {MEMORY_BYTES - 3, false},
                        {MEMORY_BYTES, false},
                        {0xFFFFFFFCu, false}};
  for (const Case& c : cases) {
    // A fresh instance per case, since a fault is permanent and would make every later case fail.
    Probe instance(RATE);
    const bool ok = instance.run([&](auto* m) { w2c_engine_storeWord(m, c.address, 7); });
    EXPECT_EQ(ok, c.inside) << "address " << c.address;
    EXPECT_EQ(instance.faulted(), !c.inside) << "address " << c.address;
  }
}

TEST(SandboxCallDepth, FiveHundredNestedCallsAndNoMore) {
  // faultRecursion(n) nests n + 2 engine calls.
  Probe deep(RATE);
  uint32_t result = 0;
  // 498 + 2 gives exactly 500 nested calls, the limit; 499 below gives 501 and traps.
  EXPECT_TRUE(deep.run([&](auto* m) { result = w2c_engine_faultRecursion(m, 498); }));
  EXPECT_EQ(result, 498u);
  EXPECT_FALSE(deep.faulted());

  Probe tooDeep(RATE);
  EXPECT_FALSE(tooDeep.run([](auto* m) { w2c_engine_faultRecursion(m, 499); }));
  EXPECT_STREQ(tooDeep.faultReason(), "call depth exhausted");

  // The trap unwound 500 frames at once: the thread's depth is back at zero,
  // so the full depth is still there for the next instance and the next call.
  EXPECT_EQ(wasm_rt_call_stack_depth, 0u);
  EXPECT_TRUE(deep.run([&](auto* m) { result = w2c_engine_faultRecursion(m, 498); }));
}

// The translation's fast paths for min, max and saturating conversions give
// WebAssembly's results, edge cases included.
template <typename To, typename From>
To bitsAs(From value) {
  // Copying the bytes keeps the sign of zero and NaN patterns, which a value conversion or a float
  // comparison would lose.
  static_assert(sizeof(To) == sizeof(From));
  To result;
  std::memcpy(&result, &value, sizeof result);
  return result;
}

TEST(SandboxArithmetic, MinAndMaxFollowWebAssembly) {
  const float inf = INFINITY;
  const float nan = NAN;
  struct Case {
    float x, y, min, max;
  };
  // Of two zeros min is −0 and max +0 unless both zeros have the other sign.
  const Case cases[] = {
      {+0.0f, -0.0f, -0.0f, +0.0f}, {-0.0f, +0.0f, -0.0f, +0.0f}, {-0.0f, -0.0f, -0.0f, -0.0f},
      {+0.0f, +0.0f, +0.0f, +0.0f}, {1.5f, 1.5f, 1.5f, 1.5f},     {-2.0f, -2.0f, -2.0f, -2.0f},
      {1.0f, 2.0f, 1.0f, 2.0f},     {2.0f, 1.0f, 1.0f, 2.0f},     {-inf, inf, -inf, inf},
      {inf, inf, inf, inf},         {-0.0f, 1e-40f, -0.0f, 1e-40f}, {-3.0f, +0.0f, -3.0f, +0.0f},
      {nan, 1.0f, nan, nan},        {1.0f, nan, nan, nan},        {nan, nan, nan, nan},
      {+0.0f, nan, nan, nan},
  };
  Probe instance(RATE);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    uint64_t both = 0, min64 = 0, max64 = 0;
    ASSERT_TRUE(instance.run([&](auto* m) {
      // One call returns both float results: min in the low 32 bits, max in the high 32. Operands
      // travel as bit patterns so that −0 and NaN arrive unchanged.
      both = w2c_engine_minMaxBits32(m, bitsAs<uint32_t>(c.x), bitsAs<uint32_t>(c.y));
      // Widening a float to double is exact, so the same table serves the 64-bit versions.
      min64 = w2c_engine_minBits64(m, bitsAs<uint64_t>(double{c.x}), bitsAs<uint64_t>(double{c.y}));
      max64 = w2c_engine_maxBits64(m, bitsAs<uint64_t>(double{c.x}), bitsAs<uint64_t>(double{c.y}));
    }));
    const float min = bitsAs<float>(static_cast<uint32_t>(both));
    const float max = bitsAs<float>(static_cast<uint32_t>(both >> 32));
    // Only NaN-ness is compared, because the sign and payload of a NaN result are not fixed.
    if (std::isnan(c.min)) {
      EXPECT_TRUE(std::isnan(min) && std::isnan(max) && std::isnan(bitsAs<double>(min64)) &&
                  std::isnan(bitsAs<double>(max64)));
      continue;
    }
    // Compared as bits, since −0.0f == +0.0f would hide a wrong zero.
    EXPECT_EQ(bitsAs<uint32_t>(min), bitsAs<uint32_t>(c.min));
    EXPECT_EQ(bitsAs<uint32_t>(max), bitsAs<uint32_t>(c.max));
    EXPECT_EQ(min64, bitsAs<uint64_t>(double{c.min}));
    EXPECT_EQ(max64, bitsAs<uint64_t>(double{c.max}));
  }
}

TEST(SandboxArithmetic, FourConversionsAtOnceSaturate) {
  struct Case {
    float x;
    int32_t whole;
  };
  // 2147483520 is the largest float below 2^31 and still converts exactly; the next float,
  // 2147483648, is one too many for int32 and saturates. −2147483648 fits exactly, and −2147483904
  // is the next float below it. Fractions are cut towards zero and NaN gives 0.
  const Case cases[] = {
      {0.0f, 0},          {-0.0f, 0},          {1.9f, 1},           {-1.9f, -1},
      {2147483520.0f, 2147483520},             {2147483648.0f, INT32_MAX},
      {-2147483648.0f, INT32_MIN},             {-2147483904.0f, INT32_MIN},
      {3e9f, INT32_MAX},  {-3e9f, INT32_MIN},  {INFINITY, INT32_MAX}, {-INFINITY, INT32_MIN},
      {NAN, 0},           {0.5f, 0},           {-1e-40f, 0},         {123456.7f, 123456},
  };
  Probe instance(RATE);
  // Each value in each lane, beside values inside the int range: a group of
  // four with one value outside the range (or a true INT32_MIN) leaves the fast path.
  for (const Case& c : cases) {
    for (int lane = 0; lane < 4; ++lane) {
      float in[4] = {7.25f, -3.5f, 1000.0f, -0.75f};
      in[lane] = c.x;
      for (int read = 0; read < 4; ++read) {
        int32_t got = -1;
        ASSERT_TRUE(instance.run([&](auto* m) {
          got = static_cast<int32_t>(w2c_engine_truncSatLane(m, in[0], in[1], in[2], in[3], read));
        }));
        // The other lanes hold small values, for which the C++ cast is defined and truncates the
        // same way: −3.5 gives −3, −0.75 gives 0. This catches a slow path that repairs one lane
        // and spoils its neighbours.
        const int32_t expected = read == lane ? c.whole : static_cast<int32_t>(in[read]);
        EXPECT_EQ(got, expected) << c.x << " in lane " << lane << ", lane " << read << " read";
      }
    }
  }
}

TEST(SandboxTraps, RepeatedTrapsOnOneThreadStayContained) {
  for (int round = 0; round < 200; ++round) {
    Probe instance(RATE);
    // With eight faults in the table, 200 rounds trigger each one 25 times.
    const Fault& fault = faults()[round % faults().size()];
    EXPECT_FALSE(fault.trigger(instance)) << fault.name;
    EXPECT_TRUE(instance.faulted()) << fault.name;
  }
  EXPECT_EQ(wasm_rt_call_stack_depth, 0u);
  // The guard puts back the previous frame on both its exits. A pointer left behind would send the
  // next trap into a stack frame that no longer exists.
  EXPECT_EQ(kelo::sandbox::currentTrapFrame(), nullptr);
}

#if defined(__x86_64__)
// Bit 15 of MXCSR is flush-to-zero, bit 6 is denormals-are-zero.
constexpr unsigned FTZ_DAZ = 0x8040;
// MXCSR without its sticky exception flags: FTZ, DAZ, rounding, masks.
unsigned fpControl() { return _mm_getcsr() & ~0x3Fu; }

TEST(SandboxDenormals, FlushOnlyWhileTheEngineRuns) {
  const unsigned before = fpControl();
  // The test needs a caller with both modes off, or it could not tell a restored state from a
  // leaked one.
  ASSERT_EQ(before & FTZ_DAZ, 0u);
  Probe instance(RATE);
  // The product is 1e-40, below the smallest normal float of about 1.18e-38. The two results start
  // at the opposite of what is expected, so a call that never wrote them would fail.
  const float tiny = 1e-20f;  // tiny × tiny is a denormal
  float flushed = 1.0f, kept = 0.0f;
  EXPECT_TRUE(instance.run([&](auto* m) { flushed = w2c_engine_multiply(m, tiny, tiny); }, true));
  EXPECT_EQ(fpControl(), before);
  EXPECT_TRUE(instance.run([&](auto* m) { kept = w2c_engine_multiply(m, tiny, tiny); }, false));
  EXPECT_EQ(flushed, 0.0f);
  EXPECT_GT(kept, 0.0f);

  std::vector<float> left(300), right(300);
  EXPECT_TRUE(instance.render(300, left.data(), right.data()));
  EXPECT_EQ(fpControl(), before);
}

TEST(SandboxDenormals, CallerStateIsRestoredAfterATrapInRender) {
  const unsigned before = fpControl();
  // Has to be created before the depth is raised, because the constructor calls into the engine as
  // well.
  Probe instance(RATE, /*flushDenormals=*/true);
  // With the thread's depth at the limit, render's first engine call traps.
  wasm_rt_call_stack_depth = WASM_RT_MAX_CALL_STACK_DEPTH;
  std::vector<float> left(64, 1.0f), right(64, 1.0f);
  const bool rendered = instance.render(64, left.data(), right.data());
  // Read before the reset on the next line. The guard restores the depth it found on entry, here
  // the limit and not zero. Left at the limit, the thread would trap on its next module call.
  const uint32_t depthAfter = wasm_rt_call_stack_depth;
  wasm_rt_call_stack_depth = 0;
  EXPECT_FALSE(rendered);
  EXPECT_STREQ(instance.faultReason(), "call depth exhausted");
  EXPECT_EQ(fpControl(), before);
  EXPECT_EQ(depthAfter, static_cast<uint32_t>(WASM_RT_MAX_CALL_STACK_DEPTH));
  EXPECT_EQ(peak(left), 0.0f);
  EXPECT_EQ(peak(right), 0.0f);
}
#endif

TEST(SandboxCreation, FailedAllocationGivesAFaultedInstance) {
#if defined(__SANITIZE_ADDRESS__) || KELO_HAS_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address sanitizer's allocator aborts instead of failing";
#endif
  // Allow this process only 1 MiB more address space than it has now: the
  // module's 5.75 MiB memory cannot be allocated.
  long pages = 0;
  // The first field of statm is the process's total address space in pages, the quantity RLIMIT_AS
  // limits.
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  ASSERT_NE(statm, nullptr);
  ASSERT_EQ(std::fscanf(statm, "%ld", &pages), 1);
  std::fclose(statm);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_AS, &saved), 0);
  const rlim_t now = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
  // Only the soft limit is lowered; the hard limit stays, so an unprivileged process may raise it
  // again.
  rlimit tight = saved;
  tight.rlim_cur = now + (1 << 20);
  ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
  auto* instance = new (std::nothrow) Probe(RATE);
  // Restored before any assertion, since reporting a failure needs memory too.
  setrlimit(RLIMIT_AS, &saved);

  ASSERT_NE(instance, nullptr);
  EXPECT_TRUE(instance->faulted());
  EXPECT_STREQ(instance->faultReason(), "allocation failed");
  std::vector<float> left(16, 1.0f), right(16, 1.0f);
  EXPECT_FALSE(instance->render(16, left.data(), right.data()));
  EXPECT_EQ(peak(left), 0.0f);
  delete instance;

  Probe fine(RATE);
  EXPECT_FALSE(fine.faulted());
}

TEST(SandboxThreads, TrapsOnOneThreadNeverDisturbRenderingOnAnother) {
  const kelo::fidelity::Scenario scenario = loadFidelityScenario();
  std::vector<float> reference;
  {
    // The reference is rendered before the second thread exists, with the same denormal setting as
    // the later renders, so that outputs can be compared bit for bit.
    EngineInstance instance(scenario.rate, /*flushDenormals=*/false);
    reference = renderScenario(instance, scenario);
  }
  ASSERT_FALSE(reference.empty());
  ASSERT_GT(peak(reference), 0.01f);

  constexpr int RENDERS = 3;
  std::atomic<bool> rendering{true};
  std::atomic<int> traps{0};
  std::atomic<int> uncontained{0};
  std::thread trapper([&] {
    // Runs as long as the renders last, and for at least 50 rounds even if they finish first.
    for (size_t round = 0; rendering.load() || round < 50; ++round) {
      Probe instance(RATE);
      bool contained = false;
      if (round % 2 == 0) {
        // A long call 490 levels deep that traps while the other thread is
        // inside its own engine calls.
        contained = !instance.run([](auto* m) { w2c_engine_faultAfterSpin(m, 490, 20000); });
      } else {
        // Odd rounds walk the table by round / 2: rounds 1, 3, 5 take entries 0, 1, 2. Indexing by
        // round itself would reach only the odd entries of a table of eight.
        const Fault& fault = faults()[(round / 2) % faults().size()];
        contained = !fault.trigger(instance);
      }
      if (!contained || !instance.faulted()) uncontained++;
      traps++;
    }
  });
  int identical = 0;
  for (int render = 0; render < RENDERS; ++render) {
    EngineInstance instance(scenario.rate, /*flushDenormals=*/false);
    const std::vector<float> output = renderScenario(instance, scenario);
    // EXPECT, not ASSERT: returning early here would destroy a thread that is still joinable,
    // which ends the process.
    EXPECT_FALSE(instance.faulted()) << instance.faultReason();
    if (output.size() == reference.size() &&
        std::memcmp(output.data(), reference.data(), output.size() * sizeof(float)) == 0) {
      identical++;
    }
  }
  // Must come before the join, as the other thread loops until it sees this.
  rendering = false;
  trapper.join();
  EXPECT_EQ(identical, RENDERS);
  EXPECT_EQ(uncontained.load(), 0);
  EXPECT_GE(traps.load(), 50);
}

}  // namespace
