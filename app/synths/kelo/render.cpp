// The block render loop: modulation, the voices, then the master bus (drive
// and the DC blocker, glue and equaliser on the dry mix, the reverb on the
// send, volume and the limit), with the checks that bring a part back from a
// non-finite state.
#include "kelo.h"

namespace kelo {

namespace {

// An engine-wide parameter moved by the render call's modulation snapshot.
float blockValue(int index) { return modulated(params, blockMod, PARAM_INFO, index); }

// Effect settings from the parameters, once per render call. The drive, the
// equaliser's gains, the reverb level and the volume glide to new values.
void setEffects() {
  setDrive(drive, params[P_drMode], blockValue(P_drDrive));
  driveDc.set(drive.mix.target);
  setGlue(glue, blockValue(P_glue));
  setEqualizer(equalizer, blockValue(P_eqLow), blockValue(P_eqHigh));
  setReverb(reverb, blockValue(P_rvSize), blockValue(P_rvDamp));
  reverbLevelGlide.set(blockValue(P_rvLevel));
  volumeGlide.set(blockValue(P_volume));
}

// With the rhythm player stopped and no voice sounding, renderVoices writes
// nothing: the buses keep the zeros render starts them with.
bool voicesSilent() {
  if (player.running) return false;
  bool any = false;
  for (const Drum& voice : drums) any = any || voice.active;
  return !any;
}

// The reverb runs while its level is audible, for 8 seconds after the send bus
// last carried sound and, in a large room, for as long as its tail can still be
// heard after that; then it is not processed at all. `silent`: the send is
// known to be all zeros.
bool reverbGate(const float* send, int frames, bool silent) {
  // Any sample other than ±0, by its bits: a plain loop of ORs the compiler
  // vectorises in every build, where a compare that stops early would not.
  u32 magnitude = 0;
  if (!silent) {
    for (int i = 0; i < frames; ++i) magnitude |= __builtin_bit_cast(u32, send[i]) & 0x7fffffffu;
  }
  if (magnitude != 0) {
    reverbQuietFrames = 0;
  } else if (reverbQuietFrames < 1073741824) {
    reverbQuietFrames += frames;  // saturates instead of wrapping after hours of silence
  }
  bool sending = reverbQuietFrames < truncInt(8.0f * sampleRate);
  bool audible = reverbLevelGlide.value > 0.001f || reverbLevelGlide.target > 0.001f;
  return audible && (sending || reverb.tailAudible());
}

// Every sample is +0 (so any gain of 0 or more keeps it +0).
bool isExactSilence(const float* samples, int frames) {
  u32 bits = 0;
  for (int i = 0; i < frames; ++i) bits |= __builtin_bit_cast(u32, samples[i]);
  return bits == 0;
}

// The reverb's return for the block, added to the dry mix: the reverb adds
// it to the send, and the dry send is taken off again. A NaN or an infinity
// stays in the reverb's memories for good; its comb low-passes keep any they
// read, and both sides reach both outputs (as mid ± side), so a non-finite
// value in either side's memories shows in the left output. Then it starts
// again from silence and returns nothing for this block. Out of line, so the
// reverb's loop is compiled on its own, whatever render around it does.
[[gnu::noinline]] void addReverb(float* left, float* right, const float* send, int frames) {
  float wetL[BLOCK_SIZE];
  float wetR[BLOCK_SIZE];
  for (int i = 0; i < frames; ++i) wetL[i] = wetR[i] = send[i];
  reverb.processBlock(wetL, wetR, frames);
  if (!(reverb.finite() && allFinite(wetL, frames))) {
    reverb.reset();
    return;
  }
  if (!reverbLevelGlide.moving()) {
    const float reverbLevel = reverbLevelGlide.value;
    for (int i = 0; i < frames; ++i) {
      left[i] += (wetL[i] - send[i]) * reverbLevel * 1.4f;
      right[i] += (wetR[i] - send[i]) * reverbLevel * 1.4f;
    }
    return;
  }
  for (int i = 0; i < frames; ++i) {
    const float reverbLevel = reverbLevelGlide.next();
    left[i] += (wetL[i] - send[i]) * reverbLevel * 1.4f;
    right[i] += (wetR[i] - send[i]) * reverbLevel * 1.4f;
  }
}

// clear, checkVoices and dropStage run only once something went non-finite:
// out of line, so the render loop's own code stays as it is.

[[gnu::noinline]] void clear(float* samples, int frames) {
  for (int i = 0; i < frames; ++i) samples[i] = 0.0f;
}

// A voice's chunk peaked non-finite or so high that the buses may have
// overflowed. A voice whose output went non-finite would keep the NaN in its
// memories and sound it for good, or go on overflowing: it ends in silence.
// Buses that are not finite are dropped for this call.
[[gnu::noinline]] void checkVoices(float* left, float* right, float* send, int frames) {
  for (Drum& voice : drums) {
    if (voice.active && !(isFinite(voice.riskPeak) && voice.memoryFinite())) voice.silence();
  }
  if (allFinite(left, frames) && allFinite(right, frames) && allFinite(send, frames)) return;
  clear(left, frames);
  clear(right, frames);
  clear(send, frames);
}

template <class Stage>
[[gnu::noinline]] void dropStage(Stage& stage, float* left, float* right, int frames) {
  stage.reset();
  clear(left, frames);
  clear(right, frames);
}

// A master stage over the block. A NaN or an infinity in a stage's state stays
// there for good, so a stage whose state went non-finite starts again from
// silence and its output for this block is dropped. The state tells without a
// pass over the block: a non-finite output of the drive, the glue or the EQ
// always leaves one in the state, the tone filter, the follower or the
// biquads; only finite input beyond 1e38 can overflow an output alone, and
// the limit or the final check in render takes that.
template <class Stage>
void processStage(Stage& stage, float* left, float* right, int frames) {
  processBlock(stage, left, right, frames);
  if (!stage.finite()) dropStage(stage, left, right, frames);
}

// The output volume and the limit. The limit lets NaN through (a NaN volume or
// reverb level makes it): such a block goes out as silence.
void applyVolume(float* left, float* right, int frames) {
  u32 carry = 0;
  if (!volumeGlide.moving()) {
    const float volume = volumeGlide.value;
    for (int i = 0; i < frames; ++i) {
      left[i] = clampf(volume * left[i], -2.0f, 2.0f);
      right[i] = clampf(volume * right[i], -2.0f, 2.0f);
      carry |= finiteCarry(left[i]) | finiteCarry(right[i]);
    }
  } else {
    for (int i = 0; i < frames; ++i) {
      const float volume = volumeGlide.next();
      left[i] = clampf(volume * left[i], -2.0f, 2.0f);
      right[i] = clampf(volume * right[i], -2.0f, 2.0f);
      carry |= finiteCarry(left[i]) | finiteCarry(right[i]);
    }
  }
  if (carry >= 0x80000000u) {
    clear(left, frames);
    clear(right, frames);
  }
}

}  // namespace

void render(int offset, int frames) {
  float* left = outLeft + offset;
  float* right = outRight + offset;
  float* send = sendLeft + offset;
  for (int i = 0; i < frames; ++i) {
    left[i] = 0.0f;
    right[i] = 0.0f;
    send[i] = 0.0f;
  }

  updateBlockMod();
  updateLfos(frames);
  const bool silentVoices = voicesSilent();
  renderVoices(left, right, send, frames);
  if (busesAtRisk) {
    busesAtRisk = false;
    checkVoices(left, right, send, frames);
  }
  setEffects();
  bool reverbRuns = reverbGate(send, frames, silentVoices);

  // Nothing sounds and no effect rings: only the glue's follower and the
  // volume's glide move, and the cleared buffers already hold the output.
  if (!reverbRuns && !drive.active() && !equalizer.active && volumeGlide.value >= 0.0f &&
      volumeGlide.target >= 0.0f &&
      (silentVoices || (isExactSilence(left, frames) && isExactSilence(right, frames)))) {
    glue.processSilence(frames);
    if (!glue.finite()) glue.reset();
    volumeGlide.skip(frames);
    return;
  }

  // Master bus: drive (and the DC it makes taken off), glue and EQ on the dry
  // mix, each stage over the whole block in turn (the same as sample by sample:
  // no stage feeds an earlier one); then the reverb return joins, and the volume
  // and the limit.
  if (drive.active()) processStage(drive, left, right, frames);
  if (driveDc.active()) processStage(driveDc, left, right, frames);
  if (glue.mix >= 0.001f) processStage(glue, left, right, frames);
  if (equalizer.active) processStage(equalizer, left, right, frames);
  if (reverbRuns) addReverb(left, right, send, frames);
  applyVolume(left, right, frames);
}

}  // namespace kelo
