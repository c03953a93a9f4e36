// Writes the LV2 bundle's presets.ttl: one preset per factory program, holding
// the 226 engine parameters in their host form and nothing else, so loading one
// in an LV2 host acts like loadProgram (host-side parameters and pad recordings
// stay as they are). The entries of manifest.ttl that point here are written by
// the framework's generator under the same names (preset001 … preset073).
// Usage: kelo-lv2-presets OUT.ttl
#include <cstdio>

#include "DistrhoPluginInfo.h"
#include "host_form.hpp"
#include "kelo_descriptors.h"
#include "kelo_factory_programs.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kelo-lv2-presets OUT.ttl\n");
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) {
    std::perror(argv[1]);
    return 1;
  }
  std::fprintf(out, "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n");
  std::fprintf(out, "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n");
  std::fprintf(out, "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n\n");
  for (int p = 0; p < kelo::FACTORY_PROGRAM_COUNT; ++p) {
    std::fprintf(out, "<%s#preset%03d>\n    a pset:Preset ;\n    lv2:appliesTo <%s> ;\n", DISTRHO_PLUGIN_URI, p + 1,
                 DISTRHO_PLUGIN_URI);
    std::fprintf(out, "    rdfs:label \"%s\" ;\n    lv2:port ", kelo::FACTORY_PROGRAM_NAMES[p]);
    for (int i = 0; i < kelo::PARAM_COUNT; ++i) {
      const float value = kelo::hostForm(i, kelo::FACTORY_PROGRAM_VALUES[p][i]);
      std::fprintf(out, "[\n        lv2:symbol \"%s\" ;\n        pset:value %.9g\n    ]%s", kelo::PARAM_DESCRIPTORS[i].key,
                   static_cast<double>(value), i + 1 < kelo::PARAM_COUNT ? " , " : " .\n\n");
    }
  }
  return std::fclose(out) == 0 ? 0 : 1;
}
