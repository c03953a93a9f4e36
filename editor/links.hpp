// Links from the page: only addresses on the maker's site, opened in the user's
// browser by the desktop's own opener.
#pragma once

#include <string>
#include <string_view>

namespace kelo {

// True when the address begins with the site's root address (which must end in
// "/", so "https://site.com.example/" never passes for "https://site.com/") and
// holds no blank or control character.
bool isSiteAddress(std::string_view address, std::string_view site);

// Starts xdg-open with the address as its one argument (no shell), its input and
// output on /dev/null; a thread of its own collects it when it ends. False when
// it could not be started.
bool openInBrowser(const std::string& address);

}  // namespace kelo
