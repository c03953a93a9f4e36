// A second process for the storage tests: stores <count> keys "<prefix><i>"
// through the real store. Exits 0 when every store succeeded.
#include <cstdlib>
#include <string>

#include "base64.h"
#include "window_storage.hpp"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const kelo::WindowStorage storage(argv[1]);
  const std::string prefix = argv[2];
  const int count = std::atoi(argv[3]);
  bool ok = true;
  for (int i = 0; i < count; ++i) {
    const std::string key = prefix + std::to_string(i);
    ok = storage.store(key, kelo::encodeBase64("value of " + key)) && ok;
  }
  return ok ? 0 : 1;
}
