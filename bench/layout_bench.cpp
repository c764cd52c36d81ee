#include <benchmark/benchmark.h>

#include <memory>

#include "budget.h"
#include "fennel/engine.h"
#include "fennel/json_shapes.h"
#include "generate.h"

namespace fennel {
namespace {

// The font files are read once; each cold run builds a fresh engine from their bytes, so
// only shaping and layout are timed.
FontLoader memory_loader() {
  auto files = std::make_shared<std::vector<std::pair<std::string, std::string>>>();
  const FontLoader disk = font_folder_loader(FENNEL_FONT_DIR);
  for (FontKey key : kFontKeys) {
    const std::string name(font_file_name(key));
    files->emplace_back(name, disk(name).value_or(""));
  }
  return [files](std::string_view name) -> std::optional<std::string> {
    for (const auto& [file, bytes] : *files) {
      if (file == name) return bytes;
    }
    return std::nullopt;
  };
}

void layout_cold(benchmark::State& state) {
  const Script script = generate_script();
  const FontLoader loader = memory_loader();
  for (auto _ : state) {
    state.PauseTiming();
    Result<std::unique_ptr<Engine>> created = create_engine(loader);
    if (!created) {
      state.SkipWithError(created.error().c_str());
      break;
    }
    state.ResumeTiming();
    LayoutResult result = created.value()->layout(script.elements);
    benchmark::DoNotOptimize(result);
    state.PauseTiming();
    created.value().reset();
    state.ResumeTiming();
  }
  set_budget(state, 40.0);
}

void layout_warm(benchmark::State& state) {
  const Script script = generate_script();
  Result<std::unique_ptr<Engine>> created = create_engine(memory_loader());
  if (!created) {
    state.SkipWithError(created.error().c_str());
    return;
  }
  Engine& engine = **created;
  engine.layout(script.elements);
  for (auto _ : state) {
    LayoutResult result = engine.layout(script.elements);
    benchmark::DoNotOptimize(result);
  }
  state.counters["pages"] = static_cast<double>(engine.layout(script.elements).pages.size());
  set_budget(state, 5.0);
}

// The element list as the page sends it with every layout request; reading it is part
// of each warm layout in the page.
void element_list_read(benchmark::State& state) {
  const std::string json = stored_elements_json(generate_script().elements);
  for (auto _ : state) {
    ElementList elements = read_element_list_json(json);
    benchmark::DoNotOptimize(elements);
  }
}

// The full result as `fennel layout --json` and the page's layout call write it.
void layout_json(benchmark::State& state) {
  Result<std::unique_ptr<Engine>> created = create_engine(memory_loader());
  if (!created) {
    state.SkipWithError(created.error().c_str());
    return;
  }
  const LayoutResult result = created.value()->layout(generate_script().elements);
  for (auto _ : state) {
    std::string json = layout_to_json(result);
    benchmark::DoNotOptimize(json);
  }
}

BENCHMARK(layout_cold)
    ->Name("layout, cold (every word shaped), native")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(layout_warm)->Name("layout, warm (words cached), native")->Unit(benchmark::kMillisecond);
BENCHMARK(element_list_read)->Name("element list JSON read, native")->Unit(benchmark::kMillisecond);
BENCHMARK(layout_json)->Name("layout result to JSON, native")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace fennel
