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
};

Script generate_script(const ScriptShape& shape = {});

// The reference script as a Fountain file (title page, no scene numbers).
std::string generate_fountain(const ScriptShape& shape = {});

}  // namespace fennel
