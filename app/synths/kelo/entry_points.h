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

// Rhythm player, transport following and pattern rendering.
KELO_EXPORT("allOff") void allOff();
KELO_EXPORT("setPlayOnce") void setPlayOnce(int bars);
KELO_EXPORT("rhythmRunning") int rhythmRunning();
KELO_EXPORT("rhythmFollow") void rhythmFollow(int variation, float songBeats, int playing, int frames);
KELO_EXPORT("rhythmStopFollow") void rhythmStopFollow();
KELO_EXPORT("generatePattern") int generatePattern(int bars, int variation);
KELO_EXPORT("patternPtr") float* patternPtr();
KELO_EXPORT("steps") int steps();
KELO_EXPORT("stepBeats") float stepBeats();

}  // namespace kelo
