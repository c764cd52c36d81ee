// fennel-desktop: the window on the application, or one shell call without a window (--call).

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "fennel/shell.h"
#include "host.h"

namespace {

constexpr std::string_view kUsage =
    "usage: fennel-desktop                      open the application window\n"
    "       fennel-desktop [--save-to PATH] --call 'JSON'\n"
    "                                           answer one shell call without a window\n"
    "       fennel-desktop [--save-to PATH] --calls\n"
    "                                           answer one call per line of standard input\n"
    "       fennel-desktop --self-test [--screenshot FILE] [--timeout SECONDS]\n"
    "       fennel-desktop --version\n";

// Without a window there is nobody to ask: dialogs answer as cancelled, or with the location
// given by --save-to (which is how scripts and tests play the writer).
class HeadlessFacilities final : public fennel::ShellFacilities {
 public:
  std::filesystem::path save_to;
  fennel::SaveDialogAnswer ask_save_location(std::string_view) override {
    if (save_to.empty()) return {};
    return {false, save_to, {}};
  }
  std::string copy_text(std::string_view) override { return "no clipboard without a window"; }
  std::string open_external(std::string_view) override { return "no opener without a window"; }
};

std::filesystem::path data_folder_from_environment() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  std::string home_text = home != nullptr ? home : "";
  if (home_text.empty()) {
    if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr) {
      home_text = entry->pw_dir;
    }
  }
  return fennel::application_data_folder(xdg != nullptr ? xdg : "", home_text, FENNEL_APP_ID);
}

}  // namespace

int main(int argc, char** argv) {
  fennel::HostOptions options;
  options.data_folder = data_folder_from_environment();
  HeadlessFacilities headless;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--call" && has_value) {
      fennel::Shell shell(options.data_folder, headless, std::cerr);
      std::cout << shell.call(argv[i + 1]) << "\n";
      return 0;
    } else if (arg == "--calls") {
      // One host answering a run of calls, as the window's host does for a page.
      fennel::Shell shell(options.data_folder, headless, std::cerr);
      for (std::string line; std::getline(std::cin, line);) {
        std::cout << shell.call(line) << "\n" << std::flush;
      }
      return 0;
    } else if (arg == "--save-to" && has_value) {
      headless.save_to = argv[++i];
    } else if (arg == "--self-test") {
      options.self_test = true;
    } else if (arg == "--screenshot" && has_value) {
      options.screenshot = argv[++i];
    } else if (arg == "--timeout" && has_value) {
      options.self_test_timeout_seconds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--version") {
      std::cout << "fennel-desktop " << FENNEL_VERSION << "\n";
      return 0;
    } else {
      std::cerr << kUsage;
      return arg == "--help" ? 0 : 2;
    }
  }
  if (!options.self_test) return fennel::run_host(options);

  // The page lists autosaves at start, which creates the folder: keep that out of the user's.
  std::string scratch =
      (std::filesystem::temp_directory_path() / "fennel-self-test-XXXXXX").string();
  if (::mkdtemp(scratch.data()) == nullptr) {
    std::cerr << "fennel-desktop: cannot create a scratch folder for the self-test\n";
    return 1;
  }
  options.data_folder = scratch;
  const int status = fennel::run_host(options);
  std::error_code ignored;
  std::filesystem::remove_all(scratch, ignored);
  return status;
}
