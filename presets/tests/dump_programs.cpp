// Prints the compiled factory program table: per program its name, then its
// 226 values as the hexadecimal bits of each float, one program per line pair.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "kelo_factory_programs.h"

int main() {
  std::printf("%d\n", kelo::FACTORY_PROGRAM_COUNT);
  for (int p = 0; p < kelo::FACTORY_PROGRAM_COUNT; ++p) {
    std::printf("%s\n", kelo::FACTORY_PROGRAM_NAMES[p]);
    const int count = sizeof kelo::FACTORY_PROGRAM_VALUES[p] / sizeof(float);
    for (int i = 0; i < count; ++i) {
      uint32_t bits;
      std::memcpy(&bits, &kelo::FACTORY_PROGRAM_VALUES[p][i], sizeof bits);
      std::printf(i ? " %08x" : "%08x", bits);
    }
    std::printf("\n");
  }
  return 0;
}
