// Writes the generated reference script to standard output as Fountain.
// Usage: gen_script [scenes [seed]]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "generate.h"

int main(int argc, char** argv) {
  fennel::ScriptShape shape;
  if (argc > 1) shape.scenes = std::atoi(argv[1]);
  if (argc > 2) shape.seed = std::strtoull(argv[2], nullptr, 10);
  if (shape.scenes < 1) {
    std::fputs("usage: gen_script [scenes [seed]]\n", stderr);
    return 2;
  }
  std::string text = fennel::generate_fountain(shape);
  std::fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}
