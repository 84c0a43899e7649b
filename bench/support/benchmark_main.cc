// Google Benchmark's main with one change to the console: the times-faster-
// than-real-time counter, a rate of audio seconds per CPU second, prints as
// the plain number it is ("4.68k") where the library would add "/s".
#include <string.h>
#include <unistd.h>

#include <vector>

#include "bench/support/real_time_factor.h"

namespace {

class TimesRealTimeReporter : public benchmark::ConsoleReporter {
 public:
  using ConsoleReporter::ConsoleReporter;

  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown = runs;
    for (Run& run : shown) {
      auto counter = run.counters.find(kiv_bench::kTimesRealTime);
      if (counter != run.counters.end()) counter->second.flags = benchmark::Counter::kDefaults;
    }
    ConsoleReporter::ReportRuns(shown);
  }
};

// Whether the command line asks for another format or for the library's
// own colour and table choices, which then keeps its default reporter.
bool WantsLibraryReporter(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (strncmp(argv[i], "--benchmark_format=", 19) == 0 &&
        strcmp(argv[i], "--benchmark_format=console") != 0)
      return true;
    if (strncmp(argv[i], "--benchmark_color", 17) == 0 ||
        strncmp(argv[i], "--benchmark_counters_tabular", 28) == 0)
      return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const bool library_reporter = WantsLibraryReporter(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (library_reporter) {
    benchmark::RunSpecifiedBenchmarks();
  } else {
    TimesRealTimeReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color
                                                         : benchmark::ConsoleReporter::OO_None);
    benchmark::RunSpecifiedBenchmarks(&reporter);
  }
  benchmark::Shutdown();
  return 0;
}
