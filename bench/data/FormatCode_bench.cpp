// Values formatted per second by one FormatCode, for a grouped number code and a
// date-time code (the two most common worksheet formats).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "data/values/FormatCode.h"

namespace {

std::vector<std::string> Values(double start, double step) {
  std::vector<std::string> values;
  for (int i = 0; i < 1024; ++i) values.push_back(std::to_string(start + step * i));
  return values;
}

void FormatValues(benchmark::State& state, const std::string& code, double start, double step) {
  FormatCode fc;
  const std::vector<std::string> values = Values(start, step);
  std::string out;
  size_t i = 0;
  for (auto _ : state) {
    fc.ApplyFormat(values[i++ & 1023], code, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_FormatGroupedNumber(benchmark::State& state) { FormatValues(state, "#,##0.00", -98765.4321, 193.77); }
void BM_FormatDateTime(benchmark::State& state) { FormatValues(state, "dd/mm/yyyy hh:mm", 40000.125, 3.7183); }

}  // namespace

BENCHMARK(BM_FormatGroupedNumber);
BENCHMARK(BM_FormatDateTime);
