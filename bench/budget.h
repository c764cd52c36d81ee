// Budgets travel with each benchmark as a counter, so the table can print the figure
// and its budget side by side.
#pragma once

#include <benchmark/benchmark.h>

namespace fennel {

inline constexpr const char* kBudgetCounter = "budget_ms";
inline constexpr const char* kCountCounter = "count";
inline constexpr const char* kCountBudgetCounter = "count_budget";

// Marks the benchmark's time per iteration as a budgeted figure of `milliseconds`.
inline void set_budget(benchmark::State& state, double milliseconds) {
  state.counters[kBudgetCounter] = benchmark::Counter(milliseconds);
}

// Adds a counted figure under the timed one, named `what`, that must stay at or under
// `most`.
inline void set_count_budget(benchmark::State& state, const char* what, int count, int most) {
  state.counters[kCountCounter] = benchmark::Counter(count);
  state.counters[kCountBudgetCounter] = benchmark::Counter(most);
  state.SetLabel(what);
}

}  // namespace fennel
