// Writes the generated reference script to standard output as Fountain.
// Usage: gen_script [--english] [scenes [seed]]; --english replaces the Indic lines.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "generate.h"

int main(int argc, char** argv) {
  fennel::ScriptShape shape;
  int first = 1;
  if (argc > 1 && std::string_view(argv[1]) == "--english") {
    shape.english_only = true;
    ++first;
  }
  if (argc > first) shape.scenes = std::atoi(argv[first]);
  if (argc > first + 1) shape.seed = std::strtoull(argv[first + 1], nullptr, 10);
  if (shape.scenes < 1) {
    std::fputs("usage: gen_script [--english] [scenes [seed]]\n", stderr);
    return 2;
  }
  std::string text = fennel::generate_fountain(shape);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}
