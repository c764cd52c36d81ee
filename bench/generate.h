// A deterministic feature-length script for benchmarks: about 2,500 elements and 120
// pages, English action with Tamil and Malayalam dialogue, some dual dialogue and a
// title page. The same seed always gives the same script.
#pragma once

#include <cstdint>
#include <string>

#include "fennel/model.h"

namespace fennel {

struct ScriptShape {
  int scenes = 114;
  std::uint64_t seed = 20260809;
  // Every Tamil and Malayalam line replaced by an English one: the same script for a
  // writer who uses no other script.
  bool english_only = false;
};

Script generate_script(const ScriptShape& shape = {});

// The reference script as a Fountain file (title page, no scene numbers).
std::string generate_fountain(const ScriptShape& shape = {});

}  // namespace fennel
