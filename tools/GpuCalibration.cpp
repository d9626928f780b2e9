// The ladders of the measured calibration and the operations they time.
#include "tools/GpuCalibration.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "app/user_AppDataIO.h"
#include "core/system/LogManager.h"
#include "core/basics/StringLib.h"
#include "core/system/ch_Tools.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/FradSeams.h"
#include "data/frames/IO_Frad.h"
#include "dataframe/ops/CEval.h"
#include "dataframe/ops/CEvalGPU.h"
#include "tools/TestFileGen.h"

#include <cstdio>
#include <cstring>
#include <system_error>

namespace Blocks {

namespace {

// The column operations replace a table's index files and leave the reader
// for its owner to reconnect; a run on an unconnected reader would time
// nothing. Each run starts from the reader connected to the table's files.
void CalibrationReconnect(IO_Frad& table)
{
    // A table without columns has no files to describe, so it keeps the reader it has.
    if (table.NbCols == 0)
        return;
    FradSource source;
    source.Name = table.SheetName;
    source.FradName = table.FileName;
    source.NbCols = table.NbCols;
    source.NbRows = table.NbRows;
    source.ColNames = table.ColNames;
    source.ColTypes = table.ColTypes;
    source.ColSizes = table.ColSizes;
    source.ColFormat = table.ColFormats;
    table.Connect(&source);
}

// Runs op on a fresh CPU and a fresh GPU calibration evaluator.
template <class Op>
void TimeBothEvaluators(IO_Frad& table, double& cpuMs, double& gpuMs, Op op)
{
    CalibrationReconnect(table);
    std::unique_ptr<CEval> cpu = CEvalFactory::createCalibrate(false);
    op(*cpu, table);
    // The time comes from the evaluator's own counter. The reconnect ran before this evaluator
    // existed, so its cost cannot enter the figure.
    cpuMs = cpu->m_TimeCPU;
    CalibrationReconnect(table);
    // The calibration measures the GPU evaluator itself, installed as the
    // factory's GPU side or not.
    std::unique_ptr<CEval> gpu = ComputeManagerGpuSide().CreateGpu();
    // The GPU evaluator is made directly rather than through createCalibrate, so the calibrating
    // flag is set by hand, and before the operation runs.
    gpu->m_Calibrating = true;
    op(*gpu, table);
    gpuMs = gpu->m_TimeGPU;
}

} // namespace

void fnSort(IO_Frad& table, double& cpuMs, double& gpuMs)
{
    TimeBothEvaluators(table, cpuMs, gpuMs, [](CEval& e, IO_Frad& t) { e.Sort(t, 0, 0); });
}

void fnDedup(IO_Frad& table, double& cpuMs, double& gpuMs)
{
    TimeBothEvaluators(table, cpuMs, gpuMs, [](CEval& e, IO_Frad& t) { e.Dedup(t, 0); });
}

void fnFilterExactMatch(IO_Frad& table, double& cpuMs, double& gpuMs)
{
    // The value of the last row, which the generator makes unique.
    table.FilterListColumn = 0;
    table.FilterList = std::make_unique<AppCore::CharBuffer>(4);
    // The buffer holds the index of the last row in four bytes, for example 999 for 1000 rows. The
    // test for zero rows keeps the subtraction from wrapping around.
    const uint32_t last = table.NbRows > 0 ? static_cast<uint32_t>(table.NbRows - 1) : 0;
    std::memcpy(table.FilterList->data, &last, 4);
    // The count, the check marks and the buffer all describe the same single entry and have to
    // change together.
    table.FilterListCount = 1;
    table.FilterListChecks = {1};
    TimeBothEvaluators(table, cpuMs, gpuMs, [](CEval& e, IO_Frad& t) { e.FilterExactMatch(t); });
}

void fnFilterSearch(IO_Frad& table, double& cpuMs, double& gpuMs)
{
    // FilterSearch is given only the phrase, so the column to search must be set on the table
    // beforehand.
    table.FilterListColumn = 0;
    TimeBothEvaluators(table, cpuMs, gpuMs, [](CEval& e, IO_Frad& t) { e.FilterSearch(t, "cannot find"); });
}

void fnFilterUIList(IO_Frad& table, double& cpuMs, double& gpuMs)
{
    TimeBothEvaluators(table, cpuMs, gpuMs, [](CEval& e, IO_Frad& t) { e.GetFilterUIList(t, 0); });
}

void fnReduce(IO_Frad& table, double& cpuMs, double& gpuMs)
{
    TimeBothEvaluators(table, cpuMs, gpuMs, [](CEval& e, IO_Frad& t) {
        unsigned char record[48] = {};
        e.Reduce(t, 0, record);
    });
}

std::vector<CalibrationFunction> CalibrationFunctions()
{
    // Calibrate uses the operation's enum value as the index here, so the order must follow
    // CalibrationDataOps. Neighbouring duplicates are the numeric and text variants: one function
    // serves both because the type lies in the table. Search is timed on text only and reduce on
    // numbers only, so each stands once.
    return {fnSort, fnSort, fnDedup, fnDedup, fnFilterExactMatch, fnFilterExactMatch, fnFilterSearch, fnFilterUIList, fnFilterUIList, fnReduce};
}

std::unique_ptr<IO_Frad> MakeCalibrationTable(uint64_t rows, int32_t type)
{
    // No nulls, texts of up to 100 bytes and words of about 10. The calibration seed also makes
    // the generator repeat its first rows and alter the last one.
    return MakeRandomFRAD(rows, 0.0f, {type}, CalibrationSeed, 100, 10);
}

bool GpuCalibration::Calibrate(const std::vector<unsigned>& ladder, const std::vector<AppCore::CalibrationDataOps>& ops, int32_t type)
{
    for (AppCore::CalibrationDataOps op : ops) {
        double cpuMs = 0, gpuMs = 0;
        bool crossed = false;
        // The largest size stands unless a smaller one wins, which relies on an ascending ladder.
        // An empty ladder stores 0.
        unsigned crossover = ladder.empty() ? 0 : ladder.back();
        for (unsigned rows : ladder) {
            // The flag is read before each table is made, so a running measurement finishes first.
            // Variants already measured keep the crossover stored for them.
            if (m_Stop && *m_Stop)
                return false;
            std::unique_ptr<IO_Frad> table = m_MakeTable(rows, type);
            // Timing a table that could not be written or read measures
            // nothing: the calibration fails instead of storing crossovers.
            if (!table || table->NbRows != rows)
                throw std::system_error(std::make_error_code(std::errc::io_error), "the calibration could not make a test table");
            m_Functions.at(static_cast<size_t>(op))(*table, cpuMs, gpuMs); // warm-up
            // The second run overwrites both times, so the warm-up figures never reach the
            // comparison.
            m_Functions.at(static_cast<size_t>(op))(*table, cpuMs, gpuMs);
            // Equal times count as a win for the CPU. With sizes 1000, 10000 and 100000 and a GPU
            // first faster at 10000, the crossover is 10000 and 100000 is not tried.
            if (cpuMs > gpuMs) {
                crossover = rows;
                crossed = true;
                break;
            }
        }
        m_Compute.SetCrossover(op, crossover);
        if (DebugTracesOn()) {
            // Pads on the left to line up the trace columns: "10000" at width 10 gets five blanks,
            // and longer text is left whole.
            const auto right = [](const std::string& text, size_t width) {
                return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
            };
            DebugTrace("ComputeManager::Calibrate: " + std::string(AppCore::CalibrationOpNames[op]) + " " +
                       (crossed ? "Crossover at  " : "Maxxed out at ") + right(std::to_string(crossover), 10) +
                       " rows. CPU(" + right(SLib::STR_FromNum(cpuMs, 2), 8) + " ms) GPU(" +
                       right(SLib::STR_FromNum(gpuMs, 2), 8) + " ms)");
        }
    }
    return true;
}

bool GpuCalibration::Calibrate()
{
    using namespace AppCore;
    try {
        // A stop in the numeric ladder skips the text ladder as well, and m_Calibrated stays
        // untouched.
        if (!Calibrate(m_NumericLadder, {SortNumeric, DedupNumeric, FilterExactMatchNumeric, FilterUIListNumeric, ReduceNumeric},
                       TypeInt) ||
            !Calibrate(m_TextLadder, {SortText, DedupText, FilterExactMatchText, FilterSearchText, FilterUIListText}, TypeText))
            return false;
    } catch (const std::system_error& e) {
        Report::Warning(PrintfText("Exception during callibration: %s Code: %s:%d", e.what(), e.code().category().name(), e.code().value()));
        // A stop and a failure both return false; this flag is what lets CalibrateAndStore tell
        // them apart.
        m_Compute.m_CalibrationFailed = true;
        return false;
    }
    m_Compute.m_Calibrated = true;
    DebugTrace("ComputeManager::Calibrate: Calibration Complete");
    return true;
}

void CalibrateAndStore(GpuCalibration& calibration, AppCore::ComputeManager& compute, AppCore::AppDataIO& hub)
{
    const bool complete = calibration.Calibrate();
    if (!complete && !compute.m_CalibrationFailed)
        return; // stopped: measured again at the next start
    std::vector<std::string> names;
    std::vector<uint32_t> values;
    // Names and values are filled in the same pass, so equal positions belong to the same
    // operation.
    for (int op = 0; op < AppCore::CalibrationDataOpsCount; ++op) {
        names.push_back(AppCore::CalibrationOpNames[static_cast<size_t>(op)]);
        // After a failure zeros are written even for variants that were measured, and the last
        // argument of the write, 1 instead of 0, marks the failure.
        values.push_back(complete ? compute.Crossover(static_cast<AppCore::CalibrationDataOps>(op)) : 0);
    }
    hub.WriteCalibrationFile(names, values, compute.DeviceName(), compute.DriverVersion(), complete ? 0 : 1);
}

} // namespace Blocks
