// The column evaluator's shared parts: the factory, the split copy and the
// timing line.
#include "dataframe/ops/CEval.h"

#include "core/system/LogManager.h"
#include "core/system/ch_ThreadPool.h"
#include "core/system/ch_Tools.h"
#include "dataframe/ops/CEvalCPU.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <future>
#include <iostream>
#include <locale>
#include <sstream>

namespace {
// Holds a borrowed pointer: nothing here deletes the installed side. Being atomic, it can be
// replaced while other threads create evaluators.
std::atomic<const CEvalGpuSide*> g_gpuSide{nullptr};
} // namespace

void CEvalFactory::InstallGpuSide(const CEvalGpuSide* side) { g_gpuSide.store(side); }

const CEvalGpuSide* CEvalFactory::InstalledGpuSide() { return g_gpuSide.load(); }

std::unique_ptr<CEval> CEvalFactory::create(bool gpu)
{
    // The pointer is loaded once, so the null test and the call use the same side even if another
    // is installed in between.
    if (const CEvalGpuSide* side = g_gpuSide.load(); gpu && side)
        return side->CreateGpu();
    return std::make_unique<CEvalCPU>();
}

std::unique_ptr<CEval> CEvalFactory::createCalibrate(bool gpu)
{
    std::unique_ptr<CEval> eval = create(gpu);
    eval->m_Calibrating = true;
    return eval;
}

std::unique_ptr<CEval> CEvalFactory::create(CEvalSeams::CalibrationDataOps op, unsigned long rows)
{
    const CEvalGpuSide* side = g_gpuSide.load();
    // Without a side, the short circuit gives false and thus the CPU evaluator. The bool overload
    // loads the pointer again, and falls back to the CPU if the side was removed meanwhile.
    return create(side != nullptr && side->UseGpu(op, rows));
}

void CEval::CopyMemoryMT(unsigned char* dst, const unsigned char* src, unsigned long len)
{
    // A missing pool counts as no idle workers, so the copy then runs on the caller's thread, as
    // it does for exactly 1,000,000 bytes.
    const unsigned idle = (len > 1000000 && TPOOL) ? TPOOL->GetNbThreadsFree() : 0;
    if (idle <= 3) {
        if (len)
            std::memcpy(dst, src, len);
        return;
    }
    // At least four workers are idle here, so there are two parts or more; nine idle give four.
    const unsigned parts = idle / 2;
    // The loop reads bounds[k + 1] up to k = parts - 1, so parts + 1 bounds are needed.
    const std::vector<uint64_t> bounds = AppCore::Tools::SplitRange(0, len, parts);
    std::vector<std::future<void>> jobs;
    jobs.reserve(parts);
    // Every part already queued is awaited before the first failure (a stopped
    // pool included) is passed on, so no job still writes into dst when the
    // caller sees the exception.
    std::exception_ptr error;
    try {
        for (unsigned k = 0; k < parts; ++k) {
            const uint64_t start = bounds[k];
            const uint64_t size = bounds[k + 1] - start;
            jobs.push_back(TPOOL->PushJob([=] { std::memcpy(dst + start, src + start, size); }));
        }
    } catch (...) {
        error = std::current_exception();
    }
    for (std::future<void>& job : jobs) {
        try {
            // get() waits for the part and rethrows its failure. Catching inside the loop lets the
            // remaining parts be awaited too.
            job.get();
        } catch (...) {
            if (!error)
                error = std::current_exception();
        }
    }
    if (error)
        std::rethrow_exception(error);
}

std::string TimingLine(const char* header, int column, const int* direction, uint64_t rows, double ms)
{
    std::ostringstream line;
    // The classic locale keeps the line the same whatever the global locale: 1500000 rows print
    // without grouping, and 2.5 ms with a point.
    line.imbue(std::locale::classic());
    line << header << column;
    if (direction)
        line << " Direction: " << *direction;
    line << " Rows: " << rows << " Execution time: " << ms << " ms";
    return line.str();
}

void CEval::FinishTiming(Clock::time_point start, const char* header, int column, const int* direction,
                         uint64_t rows, bool gpu)
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count();
    // Dividing as a double keeps the fraction: 2,500,000 ns become 2.5 ms.
    const double ms = static_cast<double>(ns) / 1000000.0;
    (gpu ? m_TimeGPU : m_TimeCPU) = ms;
    // The duration is stored before this return, so a calibrating evaluator still has it to read.
    if (m_Calibrating)
        return;
    if (DebugTracesOn())
        DebugTrace(TimingLine(header, column, direction, rows, ms));
}
