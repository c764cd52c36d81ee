// The command as a person starts it for a short script: the whole process, from spawn to
// exit, and the shared libraries it has mapped by the time it exits.
#include <benchmark/benchmark.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "budget.h"
#include "run_program.h"

extern char** environ;

namespace fennel {
namespace {

#ifdef FENNEL_PROGRAM
constexpr const char* kOneScene =
    "Title: One Scene\n\n"
    "INT. TEA STALL - NIGHT\n\n"
    "Rain drums on the tin roof. MEENA wipes the counter.\n\n"
    "MEENA\nLast bus left an hour ago.\n\n"
    "RAVI\n(shaking off the rain)\nThen I'll wait for the first one.\n\n"
    "CUT TO:\n";

// The shared objects a process has mapped, counted as it exits: it is stopped at its exit
// under ptrace, while its maps still stand. Libraries opened while it runs count as well
// as those it was linked with. -1 when the process cannot be followed.
int libraries_at_exit(char* const argv[]) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
    execve(argv[0], argv, environ);
    _exit(127);
  }
  int status = 0;
  // Stopped at the exec.
  if (waitpid(pid, &status, 0) != pid || !WIFSTOPPED(status)) return -1;
  ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT);
  ptrace(PTRACE_CONT, pid, nullptr, nullptr);
  int count = -1;
  while (waitpid(pid, &status, 0) == pid) {
    if (WIFEXITED(status) || WIFSIGNALED(status)) break;
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
      std::set<std::string> objects;
      std::string line;
      while (std::getline(maps, line)) {
        const auto path = line.find('/');
        if (path != std::string::npos && line.find(".so", path) != std::string::npos) {
          objects.insert(line.substr(path));
        }
      }
      count = static_cast<int>(objects.size());
      ptrace(PTRACE_CONT, pid, nullptr, nullptr);
      continue;
    }
    // Any other stop passes its signal on.
    ptrace(PTRACE_CONT, pid, nullptr, WIFSTOPPED(status) ? WSTOPSIG(status) : 0);
  }
  return count;
}

// A one-scene script to PDF: the command's start-up, the fonts read, a page shaped and
// written. The time is the child's wall time, as in the other whole-process figures.
void convert_one_scene(benchmark::State& state) {
  const auto folder = std::filesystem::temp_directory_path() /
                      ("fennel-start-" + std::to_string(static_cast<long>(getpid())));
  std::filesystem::create_directories(folder);
  const std::string input = (folder / "scene.fountain").string();
  const std::string output = (folder / "scene.pdf").string();
  std::ofstream(input, std::ios::binary) << kOneScene;
  char* argv[] = {const_cast<char*>(FENNEL_PROGRAM), const_cast<char*>("convert"),
                  const_cast<char*>(input.c_str()), const_cast<char*>(output.c_str()), nullptr};
  const int libraries = libraries_at_exit(argv);
  for (auto _ : state) {
    if (!convert_in_a_process(input, output)) {
      state.SkipWithError("fennel convert failed");
      break;
    }
  }
  std::filesystem::remove_all(folder);
  if (libraries < 0) {
    state.SkipWithError("could not count the command's shared libraries");
    return;
  }
  set_budget(state, 8.0);
  set_count_budget(state, "shared libraries mapped", libraries, 12);
}
BENCHMARK(convert_one_scene)
    ->Name("fennel convert, one scene to PDF")
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace fennel
