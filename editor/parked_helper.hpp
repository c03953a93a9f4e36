// One web view helper kept warm per plug-in binary in a process. Starting a helper costs about a
// second of processes starting (GTK, WebKit's web and network processes); an editor that closes
// parks its helper here instead of ending it, and the next editor to open takes it and only
// loads its page. A parked helper ends by itself after its time, when the process that started
// it ends (its socket closes with the process), or when the slot is full as another one closes.
#pragma once

#include "webview_process.hpp"

namespace kelo {

// Parks `helper` (see WebViewProcess::park) and keeps it, when the slot is free and the helper
// parks within `waitMillis`; true then, and `helper` holds none. False leaves the helper with the
// caller, running or not, to stop.
bool parkHelper(WebViewProcess& helper, int seconds, int waitMillis);

// Moves the parked helper into `helper` (which holds none), when there is one that still runs,
// was parked by this process and on the display this process uses now. False otherwise.
bool takeParkedHelper(WebViewProcess& helper);

}  // namespace kelo
