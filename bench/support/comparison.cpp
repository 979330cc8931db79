/*
 * Runs the registered comparisons under Google Benchmark and prints a summary of its own.
 * Registration wraps each body in a function that the library calls later, from main; the body
 * then times its sides through Comparison::Time. A failed requirement throws, and Run turns the
 * exception into the outcome's failure text, so the benchmarks after it still run. Once all are
 * done, PrintSummary reads the collected outcomes and decides the exit status.
 */
#include "support/comparison.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "support/scratch_home.h"

namespace morvath {
namespace {

struct Outcome {
  std::string name;
  double goal;
  Comparison run;
  std::string failure;
};

std::vector<Outcome>& Outcomes() {
  static std::vector<Outcome> outcomes;
  return outcomes;
}

void Run(Outcome& outcome, const std::function<void(Comparison&)>& body) {
  try {
    body(outcome.run);
    // Both times start at infinity, so their sum is finite only once each side has been timed.
    Require(std::isfinite(outcome.run.OurSeconds() + outcome.run.YardstickSeconds()),
            "one side was never run");
  } catch (const std::exception& error) {
    outcome.failure = error.what();
  }
}

/// One line for each benchmark: `name ours yardstick ratio`. False when any failed.
bool PrintSummary() {
  bool allRan = true;
  for (const auto& [name, goal, run, failure] : Outcomes()) {
    if (!failure.empty()) {
      std::printf("%-24s FAILED: %s\n", name.c_str(), failure.c_str());
      allRan = false;
      continue;
    }
    const double ratio = run.OurSeconds() / run.YardstickSeconds();
    std::printf("%-24s %10.4gs %10.4gs %6.2f", name.c_str(), run.OurSeconds(),
                run.YardstickSeconds(), ratio);
    if (!run.NoteText().empty()) std::printf("  %s", run.NoteText().c_str());
    // Missing the goal is only noted: 0.6 s against 0.4 s gives 1.50, marked under a goal of 1.30,
    // yet the exit status stays 0.
    if (ratio > goal) std::printf("  (over its goal of %.2f)", goal);
    std::printf("\n");
  }
  return allRan;
}

}  // namespace

void Comparison::Time(double& best, const Work& work, double units) {
  const auto start = std::chrono::steady_clock::now();
  const uint64_t answer = work();
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;

  best = std::min(best, elapsed.count() / units);
  // The first answer of a run is compared with itself and kept; each later one, from either side,
  // must equal it.
  Require(answer_.value_or(answer) == answer, "the two sides gave different answers");
  answer_ = answer;
}

bool RegisterComparison(std::string name, double goal, std::function<void(Comparison&)> body) {
  const auto measure = [name, goal, body = std::move(body)](benchmark::State& state) {
    Outcome outcome{name, goal, {}, {}};
    while (state.KeepRunning()) {
      Run(outcome, body);
      state.SetIterationTime(outcome.failure.empty() ? outcome.run.OurSeconds() : 0);
    }
    Outcomes().push_back(std::move(outcome));
  };
  // The library makes one iteration, as the body repeats its own rounds, and takes the time handed
  // to SetIterationTime in place of its own clock.
  benchmark::RegisterBenchmark(name.c_str(), measure)->Iterations(1)->UseManualTime();
  return true;
}

void Require(bool condition, std::string_view what) {
  if (!condition) throw std::runtime_error(std::string(what));
}

void RequireOk(HRESULT result) {
  if (SUCCEEDED(result)) return;
  std::ostringstream text;
  text << "a call failed with 0x" << std::hex << std::uppercase << result;
  throw std::runtime_error(text.str());
}

double PeakMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // Linux gives this figure in kilobytes.
  return static_cast<double>(usage.ru_maxrss) / 1024;
}

}  // namespace morvath

int main(int argc, char** argv) {
  const morvath::ScratchHome home;
  // Looked for before Initialize, which removes the flags it recognises from argv.
  const bool listing = std::any_of(argv + 1, argv + argc, [](const char* argument) {
    const std::string_view text = argument;
    return text == "--benchmark_list_tests" || text == "--benchmark_list_tests=true";
  });
  benchmark::Initialize(&argc, argv);
  if (listing) {
    // The names go to the standard output, one a line, for scripts that run them one by one.
    benchmark::RunSpecifiedBenchmarks();
    return 0;
  }

  // The standard output carries the summary alone.
  benchmark::ConsoleReporter progress(benchmark::ConsoleReporter::OO_None);
  std::ostringstream unused;
  progress.SetOutputStream(&unused);
  progress.SetErrorStream(&unused);
  benchmark::RunSpecifiedBenchmarks(&progress);
  return morvath::PrintSummary() ? 0 : 1;
}
