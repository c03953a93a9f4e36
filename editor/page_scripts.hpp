// The lines of script the page is called with. The page may not define a
// function yet, so each call tests for it first.
#pragma once

#include <cstdint>
#include <string>

namespace kelo {

// The value with six decimals and "." whatever the process locale; a value that
// is not finite is written as 0.
std::string parameterChangedScript(uint32_t index, float value);
std::string programLoadedScript(uint32_t index);

// Key and value go between single quotes as they are: callers pass only texts
// that need no escaping (Base64, digits), or check them with isScriptSafe.
std::string stateChangedScript(const std::string& key, const std::string& value);

// True when the text can stand between single quotes in a script line: no quote,
// no backslash, no control character.
bool isScriptSafe(const std::string& text);

}  // namespace kelo
