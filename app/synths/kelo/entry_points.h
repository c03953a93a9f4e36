// The engine module's entry points: the flat operation set through which the
// plug-in, the page and the tools drive one engine instance. In the WebAssembly
// build each is exported under the name given here; pointers become addresses
// in the module's memory.
#pragma once

#include "export.h"

namespace kelo {

KELO_EXPORT("init") void init(float rate, int unused);
KELO_EXPORT("paramsPtr") float* paramsPtr();
KELO_EXPORT("paramCount") int paramCount();
KELO_EXPORT("leftPtr") float* leftPtr();
KELO_EXPORT("rightPtr") float* rightPtr();
KELO_EXPORT("setTempo") void setTempo(float value);
KELO_EXPORT("setBend") void setBend(float value);
KELO_EXPORT("setModWheel") void setModWheel(float value);
KELO_EXPORT("setAftertouch") void setAftertouch(float value);
KELO_EXPORT("modPtr") float* modPtr();
KELO_EXPORT("noteOn") void noteOn(int note, float velocity);
KELO_EXPORT("noteOff") void noteOff(int note);
KELO_EXPORT("activeVoices") int activeVoices();
KELO_EXPORT("render") void render(int offset, int frames);
KELO_EXPORT("dataPtr") float* dataPtr(int id);
KELO_EXPORT("dataLength") int dataLength(int id);

}  // namespace kelo
