// Budgets travel with each benchmark as a counter, so the table can print the figure
// and its budget side by side.
#pragma once

#include <benchmark/benchmark.h>

namespace fennel {

inline constexpr const char* kBudgetCounter = "budget_ms";

// Marks the benchmark's time per iteration as a budgeted figure of `milliseconds`.
inline void set_budget(benchmark::State& state, double milliseconds) {
  state.counters[kBudgetCounter] = benchmark::Counter(milliseconds);
}

}  // namespace fennel
