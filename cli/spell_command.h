// `fennel spell INPUT`: the misspelt words of a script, each checked in its own language.
#pragma once

#include <ostream>
#include <string>

namespace fennel::cli {

struct SpellOptions {
  std::string input;
  bool json = false;
  std::string english = "en_US";  // or en_GB
  // Where the dictionaries are; empty: the folder the build puts beside the program's.
  std::string dictionaries;
};

int run_spell(const SpellOptions& options, std::ostream& out, std::ostream& err);

}  // namespace fennel::cli
