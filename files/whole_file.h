// Writing a file so that it appears under its name only once all of it is
// written: a process that dies mid-write or a full disk never leaves part of it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelo {

// Writes bytes under a hidden scratch name of its own beside `path` (no two
// writers share one), then renames it over `path` (replacing a file there). On
// any failure the scratch file is removed and false returned. A device or pipe
// at `path` (/dev/null, a FIFO) is written into instead: renaming over it would
// put a plain file in its place.
bool writeFileWhole(const std::string& path, const std::vector<uint8_t>& bytes);

// Writes all of `bytes` to `fd`, again after an interrupted or short write;
// false when the descriptor takes no more.
bool writeAll(int fd, const std::vector<uint8_t>& bytes);

// Whether `path` names something that exists and is neither a plain file nor a
// folder: a device, a pipe or a socket, which is written into, never replaced.
bool isSpecialFile(const std::string& path);

}  // namespace kelo
