// Renumbering the formulas of a million cells after a row insertion, on one
// thread and spread over the worker pool (one ReferenceAdjust per job).
#include <benchmark/benchmark.h>

#include <future>
#include <string>
#include <thread>
#include <vector>

#include "core/system/ch_ThreadPool.h"
#include "core/system/ch_Tools.h"
#include "formula/parse/ReferenceAdjust.h"
#include "sheets/tiles/CellParser.h"

namespace reference_adjust_bench {

// Times the rewriting of references in a million cell texts, first on the calling thread and then
// split into pool jobs. Both benchmarks go through AdjustRange, which reads shared static input
// and returns only the total size of the adjusted texts, so every pass starts from the same
// unchanged cells.
constexpr int64_t kCells = 1'000'000;
constexpr int64_t kRows = 100'000;

// A sheet's worth of cells: every fourth a plain value, the rest formulas
// with local, absolute and other-sheet references.
const std::vector<std::string>& Cells()
{
  static const std::vector<std::string> cells = [] {
    std::vector<std::string> out;
    out.reserve(size_t(kCells));
    for (int64_t k = 0; k < kCells; ++k) {
      // Rows wrap within 1..kRows: k = 99,999 gives row 100000 and k = 100,000 gives row 1 again,
      // so the local references stay within the insertion map.
      const std::string row = std::to_string(k % kRows + 1);
      if (k % 4 == 0) {
        out.push_back(std::to_string(k));
      } else {
        const std::string formula =
            "SUM(A" + row + ":C" + row + ")*$D$2+Data!B" + row + "-IF(E" + row + ">0,F" + row + ",\"x\")";
        out.push_back(Blocks::CellParser::MakeCell({"0", formula, "", "", ""}));
      }
    }
    return out;
  }();
  return cells;
}

// One row inserted before row 500 of Sheet1.
const std::vector<int64_t>& InsertionMap()
{
  // Pool jobs may arrive here together; the language guarantees that one thread builds a
  // function-local static while the others wait.
  static const std::vector<int64_t> map = [] {
    std::vector<int64_t> m(static_cast<size_t>(kRows));
    // Indexes are zero-based: 498 (row 499) stays, while 499 (row 500) becomes 500 (row 501).
    for (int64_t k = 0; k < kRows; ++k) m[size_t(k)] = k < 499 ? k : k + 1;
    return m;
  }();
  return map;
}

size_t AdjustRange(const std::vector<std::string>& cells, uint64_t first, uint64_t last)
{
  static const std::vector<std::pair<int64_t, int64_t>> none;
  const Blocks::ReferenceAdjust::AdjustData data{"Sheet1", 1, InsertionMap(), none};
  // Local to the call, so concurrent jobs never share an adjuster.
  Blocks::ReferenceAdjust adjust;
  size_t bytes = 0;
  for (uint64_t k = first; k < last; ++k) bytes += adjust.AdjustCellA1(cells[k], data, "Sheet1").size();
  return bytes;
}

void BM_InsertRowOneThread(benchmark::State& state)
{
  const auto& cells = Cells();
  for (auto _ : state) benchmark::DoNotOptimize(AdjustRange(cells, 0, cells.size()));
  state.SetItemsProcessed(state.iterations() * kCells);
}
BENCHMARK(BM_InsertRowOneThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_InsertRowPool(benchmark::State& state)
{
  const auto& cells = Cells();
  // hardware_concurrency may return 0, hence the minimum of 1. The cap of 255 matters because the
  // pool size is an unsigned char, where 256 would wrap to 0.
  const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  ch_ThreadPool pool(static_cast<unsigned char>(std::min(threads, 255u)));
  const auto bounds = AppCore::Tools::SplitRange(0, cells.size(), pool.GetNbThreads());
  for (auto _ : state) {
    std::vector<std::future<size_t>> jobs;
    // Neighbouring bounds form one half-open range per job, and std::cref avoids copying the
    // million strings.
    for (size_t part = 0; part + 1 < bounds.size(); ++part)
      jobs.push_back(pool.PushJob(AdjustRange, std::cref(cells), bounds[part], bounds[part + 1]));
    size_t bytes = 0;
    // get() blocks until its job ends, so the slowest job sets the time of the pass.
    for (auto& job : jobs) bytes += job.get();
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * kCells);
  state.counters["threads"] = pool.GetNbThreads();
  pool.JoinThreads();
}
// Wall time is needed because the work runs on pool threads, which the calling thread's processor
// time would miss.
BENCHMARK(BM_InsertRowPool)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
