/*
 * Times Fountain text handling on the generated reference script: parsing alone, writing alone,
 * and a parse followed by a write. The input is built once before each loop, so only the loop body
 * is timed, and only the round trip carries a budget.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "budget.h"
#include "fennel/fountain.h"
#include "generate.h"

namespace fennel {
namespace {

void fountain_read(benchmark::State& state) {
  std::string text = generate_fountain();
  for (auto _ : state) {
    FountainFile file = read_fountain_file(text);
    benchmark::DoNotOptimize(file);
  }
}

void fountain_write(benchmark::State& state) {
  Script script = generate_script();
  for (auto _ : state) {
    std::string text = write_fountain_file(script.elements, script.title, script.title_page, false);
    benchmark::DoNotOptimize(text);
  }
}

// The reader gives back an optional title, and an absent one is written as an empty string. The 5
// ms budget covers the parse and the write together.
void fountain_read_write(benchmark::State& state) {
  std::string text = generate_fountain();
  for (auto _ : state) {
    FountainFile file = read_fountain_file(text);
    std::string again =
        write_fountain_file(file.elements, file.title.value_or(""), file.title_page, false);
    benchmark::DoNotOptimize(again);
  }
  set_budget(state, 5.0);
}

BENCHMARK(fountain_read)->Name("Fountain read")->Unit(benchmark::kMillisecond);
BENCHMARK(fountain_write)->Name("Fountain write")->Unit(benchmark::kMillisecond);
BENCHMARK(fountain_read_write)
    ->Name("Fountain read + write, native")
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fennel
