// Marks an engine entry point. In the WebAssembly build the function becomes a
// module export under the given name; natively it is a plain function.
#pragma once

#if defined(__wasm__)
#define KELO_EXPORT(name) __attribute__((export_name(name)))
#else
#define KELO_EXPORT(name)
#endif
