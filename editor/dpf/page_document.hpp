// The editor page (build/page/kelo.html), carried inside the plug-in binary as
// constant data: the editor loads nothing from disk or network to show it.
#pragma once

#include <string_view>

namespace kelo {

std::string_view pageDocument();

}  // namespace kelo
