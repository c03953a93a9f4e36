// Host and engine forms of an engine parameter's value: a value-list parameter
// travels to and from the host as its list position, every other one as its
// engine value.
#pragma once

namespace kelo {

// The first list position whose value is within 1e-4 of engineValue (0 if none);
// other kinds: the value itself.
float hostForm(int engineIndex, float engineValue);

// The position rounded (halves away from zero) and clamped to the list, and that
// position's value; other kinds: the value itself, not clamped.
float engineForm(int engineIndex, float hostValue);

}  // namespace kelo
