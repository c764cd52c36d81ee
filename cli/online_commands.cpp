// The commands of the fennel-online program, apart from the others so that `fennel` links
// neither the service nor the TLS client.
#include <iostream>

#include "command_line.h"

namespace fennel::cli {

int CommandLine::run_online() const {
  if (serve_command_->parsed()) return run_serve(serve_, std::cout, std::cerr);
  if (share_command_->parsed()) return run_share(share_, std::cout, std::cerr);
  return kExitUsage;
}

}  // namespace fennel::cli
