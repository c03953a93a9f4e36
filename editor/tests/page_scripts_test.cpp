// The script lines the page is called with: the page parses these texts, so
// their form is the contract.
#include "page_scripts.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kelo {
namespace {

TEST(PageScripts, ParameterValuesWithSixDecimals) {
  struct Case {
    uint32_t index;
    float value;
    const char* shown;
  };
  // The edge rows pin the fixed form: 1e-7 rounds to zero at six decimals, and the largest float
  // needs 39 digits before the point, so a short fixed buffer would fail here. Infinities and NaN
  // must become "0.000000", because printed as "inf" or "nan" they would not be number literals in
  // the page's script.
  const Case cases[] = {
      {0, 0.0f, "0.000000"},
      {5, 0.5f, "0.500000"},
      {17, -0.25f, "-0.250000"},
      {230, 1.0f / 3.0f, "0.333333"},
      {4294967295u, 1e-7f, "0.000000"},
      {3, 2000000.0f, "2000000.000000"},
      {3, std::numeric_limits<float>::max(), "340282346638528859811704183484516925440.000000"},
      {3, std::numeric_limits<float>::infinity(), "0.000000"},
      {3, -std::numeric_limits<float>::infinity(), "0.000000"},
      {3, std::nanf(""), "0.000000"},
  };
  for (const Case& c : cases) {
    // The typeof guard in the expected text makes the call do nothing on a page that has not
    // defined the function.
    EXPECT_EQ(parameterChangedScript(c.index, c.value),
              "typeof(parameterChanged) === 'function' && parameterChanged(" +
                  std::to_string(c.index) + "," + c.shown + ")");
  }
}

TEST(PageScripts, ProgramAndState) {
  EXPECT_EQ(programLoadedScript(12), "typeof(programLoaded) === 'function' && programLoaded(12)");
  EXPECT_EQ(stateChangedScript("windowPadDone", "Mw=="),
            "typeof(stateChanged) === 'function' && stateChanged('windowPadDone','Mw==')");
}

TEST(PageScripts, ScriptSafeTexts) {
  struct Case {
    std::string text;
    bool safe;
  };
  // A text is judged as the inside of a single-quoted literal: a quote, backslash or control byte
  // is refused, while UTF-8 bytes above 0x7f pass.
  const Case cases[] = {
      {"", true},
      {"120 0.9", true},
      {"Zm9v+/==", true},
      {"d\xC3\xA9j\xC3\xA0", true},
      {"it's", false},
      {"a\\", false},
      {"a\nb", false},
      {"a\rb", false},
      {std::string(1, '\0'), false},
      {"\x7f", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isScriptSafe(c.text), c.safe) << c.text;
}

}  // namespace
}  // namespace kelo
