// The groove library and the per-lane step decision.
#include <fstream>
#include <regex>

#include "engine_fixture.h"

namespace kelo::testing {
namespace {

using LanesTest = EngineTest;

// Collects the steps on which euclid() answers true in rising order, so a case can compare a whole
// bar as one vector.
std::vector<int> euclidSteps(int hits, int length, int rotate) {
  std::vector<int> played;
  for (int step = 0; step < length; ++step) {
    if (euclid(hits, length, rotate, step)) played.push_back(step);
  }
  return played;
}

// The length and the row strings have to agree because step loops index a row by step number.
// houseSteps below reads 16 characters of a House row without a bounds check, which holds since
// groove 6 is 16 steps long.
TEST(Grooves, EveryRowHasTheGroovesLengthAndOnlyGroove10IsTriple) {
  for (int g = 0; g < GROOVE_COUNT; ++g) {
    EXPECT_EQ(GROOVES[g].length, g == 10 ? 12 : 16) << "groove " << g;
    for (const char* row : GROOVES[g].rows) {
      EXPECT_EQ(std::string(row).size(), static_cast<size_t>(GROOVES[g].length)) << row;
    }
  }
}

// Ties the numbered comments in grooves.h to GROOVE_LABELS in params.mjs. Comparing whole vectors
// catches a missing, extra or swapped name. It needs node on the path, and KELO_ENGINE_DIR has to
// be a string literal, since it is pasted between literals.
TEST(Grooves, NamedInTheOrderOfTheGrooveList) {
  std::ifstream source(KELO_ENGINE_DIR "/grooves.h");
  std::string text((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
  // Matches a comment that starts with a number and a space, wherever it stands in the header.
  // Another comment of that form would count as a name too. Group 2 is the name; the number itself
  // is not compared, only the order.
  std::regex comment(R"(// (\d+) (.+)\n)");
  std::vector<std::string> names;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), comment);
       it != std::sregex_iterator(); ++it) {
    names.push_back((*it)[2]);
  }
  // The shell and then JavaScript read this text: the doubled backslash reaches node as \n, which
  // joins the labels one per line for fgets.
  FILE* pipe = popen(
      "node -e \"import('" KELO_ENGINE_DIR "/params.mjs').then(m => "
      "console.log(m.GROOVE_LABELS.join('\\n')))\"",
      "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> labels;
  char line[256];
  while (fgets(line, sizeof line, pipe)) {
    std::string label(line);
    // fgets keeps the newline. On a line holding nothing else, find_last_not_of gives npos, and
    // npos + 1 wraps to 0, so the label becomes empty as it should.
    label.erase(label.find_last_not_of('\n') + 1);
    labels.push_back(label);
  }
  pclose(pipe);
  // The fixed count keeps two empty lists from passing as equal, as when node prints nothing and
  // the pattern finds nothing.
  EXPECT_EQ(labels.size(), 43u);
  EXPECT_EQ(names, labels);
}

// Unrotated, hit k falls on k·length/hits rounded up: 5 in 16 gives 0, 3.2, 6.4, 9.6, 12.8, so
// steps 0, 4, 7, 10, 13. Rotating by 1 moves each hit one step earlier and wraps: 0, 3, 6 in 8
// become 7, 2, 5. More hits than steps fill the bar.
TEST(Euclid, LaysHitsOutEvenly) {
  struct Case {
    int hits, length, rotate;
    std::vector<int> steps;
  };
  const Case cases[] = {
      {3, 8, 0, {0, 3, 6}},
      {3, 8, 1, {2, 5, 7}},
      {5, 16, 0, {0, 4, 7, 10, 13}},
      {7, 16, 0, {0, 3, 5, 7, 10, 12, 14}},
      {5, 12, 0, {0, 3, 5, 8, 10}},
      {0, 16, 0, {}},
      {16, 16, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {9, 8, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(euclidSteps(c.hits, c.length, c.rotate), c.steps)
        << c.hits << " in " << c.length << " rotated " << c.rotate;
  }
}

// The steps lane `slot` plays in one bar (bar 0, take 0).
std::vector<int> playedSteps(int slot, int bar = 0) {
  // stepLength() follows the groove setting, so set P_groove before calling. A velocity of 0 means
  // the step is silent; the roll count is not looked at here.
  std::vector<int> played;
  for (int step = 0; step < stepLength(); ++step) {
    int ratchet;
    if (laneHit(slot, bar, step, 0, ratchet) > 0.0f) played.push_back(step);
  }
  return played;
}

// Bit n of the mask is step n, so 0b1000000000000101 plays 0, 2 and 15. The mask travels as a
// float, which holds 16-bit whole numbers exactly.
TEST_F(LanesTest, StepMasksIn16And12StepBars) {
  params[P_r1Mode] = LANE_STEPS;
  struct Case {
    float mask;
    float groove;
    std::vector<int> steps;
  };
  const Case cases[] = {
      {0, 6, {}},
      {1, 6, {0}},
      {0b1000000000000101, 6, {0, 2, 15}},
      {65535, 6, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {65535, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      {0b1111000000000000, 10, {}},  // bits 12-15 do not exist in a 12-step bar
  };
  for (const Case& c : cases) {
    params[P_r1Steps] = c.mask;
    params[P_groove] = c.groove;
    EXPECT_EQ(playedSteps(0), c.steps) << "mask " << c.mask << " groove " << c.groove;
  }
  params[P_r1Mode] = 7;  // any other nonzero mode plays the mask
  params[P_r1Steps] = 1;
  params[P_groove] = 6;
  EXPECT_EQ(playedSteps(0), std::vector<int>{0});
}

// At the defaults only pads 1 and 8 play on the first step. The margin is half a unit in the
// fourth decimal. The silent pads must still report a ratchet of 1.
TEST_F(LanesTest, DefaultSettingsGiveTheReferenceVelocities) {
  int ratchet;
  EXPECT_NEAR(laneHit(0, 0, 0, 0, ratchet), 0.9517f, 0.00005f);
  EXPECT_NEAR(laneHit(7, 0, 0, 0, ratchet), 0.9322f, 0.00005f);
  for (int slot = 1; slot < 7; ++slot) {
    EXPECT_EQ(laneHit(slot, 0, 0, 0, ratchet), 0.0f) << "pad " << slot + 1;
    EXPECT_EQ(ratchet, 1);
  }
}

TEST_F(LanesTest, AnOffLaneNeverPlays) {
  params[P_r3Mode] = LANE_OFF;
  params[P_r3Ratchet] = 1.0f;
  for (int step = 0; step < 16; ++step) {
    // Starts at 7 so that the check for 1 proves laneHit writes the value on a silent step too,
    // even with the lane's roll setting at its top.
    int ratchet = 7;
    EXPECT_EQ(laneHit(2, 3, step, 0, ratchet), 0.0f);
    EXPECT_EQ(ratchet, 1);
  }
}

// Written groove steps of pad `slot` in House with level ≥ `minLevel`.
std::vector<int> houseSteps(int slot, int minLevel) {
  // Levels are the digits 1 to 9 and other characters are rests. A minLevel of 10 asks for a
  // character past '9', so no step qualifies and the list is empty.
  std::vector<int> steps;
  const char* row = GROOVES[6].rows[slot];
  for (int step = 0; step < 16; ++step) {
    if (row[step] >= '0' + minLevel && row[step] <= '9') steps.push_back(step);
  }
  return steps;
}

// With variation and fills off, the written level alone decides, so each lane can be predicted
// exactly. A level has to lie strictly above the threshold: at density 0 the threshold is 9 and
// even a nine stays silent.
TEST_F(LanesTest, DensityDecidesWhichGrooveLevelsPlay) {
  params[P_complexity] = 0.0f;
  params[P_fill] = 0;
  struct Case {
    float density;
    int minLevel;  // 10: nothing plays
  };
  // threshold 9 − 9·density: 1 → every written step, 0.6 → levels above 3.6, 0.2 → above 7.2
  for (Case c : {Case{1.0f, 1}, Case{0.6f, 5}, Case{0.2f, 9}, Case{0.0f, 10}}) {
    params[P_density] = c.density;
    for (int slot = 0; slot < SLOTS; ++slot) {
      EXPECT_EQ(playedSteps(slot), houseSteps(slot, c.minLevel))
          << "density " << c.density << " pad " << slot + 1;
    }
  }
}

TEST_F(LanesTest, ANineAlwaysPlaysAboveTheThresholdWhateverTheVariation) {
  params[P_density] = 0.2f;
  params[P_complexity] = 1.0f;
  int ratchet;
  for (int bar = 0; bar < 8; ++bar) EXPECT_GT(laneHit(0, bar, 0, 0, ratchet), 0.0f);
}

// At density 0 without variation the groove itself is silent, so the hits found come from the
// fill. They belong in bars 3, 7 and 11, on steps 8 to 15, six over the eight pads together.
TEST_F(LanesTest, FillsAddDensityInTheSecondHalfOfEveryFourthBar) {
  params[P_density] = 0.0f;
  params[P_complexity] = 0.0f;
  params[P_fill] = 4;
  for (int bar = 0; bar < 12; ++bar) {
    int hits = 0;
    for (int slot = 0; slot < SLOTS; ++slot) {
      for (int step : playedSteps(slot, bar)) {
        EXPECT_GE(step, 8);
        ++hits;
      }
    }
    EXPECT_EQ(hits, bar % 4 == 3 ? 6 : 0) << "bar " << bar;
  }
}

// The four offsets are −0.2 + 0.45·g, where g runs 0, 1/3, 2/3, 1 over the bars of the phrase.
TEST_F(LanesTest, EvolveGrowsDensityAndVariationAcrossAPhrase) {
  // With phrase 4 and evolve 1 density′ is density −0.2, −0.05, +0.1, +0.25.
  params[P_evolve] = 1.0f;
  params[P_complexity] = 0.0f;
  params[P_fill] = 0;
  params[P_phrase] = 4;
  params[P_density] = 0.2f;  // threshold 9, 7.65, 6.3, 4.95 across the phrase
  const int minLevel[] = {10, 8, 7, 5};
  for (int bar = 0; bar < 8; ++bar) {
    // complexity′ grows too, so only the level-≥7 steps are free of drop draws
    std::vector<int> played = playedSteps(0, bar);
    // A lower bound, not the full list: these steps must play, and others may. In the last bar of
    // a phrase the threshold 4.95 would admit level 5, but the floor stays at 7 because weaker
    // steps can be dropped. For the first bar the list is empty, hence the separate check below.
    std::vector<int> nines = houseSteps(0, std::max(minLevel[bar % 4], 7));
    for (int step : nines) {
      EXPECT_NE(std::find(played.begin(), played.end(), step), played.end())
          << "bar " << bar << " step " << step;
    }
    if (bar % 4 == 0) EXPECT_TRUE(played.empty()) << "phrase start is sparser";
  }
  // "1 bar" phrases: growth 0, evolve only lowers density
  params[P_phrase] = 1;
  params[P_density] = 0.3f;  // 0.3 − 0.2 → threshold 8.1: only nines
  for (int bar = 0; bar < 4; ++bar) EXPECT_EQ(playedSteps(0, bar), houseSteps(0, 9));
}

// A full mask offers each step whatever the groove, and humanize 0 takes out the random spread, so
// chance and accent can be seen one at a time.
TEST_F(LanesTest, ChanceAccentAndHumanizeShapeTheHit) {
  params[P_r1Mode] = LANE_STEPS;
  params[P_r1Steps] = 65535;
  params[P_humanize] = 0.0f;
  int ratchet;
  params[P_r1Chance] = 0.0f;
  for (int step = 0; step < 16; ++step) EXPECT_EQ(laneHit(0, 0, step, 0, ratchet), 0.0f);
  params[P_r1Chance] = 1.0f;
  params[P_r1Accent] = 0.0f;
  for (int step = 0; step < 16; ++step) EXPECT_FLOAT_EQ(laneHit(0, 0, step, 0, ratchet), 0.85f);
  params[P_r1Accent] = 1.0f;
  // The accent pattern repeats every four steps: step 6 is 6 % 4 = 2, so 0.8.
  const float weights[] = {1.0f, 0.65f, 0.8f, 0.65f};
  for (int step = 0; step < 16; ++step) {
    EXPECT_FLOAT_EQ(laneHit(0, 0, step, 0, ratchet), weights[step % 4]) << "step " << step;
  }
  // humanize 1 spreads the velocity over ±0.125 around 0.85
  params[P_r1Accent] = 0.0f;
  params[P_humanize] = 1.0f;
  float lowest = 1, highest = 0;
  for (int bar = 0; bar < 64; ++bar) {
    for (int step = 0; step < 16; ++step) {
      float v = laneHit(0, bar, step, bar % 8, ratchet);
      lowest = std::min(lowest, v);
      highest = std::max(highest, v);
    }
  }
  // The first two limits are 0.85 ± 0.125. The next two want draws within 0.015 of either end, so
  // too narrow a spread fails as well.
  EXPECT_GE(lowest, 0.725f);
  EXPECT_LE(highest, 0.975f);
  EXPECT_LT(lowest, 0.74f);
  EXPECT_GT(highest, 0.96f);
}

// Share of the hits of `slot` that roll, over many seeds and takes, in the
// fill half of bar 3 or in bars 0-2 (fill every 4 bars).
float rollShare(int slot, bool inFill) {
  // Needs a lane that plays and P_fill at 4. Without hits the share would be 0/0, a NaN that fails
  // the comparison.
  int hits = 0, rolls = 0;
  for (int seed = 0; seed < 60; ++seed) {
    params[P_seed] = static_cast<float>(seed);
    for (int variation = 0; variation < 8; ++variation) {
      for (int bar = inFill ? 3 : 0; bar < (inFill ? 4 : 3); ++bar) {
        for (int step = inFill ? 8 : 0; step < 16; ++step) {
          int ratchet;
          if (laneHit(slot, bar, step, variation, ratchet) <= 0.0f) continue;
          ++hits;
          rolls += ratchet > 1 ? 1 : 0;
        }
      }
    }
  }
  params[P_seed] = 1;
  return static_cast<float>(rolls) / static_cast<float>(hits);
}

// The shares follow 0.5 · ratchet, plus 0.175 inside a fill: 0.5 + 0.175 = 0.675 at full setting,
// and 0.175 alone at zero.
TEST_F(LanesTest, RollProbabilitiesFollowRollsAndFills) {
  for (int slot = 0; slot < SLOTS; ++slot) {
    params[P_r1Mode + LANE_STRIDE * slot] = LANE_STEPS;
    params[P_r1Steps + LANE_STRIDE * slot] = 65535;
  }
  params[P_fill] = 4;
  params[P_r1Ratchet] = 1.0f;
  EXPECT_NEAR(rollShare(0, false), 0.5f, 0.03f);
  params[P_r2Ratchet] = 1.0f;
  EXPECT_NEAR(rollShare(1, true), 0.675f, 0.03f);
  params[P_r5Ratchet] = 0.0f;
  EXPECT_NEAR(rollShare(4, true), 0.175f, 0.03f);
  EXPECT_EQ(rollShare(4, false), 0.0f);
  // rolls are 2 or 3 hits
  int sizes[4] = {};
  // The roll size is the index, so the four entries cover sizes up to 3.
  for (int bar = 0; bar < 200; ++bar) {
    for (int step = 0; step < 16; ++step) {
      int ratchet;
      if (laneHit(0, bar, step, 0, ratchet) > 0.0f) sizes[ratchet]++;
    }
  }
  EXPECT_GT(sizes[2], sizes[3]);
  EXPECT_GT(sizes[3], 0);
}

TEST_F(LanesTest, SameInputsSameResultAndTakesDiffer) {
  params[P_complexity] = 0.8f;
  params[P_density] = 0.8f;
  auto take = [](int variation, int bar) {
    std::vector<float> out;
    for (int slot = 0; slot < SLOTS; ++slot) {
      for (int step = 0; step < 16; ++step) {
        int ratchet;
        // Packs both results into one float: velocity stays far below 10, so 0.95 rolled twice
        // gives 20.95, and a silent step gives 10.
        out.push_back(laneHit(slot, bar, step, variation, ratchet) + 10.0f * ratchet);
      }
    }
    return out;
  };
  EXPECT_EQ(take(3, 1), take(3, 1));
  EXPECT_EQ(take(3, 1), take(3, 5)) << "phrase 4: bar 5 repeats bar 1";
  EXPECT_NE(take(3, 1), take(4, 1));
  params[P_seed] = 2;
  EXPECT_NE(take(3, 1), (params[P_seed] = 1, take(3, 1)));
}

}  // namespace
}  // namespace kelo::testing
