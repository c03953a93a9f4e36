// One web view helper kept warm per plug-in binary in a process. Starting a helper costs about a
// second of processes starting (GTK, WebKit's web and network processes); an editor that closes
// parks its helper here instead of ending it, and the next editor to open takes it and only
// loads its page. A parked helper ends by itself after its time, when the process that started
// it ends (its socket closes with the process), or when the slot is full as another one closes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "webview_process.hpp"

namespace kelo {

// Parks `helper` (see WebViewProcess::park) and keeps it, when the slot is free and the helper
// parks within `waitMillis`; true then, and `helper` holds none. False leaves the helper with the
// caller, running or not, to stop.
bool parkHelper(WebViewProcess& helper, int seconds, int waitMillis);

// Moves the parked helper into `helper` (which holds none), when there is one that still runs,
// was parked by this process and on the display this process uses now. False otherwise.
// A spare (below) is taken the same way, also while it is still starting.
bool takeParkedHelper(WebViewProcess& helper);

// Starts a spare: a helper started parked (WebViewProcess::startParked) into the slot, which
// runs `page` once unseen ("warm"), so that the first editor of the process finds one whose
// processes have started and whose web process knows the page. At most once per process, across
// all plug-in binaries in it (the first call that gets that far decides), only with $DISPLAY set
// and the slot empty. True when one was started.
bool startSpareHelper(const std::string& helperPath, uint32_t width, uint32_t height, int seconds,
                      std::string_view page);

}  // namespace kelo
