// The `fennel` command: converting, laying out and analysing scripts here; serving the page
// and sharing a script in the program beside this one, so that a conversion never loads the
// network, TLS and database libraries.
#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "build_folders.h"
#include "command_line.h"

int main(int argc, char** argv) {
  using namespace fennel::cli;
  // A command lives for a moment and its heap only grows: growing it in large steps spares
  // a system call and a fresh mapping for every few pages it needs.
  mallopt(M_TOP_PAD, 16 << 20);

  CommandLine command_line;
  if (const auto status = command_line.parse(argc, argv)) return *status;
  if (!command_line.wants_online()) return command_line.run_offline();

  // Replaced, not waited for: the service keeps this process's id, so whoever started it
  // stops it by that id, and its signals and exit status are the command's own.
  const auto online = program_beside(kOnlineProgram);
  if (online) {
    argv[0] = const_cast<char*>(online->c_str());
    ::execv(online->c_str(), argv);
  }
  std::cerr << "fennel: cannot start " << online.value_or(kOnlineProgram) << ": "
            << std::strerror(online ? errno : ENOENT) << '\n';
  return kExitFailure;
}
