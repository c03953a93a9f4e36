// Adapts wasm2c's C translation of an engine module to the sandbox it runs in.
//   node adapt_generated.mjs GENERATED.c ADAPTED.c PAGES
//
// wasm2c writes code for any module and any runtime: the memory may grow or
// move, faults may be caught by guard pages, and every conversion and min/max
// must follow WebAssembly to the bit on every compiler. The engine's module is
// narrower, and knowing that makes its code much faster while every result
// stays the same:
//
// - Its one memory is fixed at PAGES pages (no memory.grow; checked here), so a
//   bounds check is one comparison against a constant, and each function keeps
//   the memory's base in a local: a store into the memory can no longer make
//   the compiler reload the base and the size for the next access.
// - A function that calls no other cannot recurse: it skips the call-depth
//   count, which every other function keeps.
// - Faults are found by those explicit checks, not by guard pages, so the empty
//   barrier after each load (it keeps a load alive for a guard page to catch)
//   goes: it forced every loaded float through a general register.
// - Float-to-int conversions that saturate (the engine's casts) take one range
//   check on the fast path instead of three, four at a time one check of x86's
//   own conversion; min and max one comparison when the operands differ, and a
//   bitwise AND or OR of two equal ones (zeros of either sign included). The
//   rare cases (NaN, out of range) still go through wasm2c's and SIMDe's own
//   exact code.
//
// The text replaced is wasm2c 1.0.39's: each piece must be found exactly as
// expected, or the script fails (a different wasm2c needs a new look here).
import { readFileSync, writeFileSync } from "node:fs";

const [input, output, pagesText] = process.argv.slice(2);
const pages = Number(pagesText);
if (!input || !output || !Number.isInteger(pages) || pages <= 0) {
  console.error("usage: node adapt_generated.mjs GENERATED.c ADAPTED.c PAGES");
  process.exit(2);
}

let code = readFileSync(input, "utf8");

function fail(why) {
  console.error(`adapt_generated: ${input}: ${why}`);
  process.exit(1);
}

function count(text) {
  return code.split(text).length - 1;
}

// Replaces `from` (which must occur exactly once) by `to`.
function replaceOnce(from, to, what) {
  const found = count(from);
  if (found !== 1) fail(`${what}: expected once, found ${found} times:\n${from}`);
  code = code.replace(from, () => to);
}

