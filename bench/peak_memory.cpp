// Peak memory of `fennel convert` on a large valid script, beside its budget: a small
// multiple of the input's size. Usage: peak_memory [megabytes]
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "generate.h"

// `environ` is the benchmark's own environment, handed unchanged to each child so the converter
// runs with the same variables.
extern char** environ;

namespace {

// The budget is a ratio of peak resident bytes to input bytes: a 24 MB script passes while its
// peak stays under 192 MB.
constexpr double kBudgetMultiple = 8;

// The child's peak resident size in bytes, or -1 when it did not run to success.
long long peak_of(const std::string& input, const std::string& output) {
  // The list ends in nullptr as posix_spawn requires, and the const_casts are needed only because
  // the interface takes char* rather than const char*.
  char* argv[] = {const_cast<char*>(FENNEL_PROGRAM), const_cast<char*>("convert"),
                  const_cast<char*>(input.c_str()), const_cast<char*>(output.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, FENNEL_PROGRAM, nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  struct rusage usage {};
  // wait4 reaps this one child and fills `usage` for it alone, so the peak is the converter's and
  // not the benchmark's. A kill by signal or a nonzero exit both count as failure.
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return -1;
  }
  // ru_maxrss is reported in kilobytes on Linux, hence the factor of 1024.
  return static_cast<long long>(usage.ru_maxrss) * 1024;
}

}  // namespace

int main(int argc, char** argv) {
  // atof gives 0 for an unreadable argument, and the scaling below then asks for a single scene.
  const double megabytes = argc > 1 ? std::atof(argv[1]) : 24;
  fennel::ScriptShape shape;
  const std::size_t one = fennel::generate_fountain(shape).size();
  // Scenes scale linearly with the wanted size. If the default shape is 2 MB over 100 scenes and
  // 24 MB is asked for, scenes becomes 100 × 12 + 1 = 1201; the +1 makes up for the truncation.
  shape.scenes = static_cast<int>(shape.scenes * (megabytes * 1e6 / static_cast<double>(one)) + 1);
  const std::string text = fennel::generate_fountain(shape);

  // The process id keeps runs going at the same time out of each other's folders.
  const auto folder = std::filesystem::temp_directory_path() /
                      ("fennel-memory-" + std::to_string(static_cast<long>(getpid())));
  std::filesystem::create_directories(folder);
  const std::string input = (folder / "large.fountain").string();
  std::ofstream(input, std::ios::binary) << text;

  const double size_mb = static_cast<double>(text.size()) / 1e6;
  std::printf(
      "\nPeak memory of fennel convert on a %.1f MB script (budget: under %g times the input)\n",
      size_mb, kBudgetMultiple);
  int failed = 0;
  // Each format runs in its own process, so each peak belongs to that format alone.
  for (const char* extension : {"fountain", "fdx", "txt", "json", "pdf"}) {
    const std::string output = (folder / (std::string("out.") + extension)).string();
    const long long peak = peak_of(input, output);
    char label[64];
    std::snprintf(label, sizeof label, "large.fountain to .%s", extension);
    if (peak < 0) {
      std::printf("%-44s  failed\n", label);
      ++failed;
      continue;
    }
    const double multiple = static_cast<double>(peak) / static_cast<double>(text.size());
    const bool within = multiple < kBudgetMultiple;
    std::printf("%-44s %8.0f MB %6.1fx  %s\n", label, static_cast<double>(peak) / 1e6, multiple,
                within ? "ok" : "OVER BUDGET");
  }
  std::filesystem::remove_all(folder);
  // Going over budget is only printed; the exit status is 1 only when some conversion failed.
  return failed == 0 ? 0 : 1;
}
