// The benchmark program: every registered benchmark, printed as a table of figures with
// their budgets. Any --benchmark_format or --benchmark_out flag gets the library's own
// reporters instead.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "budget.h"
#include "generate.h"

namespace fennel {
namespace {

std::string format_ms(double ms) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, ms < 10 ? "%.3f ms" : "%.1f ms", ms);
  return buffer;
}

std::string format_budget(double ms) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "under %g ms", ms);
  return buffer;
}

// The size of what a figure wrote (its "bytes" counter), for the PDF figures.
std::string format_size(const benchmark::BenchmarkReporter::Run& run) {
  auto bytes = run.counters.find("bytes");
  if (bytes == run.counters.end()) return {};
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "  (PDF %.1f KB)", bytes->second.value / 1024);
  return buffer;
}

// A whole-process figure measured against the peer converter's time on a script of the
// same length (its "peer_ms" counter): the ratio, which the budget holds under 0.03.
std::string format_peer(const benchmark::BenchmarkReporter::Run& run, double ms) {
  auto peer = run.counters.find("peer_ms");
  if (peer == run.counters.end() || peer->second.value <= 0) return {};
  char buffer[80];
  std::snprintf(buffer, sizeof buffer, "  (%.3fx the peer converter's %.2f s)",
                ms / peer->second.value, peer->second.value / 1000);
  return buffer;
}

class TableReporter : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context& context) override {
    Script script = generate_script();
    std::size_t bytes = generate_fountain().size();
    std::printf("Reference script: %zu elements, about %d pages, %zu KB as Fountain\n",
                script.elements.size(), page_estimate(script.elements), bytes / 1024);
    std::printf("Machine: %d CPUs at %.0f MHz", context.cpu_info.num_cpus,
                context.cpu_info.cycles_per_second / 1e6);
    // Figures taken on a shared, busy machine run long; the load says how far to trust them.
    double load[1];
    if (getloadavg(load, 1) == 1) std::printf(", load average %.1f", load[0]);
    std::printf("\n\n");
    std::printf("%-44s %14s %14s  %s\n", "figure", "time", "budget", "");
    std::printf("%s\n", std::string(80, '-').c_str());
    return true;
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      // With repetitions only the mean and median are figures; spreads are not times.
      if (run.run_type == Run::RT_Iteration && run.repetitions > 1) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "mean" &&
          run.aggregate_name != "median") {
        continue;
      }
      std::string name = run.benchmark_name();
      if (run.error_occurred) {
        std::printf("%-44s  failed: %s\n", name.c_str(), run.error_message.c_str());
        ++failed_;
        continue;
      }
      double ms = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit) * 1e3;
      auto budget = run.counters.find(kBudgetCounter);
      if (budget == run.counters.end()) {
        std::printf("%-44s %14s%s\n", name.c_str(), format_ms(ms).c_str(),
                    format_size(run).c_str());
        continue;
      }
      double limit = budget->second.value;
      bool within = ms < limit;
      if (!within) ++over_;
      std::printf("%-44s %14s %14s  %s%s%s\n", name.c_str(), format_ms(ms).c_str(),
                  format_budget(limit).c_str(), within ? "ok" : "OVER BUDGET",
                  format_size(run).c_str(), format_peer(run, ms).c_str());
      report_count(run);
    }
    std::fflush(stdout);
  }

  // The counted figure a benchmark carries beside its time, on a line of its own.
  void report_count(const Run& run) {
    auto count = run.counters.find(kCountCounter);
    auto most = run.counters.find(kCountBudgetCounter);
    if (count == run.counters.end() || most == run.counters.end()) return;
    bool within = count->second.value <= most->second.value;
    if (!within) ++over_;
    char value[32];
    char budget[32];
    std::snprintf(value, sizeof value, "%.0f", count->second.value);
    std::snprintf(budget, sizeof budget, "at most %.0f", most->second.value);
    std::printf("%-44s %14s %14s  %s\n", ("  " + run.report_label).c_str(), value, budget,
                within ? "ok" : "OVER BUDGET");
  }

  void Finalize() override {
    std::printf("%s\n", std::string(80, '-').c_str());
    if (over_ == 0 && failed_ == 0) {
      std::printf("Every budgeted figure is within its budget.\n");
    } else {
      std::printf("%d figure(s) over budget, %d benchmark(s) failed.\n", over_, failed_);
    }
  }

 private:
  int over_ = 0;
  int failed_ = 0;
};

bool wants_library_reporter(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg.starts_with("--benchmark_format") || arg.starts_with("--benchmark_out")) return true;
  }
  return false;
}

}  // namespace
}  // namespace fennel

int main(int argc, char** argv) {
  bool library_reporter = fennel::wants_library_reporter(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (library_reporter) {
    benchmark::RunSpecifiedBenchmarks();
  } else {
    fennel::TableReporter table;
    benchmark::RunSpecifiedBenchmarks(&table);
  }
  benchmark::Shutdown();
  return 0;
}
