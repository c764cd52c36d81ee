#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "budget.h"
#include "fennel/engine.h"
#include "fennel/pdf.h"
#include "generate.h"
#include "run_program.h"

namespace fennel {
namespace {

// What the export does with an engine that has laid the script out before (the editor's
// background layout has always run by then): lay out again, add the title page, write.
void pdf_native(benchmark::State& state) {
  const Script script = generate_script();
  Result<std::unique_ptr<Engine>> created = create_engine(font_folder_loader(FENNEL_FONT_DIR));
  if (!created) {
    state.SkipWithError(created.error().c_str());
    return;
  }
  Engine& engine = **created;
  const PdfOptions options{script.title, script.title_page, false, true};
  engine.layout(script.elements);
  std::size_t size = 0;
  for (auto _ : state) {
    std::string bytes = make_pdf(engine, script.elements, options);
    size = bytes.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(size);
  set_budget(state, 30.0);
}
BENCHMARK(pdf_native)->Name("PDF, native")->Unit(benchmark::kMillisecond);

// The export after the writer has typed at the end of the script: the engine laid the
// script out and made its PDF a moment before, and each run adds a letter to its last
// element.
void pdf_again_native(benchmark::State& state) {
  Script script = generate_script();
  Result<std::unique_ptr<Engine>> created = create_engine(font_folder_loader(FENNEL_FONT_DIR));
  if (!created) {
    state.SkipWithError(created.error().c_str());
    return;
  }
  Engine& engine = **created;
  PdfOptions options{script.title, script.title_page, false, true};
  options.remember = true;
  engine.layout(script.elements);
  benchmark::DoNotOptimize(make_pdf(engine, script.elements, options));
  std::size_t size = 0;
  for (auto _ : state) {
    script.elements.back().text += 'a';
    std::string bytes = make_pdf(engine, script.elements, options);
    size = bytes.size();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = static_cast<double>(size);
  set_budget(state, 10.0);
}
BENCHMARK(pdf_again_native)
    ->Name("PDF again after typing at the end, native")
    ->Unit(benchmark::kMillisecond);

#ifdef FENNEL_PROGRAM
// The whole command, as a person runs it: start, read the fonts, shape every word, write.
// The time is the child's: this process's own processor time stays near zero, so the
// library runs it until the wall clock's limit, and the table prints wall time.
void convert_process(benchmark::State& state, ScriptShape shape, double budget_ms) {
  const auto folder = std::filesystem::temp_directory_path() /
                      ("fennel-bench-" + std::to_string(static_cast<long>(getpid())));
  std::filesystem::create_directories(folder);
  const std::string input = (folder / "script.fountain").string();
  const std::string output = (folder / "script.pdf").string();
  std::ofstream(input, std::ios::binary) << generate_fountain(shape);
  for (auto _ : state) {
    if (!convert_in_a_process(input, output)) {
      state.SkipWithError("fennel convert failed");
      break;
    }
  }
  std::error_code error;
  const auto size = std::filesystem::file_size(output, error);
  if (!error) state.counters["bytes"] = static_cast<double>(size);
  std::filesystem::remove_all(folder);
  set_budget(state, budget_ms);
}
BENCHMARK_CAPTURE(convert_process, reference, ScriptShape{}, 100.0)
    ->Name("fennel convert script.fountain script.pdf")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(convert_process, english, ScriptShape{.english_only = true}, 100.0)
    ->Name("fennel convert, English only")
    ->Unit(benchmark::kMillisecond);

// The peer converter's time for Big Fish (128 pages of English) to PDF on this machine's
// class, whole process, as it was measured when this figure was set (our 112 ms then was
// 0.055 of it). The file itself is not ours to carry: an English script generated to the
// same 128 pages stands in for it.
constexpr double kPeerBigFishMs = 2036;
void big_fish_process(benchmark::State& state) {
  convert_process(state, ScriptShape{.scenes = 135, .english_only = true}, 0.03 * kPeerBigFishMs);
  state.counters["peer_ms"] = kPeerBigFishMs;
}
BENCHMARK(big_fish_process)
    ->Name("Big Fish-length script to PDF, whole process")
    ->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace fennel
