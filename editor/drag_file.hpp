// The pattern file the page hands over for a drag: a folder under the temporary
// folder, a name the page cannot turn into another path, and a file that never
// replaces an earlier one.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelo {

// $TMPDIR (when set and absolute) or /tmp, then "/Kelo Drag".
std::string dragFolder();

// The name when it is a plain file name (not empty, at most 200 bytes of valid
// UTF-8, no "/", "\", "..", control character or leading "."), else "Kelo Pattern.mid".
std::string safeDragFileName(std::string_view name);

// Creates the folder (mode 0700) if missing. True when it is a real folder of
// ours: not a symbolic link, owned by this user.
bool prepareDragFolder(const std::string& folder);

// Writes the bytes to a new file in the folder: the name, else "stem 2.ext",
// "stem 3.ext" … up to 1000. Never opens an existing file or follows a link.
// Returns the file's path, or nothing (a file whose write failed is removed).
std::optional<std::string> writeUniqueFile(const std::string& folder, const std::string& name,
                                           const std::vector<uint8_t>& bytes);

}  // namespace kelo
