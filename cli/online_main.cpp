// fennel-online: `fennel serve` and `fennel share`, which `fennel` hands over to this program
// with its own arguments.
#include <iostream>

#include "command_line.h"

int main(int argc, char** argv) {
  using namespace fennel::cli;
  CommandLine command_line;
  if (const auto status = command_line.parse(argc, argv)) return *status;
  if (!command_line.wants_online()) {
    std::cerr << "fennel: " << kOnlineProgram
              << " runs only serve and share; run the other commands with fennel\n";
    return kExitUsage;
  }
  return command_line.run_online();
}
