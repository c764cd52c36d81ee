#pragma once

// The window layer: everything that knows GTK and WebKit. Replacing it is all a port to another
// platform needs; the shell calls and the asset table stay as they are.

#include <filesystem>
#include <string>

namespace fennel {

struct HostOptions {
  std::filesystem::path data_folder;
  bool self_test = false;
  std::string screenshot;  // self-test only: where to write a PNG of the window
  int self_test_timeout_seconds = 60;
};

// Runs the host until its window closes; returns the process exit code.
int run_host(const HostOptions& options);

}  // namespace fennel
