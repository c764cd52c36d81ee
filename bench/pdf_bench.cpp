#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "budget.h"
#include "fennel/engine.h"
#include "fennel/pdf.h"
#include "generate.h"

extern char** environ;

namespace fennel {
namespace {

// What the export does with an engine that has laid the script out before (the editor's
// background layout has always run by then): lay out again, add the title page, write.
void pdf_native(benchmark::State& state) {
  const Script script = generate_script();
  EngineOrError created = create_engine(font_folder_loader(FENNEL_FONT_DIR));
  if (!created.engine) {
    state.SkipWithError(created.error.c_str());
    return;
  }
  const PdfOptions options{script.title, script.title_page, false, true};
  created.engine->layout(script.elements);
  std::size_t size = 0;
  for (auto _ : state) {
    std::string bytes = make_pdf(*created.engine, script.elements, options);
    size = bytes.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(size);
  set_budget(state, 30.0);
}
BENCHMARK(pdf_native)->Name("PDF, native")->Unit(benchmark::kMillisecond);

#ifdef FENNEL_PROGRAM
// The whole command, as a person runs it: start, read the fonts, shape every word, write.
// The time is the child's: this process's own processor time stays near zero, so the
// library runs it until the wall clock's limit, and the table prints wall time.
void convert_process(benchmark::State& state, bool english_only) {
  const auto folder = std::filesystem::temp_directory_path() /
                      ("fennel-bench-" + std::to_string(static_cast<long>(getpid())));
  std::filesystem::create_directories(folder);
  const std::string input = (folder / "script.fountain").string();
  const std::string output = (folder / "script.pdf").string();
  std::ofstream(input, std::ios::binary) << generate_fountain({.english_only = english_only});
  char* argv[] = {const_cast<char*>(FENNEL_PROGRAM), const_cast<char*>("convert"),
                  const_cast<char*>(input.c_str()), const_cast<char*>(output.c_str()), nullptr};
  for (auto _ : state) {
    pid_t pid = 0;
    int status = 0;
    if (posix_spawn(&pid, FENNEL_PROGRAM, nullptr, nullptr, argv, environ) != 0 ||
        waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("fennel convert failed");
      break;
    }
  }
  std::error_code error;
  const auto size = std::filesystem::file_size(output, error);
  if (!error) state.counters["bytes"] = static_cast<double>(size);
  std::filesystem::remove_all(folder);
  set_budget(state, 100.0);
}
BENCHMARK_CAPTURE(convert_process, reference, false)
    ->Name("fennel convert script.fountain script.pdf")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(convert_process, english, true)
    ->Name("fennel convert, English only")
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace fennel
