// Compiled without any library headers and with start-up constructors as
// errors: proves core.h and effects.h stay usable in the freestanding engine.
#include "effects.h"

namespace {

kelo::Distortion drive;
kelo::Compressor glue;
kelo::Equalizer equalizer;
kelo::Reverb reverb;

}  // namespace

void freestandingCheck(float& l, float& r) {
  kelo::setDrive(drive, 2.0f, 0.5f);
  kelo::setGlue(glue, 0.3f);
  kelo::setEqualizer(equalizer, 3.0f, -3.0f);
  kelo::setReverb(reverb, 0.45f, 0.5f);
  drive.process(l, r);
  glue.process(l, r);
  equalizer.process(l, r);
  reverb.process(l, r);
}
