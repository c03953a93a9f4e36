// The functions the page calls into the plug-in, defined before the page's own script runs.
#pragma once

namespace kelo {

// Name of the script message handler the glue posts through.
inline constexpr const char* kMessageHandler = "kelo";
extern const char* const kGlueScript;

// Debugging only: the page's console, uncaught errors and rejected promises, posted to the
// handler below (WebKit's own console-to-stdout setting prints nothing from the web process).
inline constexpr const char* kConsoleHandler = "keloconsole";
extern const char* const kConsoleScript;

}  // namespace kelo
