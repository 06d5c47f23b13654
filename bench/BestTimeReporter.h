#pragma once
// The console output of a benchmark program, keeping the fastest time of
// every run (or its median over repetitions) for a summary table printed
// after the runs. Another output format keeps the library's own reporter,
// without the summary.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

class BestTimeReporter : public benchmark::ConsoleReporter {
 public:
  BestTimeReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred || r.iterations == 0) continue;
      // Repetitions shown only as aggregates leave their median.
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type != Run::RT_Iteration && !median) continue;
      const double ms = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit) * 1e3;
      // Keyed by the benchmark and its arguments alone, whatever the run adds
      // to its name (a fixed iteration count, manual time).
      auto [it, fresh] = best_.emplace(r.run_name.function_name + "/" + r.run_name.args, ms);
      if (!fresh) it->second = std::min(it->second, ms);
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Milliseconds of the run name/arg; -1 when it did not run.
  double Best(const char* name, int arg) const { return Find(std::string(name) + "/" + std::to_string(arg)); }
  // The same for a run without arguments.
  double Best(const char* name) const { return Find(std::string(name) + "/"); }

  // Runs the benchmarks the command line asks for; with the console format,
  // through such a reporter, and then summary(reporter).
  static void RunWithSummary(int& argc, char** argv, const std::function<void(const BestTimeReporter&)>& summary) {
    bool console = true;
    for (int i = 1; i < argc; ++i)
      if (std::strncmp(argv[i], "--benchmark_format=", 19) == 0 && std::strcmp(argv[i] + 19, "console") != 0)
        console = false;
    benchmark::Initialize(&argc, argv);
    if (console) {
      BestTimeReporter reporter;
      benchmark::RunSpecifiedBenchmarks(&reporter);
      summary(reporter);
    } else {
      benchmark::RunSpecifiedBenchmarks();
    }
    benchmark::Shutdown();
  }

 private:
  double Find(const std::string& key) const {
    auto it = best_.find(key);
    return it == best_.end() ? -1.0 : it->second;
  }

  std::map<std::string, double> best_;
};
