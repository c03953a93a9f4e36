// The rhythm player: counts samples to the next step, asks every lane at each
// step boundary, queues the hits with swing, humanized timing and rolls, and
// renders the voices in chunks cut exactly where a hit is due. Also the
// rhythm keys 120 … 127 and play-once.
#include "kelo.h"

namespace kelo {

namespace {

void queueHit(int slot, float velocity, float at) {
  int index = player.pendingCount++;
  player.pendingSlot[index] = slot;
  player.pendingVelocity[index] = velocity;
  player.pendingAt[index] = at;
}

// A voice that starts later starts clean: silent voices lose their filter memories.
void clearSilentVoices() {
  for (Drum& voice : drums) {
    if (!voice.active) voice.clearMemory();
  }
}

// Plays every queued hit whose offset has been reached.
void playDueHits(float elapsed) {
  for (int k = 0; k < player.pendingCount; ++k) {
    if (player.pendingAt[k] >= 0.0f && player.pendingAt[k] <= elapsed) {
      hit(player.pendingSlot[k], player.pendingVelocity[k]);
      player.pendingAt[k] = -1.0f;
    }
  }
}

// The bar is over: the next step is the first of the next bar, and a play-once
// run that has played all its bars stops at the coming boundary.
void startNextBar() {
  player.step = 0;
  player.bar += 1;
  if (playOnceActive && player.bar >= playOnceBars) playOnceDone = true;
}

// Samples from now to the next queued hit or the step boundary. A hit whose
// offset fell inside the single frame just rendered is due now (0), so it
// starts at the first frame boundary at or after its offset instead of after
// the next chunk.
float untilNextEvent(float elapsed) {
  float next = player.untilStep;
  for (int k = 0; k < player.pendingCount; ++k) {
    if (player.pendingAt[k] >= 0.0f) next = minf(next, maxf(player.pendingAt[k] - elapsed, 0.0f));
  }
  return next;
}

}  // namespace

void restartRhythm() {
  player.bar = 0;
  player.step = 0;
  for (int n = 0; n < 2; ++n) lfoPhase[n] = lfoHeld[n] = lfoNext[n] = 0.0f;
  randomState = 2654435769u + seedValue() * 2654435761u;
  player.pendingCount = 0;
  player.untilStep = 0.0f;  // the first step is scheduled at the very next frame
  playOnceDone = false;
  clearSilentVoices();
}

void scheduleStep() {
  int length = stepLength();
  player.stepSamples = stepBeatsNow() * 60.0f * sampleRate / bpm;
  const float stepSamples = player.stepSamples;

  stepShare = static_cast<float>(player.step) / static_cast<float>((length > 2 ? length : 2) - 1);
  player.pendingCount = 0;

  const u32 seed = seedValue();
  for (int slot = 0; slot < SLOTS; ++slot) {
    updateMod(slot);
    int ratchet;
    float v = laneHit(slot, player.bar, player.step, player.variation, ratchet);
    if (v <= 0.0f || ratchet < 1 || player.pendingCount >= QUEUE_SIZE) continue;

    // Swing delays odd steps by up to a third of a step; swing and humanize
    // follow the pad's modulation.
    const float* mod = drums[slot].mod;
    float swing = modulated(params, mod, PARAM_INFO, P_swing);
    float swingSamples =
        player.step % 2 == 1 ? clampf(swing, 0.0f, 0.5f) * 0.66f * stepSamples : 0.0f;
    float humanize = clampf(modulated(params, mod, PARAM_INFO, P_humanize), 0.0f, 1.0f);

    // Humanized timing never moves a hit before its step's start.
    float draw = random01(seed, static_cast<u32>(player.bar), static_cast<u32>(player.step),
                          static_cast<u32>(slot) + 120u);
    float t0 = swingSamples + stepSamples * 0.12f * humanize * (draw - 0.5f);
    t0 = clampf(t0, 0.0f, 0.9f * stepSamples);
    int index = player.pendingCount;
    queueHit(slot, v, t0);

    // Roll repeats spread over the step; late ones are dropped with the queue.
    if (ratchet >= 2 && index <= QUEUE_SIZE - 2) {
      for (int r = 2; r <= ratchet && player.pendingCount < QUEUE_SIZE; ++r) {
        queueHit(slot, 0.75f * v,
                 t0 + static_cast<float>(r - 1) * stepSamples / static_cast<float>(ratchet));
      }
    }
  }

  player.step += 1;
  if (player.step >= length) startNextBar();
}

// The voices of one render block: in one piece while the player is stopped,
// otherwise in chunks that end where a hit is due or the next step begins.
void renderVoices(float* left, float* right, float* send, int frames) {
  if (frames < 1) return;
  if (!player.running) {
    renderDrums(left, right, send, frames);
    return;
  }
  int done = 0;
  while (done < frames) {
    if (player.untilStep <= 0.0f) {
      // Length was lowered below the step due now: that step lies past the
      // bar's new end, so the bar ends here and this boundary is step 0.
      if (player.step >= stepLength()) startNextBar();
      if (playOnceDone) {
        player.untilStep += player.stepSamples;
        playOnceDone = false;
        player.running = false;
        playOnceActive = false;
        player.pendingCount = 0;
        renderDrums(left + done, right + done, send + done, frames - done);
        return;
      }
      scheduleStep();
      player.untilStep += player.stepSamples;
      if (player.untilStep <= 0.0f) continue;
    }

    float elapsed = player.stepSamples - player.untilStep;
    int chunk = truncInt(untilNextEvent(elapsed));
    if (chunk > frames - done) chunk = frames - done;
    bool rendered = chunk > 0;
    if (rendered) {
      renderDrums(left + done, right + done, send + done, chunk);
      player.untilStep -= static_cast<float>(chunk);
      done += chunk;
      elapsed = player.stepSamples - player.untilStep;
    }
    playDueHits(elapsed);

    // Less than a frame to the next event: move time forward by one frame.
    if (!rendered && player.untilStep > 0.0f) {
      renderDrums(left + done, right + done, send + done, 1);
      player.untilStep -= 1.0f;
      done += 1;
    }
  }
}

void setPlayOnce(int bars) { playOnceBars = bars > 0 ? bars : 0; }
int rhythmRunning() { return player.running ? 1 : 0; }
void allOff() { player.running = false; }

// Key 120 + v plays take v. Hold: release stops. Latch: tapping the held key stops.
void rhythmKeyPress(int note) {
  if (params[P_playMode] > 0.5f && player.running && player.heldKey == note) {
    player.running = false;
    return;
  }
  if (!player.running) {
    restartRhythm();
    playOnceActive = playOnceBars > 0;
  }
  player.heldKey = note;
  player.running = true;
  player.variation = note - RHYTHM_KEY;
}

void rhythmKeyRelease(int note) {
  if (params[P_playMode] < 0.5f && player.heldKey == note) player.running = false;
}

}  // namespace kelo
