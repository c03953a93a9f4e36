// Writing a file so that it appears under its name only once all of it is
// written: a process that dies mid-write or a full disk never leaves part of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelo {

// Writes bytes under a hidden scratch name of its own beside `path` (no two
// writers share one), then renames it over `path` (replacing a file there). On
// any failure the scratch file is removed and false returned.
bool writeFileWhole(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace kelo