// The module's memory: one, exported (not imported), fixed at `pages` pages of 64 KiB.
if (count("#define IS_SINGLE_UNSHARED_MEMORY 1\n") !== 1) fail("the module must have exactly one unshared memory");
const allocations = [...code.matchAll(/wasm_rt_allocate_memory\(&instance->(\w+), (\d+), (\d+), (\d+), (\d+)\);/g)];
if (allocations.length !== 1) fail(`expected one memory allocation, found ${allocations.length}`);
const [, memoryName, initial, maximum, is64, pageSize] = allocations[0];
if (memoryName !== "w2c_memory") fail(`the memory is named ${memoryName}, not w2c_memory`);
if (Number(initial) !== pages || Number(maximum) !== pages || is64 !== "0" || pageSize !== "65536") {
  fail(`the memory must be fixed at ${pages} pages of 64 KiB (found ${initial}..${maximum}, is64 ${is64}, page ${pageSize})`);
}
if (/wasm_rt_grow_memory|memory_grow|MEMORY_GROW/.test(code)) fail("the module grows its memory");
if (/wasm_rt_memory_t\* w2c_\w+_memory\(/.test(code) === false) fail("the memory is not exported");
const memoryBytes = pages * 65536;

// Call depth, and the memory descriptor each function works on.
replaceOnce(
  `#if WASM_RT_STACK_DEPTH_COUNT
#define FUNC_PROLOGUE                                            \\
  if (++wasm_rt_call_stack_depth > WASM_RT_MAX_CALL_STACK_DEPTH) \\
    TRAP(EXHAUSTION);

#define FUNC_EPILOGUE --wasm_rt_call_stack_depth
#else
#define FUNC_PROLOGUE

#define FUNC_EPILOGUE
#endif
`,
  `/* Kelo's sandbox: every function counts towards the thread's call depth (the
   limit cannot be configured away), and works on its own copy of the memory
   descriptor. The memory never grows or moves, so the copy stays true; being
   local, the compiler keeps its base in a register instead of reloading it
   after every store into the memory. */
#define KELO_MEMORY_BYTES ${memoryBytes}ull
#define FUNC_PROLOGUE                                            \\
  if (++wasm_rt_call_stack_depth > WASM_RT_MAX_CALL_STACK_DEPTH) \\
    TRAP(EXHAUSTION);                                            \\
  wasm_rt_memory_t kelo_memory = instance->w2c_memory

#define FUNC_EPILOGUE --wasm_rt_call_stack_depth

/* A function that calls no other cannot take part in a recursion: it adds at
   most one frame past the deepest counted call, so it skips the count (a
   thread-local read, write and comparison on every call). */
#define KELO_LEAF_PROLOGUE wasm_rt_memory_t kelo_memory = instance->w2c_memory
#define KELO_LEAF_EPILOGUE
`,
  "call depth prologue");

// Leaf functions: bodies without a call to a module function, direct or
// indirect, take the prologue without the depth count.
{
  const definition = /^(?:static )?(?:void|u32|u64|f32|f64|v128) w2c_engine_\w+\(w2c_engine\* instance[^\n]*\) \{\n[\s\S]*?^\}$/gm;
  let leaves = 0;
  let callers = 0;
  code = code.replace(definition, (body) => {
    if (!body.includes("FUNC_PROLOGUE;")) return body;
    const prologues = body.split("FUNC_PROLOGUE;").length - 1;
    const epilogues = body.split("FUNC_EPILOGUE;").length - 1;
    if (prologues !== 1 || epilogues !== 1) fail(`a function with ${prologues} prologues and ${epilogues} epilogues`);
    const inner = body.slice(body.indexOf("{") + 1);
    if (/\bw2c_engine_\w+\(|CALL_INDIRECT/.test(inner)) {
      callers += 1;
      return body;
    }
    leaves += 1;
    return body.replace("FUNC_PROLOGUE;", "KELO_LEAF_PROLOGUE;").replace("FUNC_EPILOGUE;", "KELO_LEAF_EPILOGUE;");
  });
  if (leaves === 0 || callers === 0) fail(`expected leaf and calling functions, found ${leaves} and ${callers}`);
  if (count("FUNC_PROLOGUE;") !== callers) fail("a function prologue outside the functions found");
}

// Bounds checks against the fixed size: one comparison of the address (a
// 32-bit value plus the access's offset) with a constant.
replaceOnce(
  `#define MEMCHECK_DEFAULT32(mem, a, t)                \\
  WASM_RT_CHECK_BASE(mem);                           \\
  if (UNLIKELY(a + (uint64_t)sizeof(t) > mem->size)) \\
    TRAP(OOB);
`,
  `#define MEMCHECK_DEFAULT32(mem, a, t)                        \\
  if (UNLIKELY(a > KELO_MEMORY_BYTES - (uint64_t)sizeof(t))) \\
    TRAP(OOB);
`,
  "bounds check");

// No barriers after loads.
const barriers = /^(#define (?:FORCE_READ_INT|FORCE_READ_FLOAT|SIMD_FORCE_READ)\(var\)) __asm__\(.*\);$/gm;
const barrierCount = [...code.matchAll(barriers)].length;
if (barrierCount < 2) fail(`expected the load barriers FORCE_READ_INT and FORCE_READ_FLOAT, found ${barrierCount}`);
code = code.replace(barriers, "$1");

// Fast paths for saturating conversions and min/max, ahead of the first use.
replaceOnce(
  "#define DEFINE_REINTERPRET(name, t1, t2)",
  `/* Kelo's sandbox: a saturating conversion of a value inside the int range is
   the plain conversion; only the rest (NaN, out of range) needs the checks. */
static inline u32 kelo_i32_trunc_sat_s_f32(f32 x) {
  if (LIKELY(fabsf(x) < 2147483648.f)) return (u32)(s32)x;
  return I32_TRUNC_SAT_S_F32(x);
}
static inline u32 kelo_i32_trunc_sat_s_f64(f64 x) {
  if (LIKELY(fabs(x) < 2147483648.)) return (u32)(s32)x;
  return I32_TRUNC_SAT_S_F64(x);
}
#undef I32_TRUNC_SAT_S_F32
#undef I32_TRUNC_SAT_S_F64
#define I32_TRUNC_SAT_S_F32(x) kelo_i32_trunc_sat_s_f32(x)
#define I32_TRUNC_SAT_S_F64(x) kelo_i32_trunc_sat_s_f64(x)

/* Min and max of two different, ordered values is the plain comparison. Of
   two equal values, min is the one whose bits are the OR of both and max the
   AND: the same bits when the values are not zeros, and for zeros −0 from min
   and +0 from max unless both have the other sign. Only NaN takes WebAssembly's
   rules. (The engine takes min(x, 0) of a value that is 0 on most samples.) */
#define KELO_DEFINE_BITWISE(name, t, bits_t, op) \
  static inline t name(t x, t y) {                \
    bits_t a, b;                                  \
    memcpy(&a, &x, sizeof a);                     \
    memcpy(&b, &y, sizeof b);                     \
    a = a op b;                                   \
    memcpy(&x, &a, sizeof x);                     \
    return x;                                     \
  }
KELO_DEFINE_BITWISE(kelo_f32_bits_or, f32, u32, |)
KELO_DEFINE_BITWISE(kelo_f32_bits_and, f32, u32, &)
KELO_DEFINE_BITWISE(kelo_f64_bits_or, f64, u64, |)
KELO_DEFINE_BITWISE(kelo_f64_bits_and, f64, u64, &)
#define KELO_EQUAL_MIN(x, y) _Generic((x), f32: kelo_f32_bits_or, f64: kelo_f64_bits_or)(x, y)
#define KELO_EQUAL_MAX(x, y) _Generic((x), f32: kelo_f32_bits_and, f64: kelo_f64_bits_and)(x, y)
#define KELO_FMIN(x, y) \
  ((x) < (y) ? (x) : (y) < (x) ? (y) : (x) == (y) ? KELO_EQUAL_MIN(x, y) : WASM2C_FMIN(x, y))
#define KELO_FMAX(x, y) \
  ((x) > (y) ? (x) : (y) > (x) ? (y) : (x) == (y) ? KELO_EQUAL_MAX(x, y) : WASM2C_FMAX(x, y))

#define DEFINE_REINTERPRET(name, t1, t2)`,
  "conversions");
replaceOnce("#define FMIN(x, y)  ", "#define WASM2C_FMIN(x, y)", "min");
replaceOnce("#define FMAX(x, y)  ", "#define WASM2C_FMAX(x, y)", "max");
code = code.replace(/\bFMIN\(/g, "KELO_FMIN(").replace(/\bFMAX\(/g, "KELO_FMAX(");

// Four saturating conversions at once: x86's conversion gives the same
// results unless a lane holds NaN or lies outside the int range, where it gives
// INT32_MIN; only then (or for a true INT32_MIN) SIMDe's exact version runs.
replaceOnce(
  `#ifndef WASM_RT_SIMD_TYPE_DEFINED
#define WASM_RT_SIMD_TYPE_DEFINED
typedef simde_v128_t v128;
#endif
`,
  `#ifndef WASM_RT_SIMD_TYPE_DEFINED
#define WASM_RT_SIMD_TYPE_DEFINED
typedef simde_v128_t v128;
#endif

/* Kelo's sandbox: see adapt_generated.mjs. */
static inline v128 kelo_i32x4_trunc_sat_f32x4(v128 x) {
#if defined(SIMDE_X86_SSE2_NATIVE)
  __m128i whole = _mm_cvttps_epi32(simde_v128_to_m128(x));
  __m128i outside = _mm_cmpeq_epi32(whole, _mm_set1_epi32(INT32_MIN));
  if (LIKELY(_mm_movemask_epi8(outside) == 0)) return simde_v128_from_m128i(whole);
#endif
  return simde_wasm_i32x4_trunc_sat_f32x4(x);
}
`,
  "vector conversions");
{
  const calls = count("= simde_wasm_i32x4_trunc_sat_f32x4(");
  if (calls === 0) fail("no vector saturating conversions found");
  code = code.replaceAll("= simde_wasm_i32x4_trunc_sat_f32x4(", "= kelo_i32x4_trunc_sat_f32x4(");
}

// Every memory access in a function body goes through the function's copy.
code = code.replace(/\b(\w+)\(&instance->w2c_memory, (&instance->w2c_memory, )?/g, (match, callee, second) => {
  if (callee === "wasm_rt_allocate_memory") return match;
  return `${callee}(&kelo_memory, ${second ? "&kelo_memory, " : ""}`;
});
const left = [...code.matchAll(/.*instance->w2c_memory.*/g)]
  .map((line) => line[0].trim())
  .filter((line) => !/^(wasm_rt_allocate_memory|wasm_rt_free_memory)\(&instance->w2c_memory[,)]/.test(line))
  .filter((line) => !/^LOAD_DATA\(instance->w2c_memory, /.test(line))
  .filter((line) => line !== "return &instance->w2c_memory;")
  .filter((line) => !/^#define (FUNC|KELO_LEAF)_PROLOGUE /.test(line))
  .filter((line) => line !== "wasm_rt_memory_t kelo_memory = instance->w2c_memory")
  .filter((line) => !/^wasm_rt_segue_write_base\(instance->w2c_memory\.data\);$/.test(line));
if (left.length > 0) fail(`memory used outside the function's copy:\n${left.slice(0, 5).join("\n")}`);

writeFileSync(output, code);
