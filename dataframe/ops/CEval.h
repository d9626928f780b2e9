// Whole-column operations on a stored dataframe (sort, deduplication, the two
// filters, the filter pop-up's distinct values, statistics) behind one
// interface, and the factory that picks the CPU or the GPU evaluator.
// Results go into the dataframe's ".cSort" and ".cFilt" files (or the
// caller's buffer), which the caller then reconnects the reader to.
#pragma once

#include "dataframe/ops/CEvalSeams.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IO_Frad;

// The result of splitting a search expression: the terms, and the operator
// words ("AND" or "OR") between them.
struct SearchTokens {
    std::vector<std::string> Terms;
    std::vector<std::string> Operators;
};

class CEval {
public:
    // Set only by the two filters: true when they finished (also "Nothing
    // selected"), false when they failed; the message says which.
    bool m_Status = false;
    std::string m_StatusMessage;
    // Set by the calibration's evaluators: no timing line, and the distinct
    // values are kept even when the pop-up has lost the focus.
    bool m_Calibrating = false;
    // Duration of the last operation in milliseconds.
    double m_TimeCPU = 0;
    double m_TimeGPU = 0;

    virtual ~CEval() = default;

    // Writes the ascending order of the column into ".cSort"; the direction
    // is only printed. Equal values keep the previous order.
    virtual void Sort(IO_Frad& frad, int column, int direction) = 0;
    // Replaces the filter list by the first visible row of each distinct value.
    virtual void Dedup(IO_Frad& frad, int column) = 0;
    // Filter list of the visible rows whose value is ticked in the reader's
    // distinct-value list.
    virtual void FilterExactMatch(IO_Frad& frad) = 0;
    // Filter list of the visible rows that match the search expression.
    virtual void FilterSearch(IO_Frad& frad, const std::string& text) = 0;
    // Builds the reader's distinct-value list of the column.
    virtual void GetFilterUIList(IO_Frad& frad, int column) = 0;
    // Count, sum, mean, minimum, maximum and range into the caller's buffer.
    virtual void Reduce(IO_Frad& frad, int column, unsigned char* results) = 0;

    // Copies len bytes (ranges must not overlap); above 1,000,000 bytes it
    // splits the copy over half the pool's idle workers when four or more
    // are idle. A failed part's exception reaches the caller.
    static void CopyMemoryMT(unsigned char* dst, const unsigned char* src, unsigned long len);
    // Splits a search expression into terms and operator words. The capital
    // words AND and OR are operators only as whole words between spaces.
    static SearchTokens TokenizeString(std::string text);
    // Reads a term as a comparison ("==", "<", "<=", ">", ">=" and a number).
    // An empty term is code -1. number is always cleared; code is written
    // only when the result is true.
    static bool ParseComparison(std::string& term, int& code, std::string& number);

protected:
    using Clock = std::chrono::system_clock;
    // Stores the duration since start in the CPU or GPU time and, unless
    // calibrating, prints the operation's timing line.
    void FinishTiming(Clock::time_point start, const char* header, int column, const int* direction,
                      uint64_t rows, bool gpu);
};

// Prints one timing line: header, column, " Direction: " and the direction
// when given, " Rows: ", the rows, " Execution time: ", the milliseconds, " ms".
std::string TimingLine(const char* header, int column, const int* direction, uint64_t rows, double ms);

// The GPU side of the factory: its evaluator, and the crossover table that
// decides when to use it. The program installs it at start-up (CEvalGPU over
// the compute manager, dataframe/ops/CEvalGPU.h); without it every evaluator is
// the CPU one.
class CEvalGpuSide {
public:
    virtual ~CEvalGpuSide() = default;
    virtual std::unique_ptr<CEval> CreateGpu() const = 0;
    // Whether the variant's calibrated crossover is below rows.
    virtual bool UseGpu(CEvalSeams::CalibrationDataOps op, unsigned long rows) const = 0;
};

class CEvalFactory {
public:
    // Installs the GPU side (null: the CPU only). It must outlive its
    // installation.
    static void InstallGpuSide(const CEvalGpuSide* side);
    static const CEvalGpuSide* InstalledGpuSide();
    // A GPU evaluator when gpu is true and a GPU side is installed, else a
    // CPU evaluator.
    static std::unique_ptr<CEval> create(bool gpu);
    // The same, for the calibration: no timing lines.
    static std::unique_ptr<CEval> createCalibrate(bool gpu);
    // The GPU evaluator exactly when a GPU side is installed and its crossover
    // table is calibrated with the variant's crossover below rows; otherwise
    // the CPU evaluator.
    static std::unique_ptr<CEval> create(CEvalSeams::CalibrationDataOps op, unsigned long rows);
};
