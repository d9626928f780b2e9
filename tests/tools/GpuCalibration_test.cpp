// The measured calibration's ladders with scripted timings: where the
// crossover lands, the printed lines, a failure, and the calibration file
// that the next start reads (or ignores, for another device or a damaged
// file). The kernels are not started: only the table is used.
#include "app/user_AppDataIO.h"
#include "data/frames/IO_Frad.h"
#include "gpu/compute/c_ComputeManager.h"
#include "support/TestEnv.h"
#include "tools/GpuCalibration.h"

#include <gtest/gtest.h>

#include <fstream>
#include <system_error>

using namespace AppCore;
using tarvo::test::StdoutCapture;

namespace {

class GpuCalibrationLadder : public ::testing::Test {
protected:
    // GPU and CPU milliseconds by table size; sizes not listed are slower on the GPU.
    struct Timing {
        unsigned rows;
        double cpu, gpu;
    };
    void Script(const std::vector<Timing>& timings)
    {
        calibration.m_MakeTable = [this](uint64_t rows, int32_t type) {
            made.push_back({rows, type});
            auto table = std::make_unique<IO_Frad>(folder.string(), false, 20);
            table->NbRows = rows; // stands for a written table of that size
            return table;
        };
        auto timed = [this, timings](IO_Frad&, double& cpu, double& gpu) {
            const uint64_t rows = made.back().first;
            cpu = 1;
            gpu = 2;
            for (const Timing& t : timings)
                if (t.rows == rows) {
                    cpu = t.cpu;
                    gpu = t.gpu;
                }
        };
        calibration.m_Functions.assign(CalibrationDataOpsCount, timed);
    }

    std::filesystem::path folder = tarvo::test::ScratchDir("calibration");
    bool ready = false;
    VkPipelineBase device{ready};
    ComputeManager compute{device};
    Blocks::GpuCalibration calibration{compute};
    std::vector<std::pair<uint64_t, int32_t>> made;
};

TEST_F(GpuCalibrationLadder, TheFirstFasterSizeIsTheCrossover)
{
    struct Case {
        const char* name;
        std::vector<Timing> timings;
        uint32_t crossover;
        const char* line;
    };
    const Case cases[] = {
        {"faster at once", {{1000, 5, 1}}, 1000,
         "ComputeManager::Calibrate: Sort (numeric)             Crossover at        1000 rows. CPU(    5.00 ms) GPU(    1.00 ms)\n"},
        {"equal is not faster", {{1000, 3, 3}, {10000, 3.5, 3.25}}, 10000,
         "ComputeManager::Calibrate: Sort (numeric)             Crossover at       10000 rows. CPU(    3.50 ms) GPU(    3.25 ms)\n"},
        {"never faster", {}, 10000000,
         "ComputeManager::Calibrate: Sort (numeric)             Maxxed out at   10000000 rows. CPU(    1.00 ms) GPU(    2.00 ms)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Script(c.timings);
        made.clear();
        StdoutCapture out;
        tarvo::test::DebugTraceCapture traces;
        EXPECT_TRUE(calibration.Calibrate(calibration.m_NumericLadder, {SortNumeric}, 2));
        EXPECT_EQ(traces.Text(), c.line);
        EXPECT_EQ(out.Text(), "");
        EXPECT_EQ(compute.Crossover(SortNumeric), c.crossover);
        // The ladder stops at the crossover.
        ASSERT_FALSE(made.empty());
        EXPECT_EQ(made.back().first, c.crossover);
        EXPECT_EQ(made.back().second, 2);
    }
}

TEST_F(GpuCalibrationLadder, BothLaddersCalibrateTheTableAndTheFileIsReadAtTheNextStart)
{
    Script({{100000, 9, 1}, {50000, 9, 1}});
    AppDataIO hub("tarvo");
    {
        StdoutCapture out;
        tarvo::test::DebugTraceCapture traces;
        Blocks::CalibrateAndStore(calibration, compute, hub);
        EXPECT_NE(traces.Text().find("ComputeManager::Calibrate: Calibration Complete\n"), std::string::npos);
    }
    EXPECT_TRUE(compute.m_Calibrated);
    EXPECT_EQ(compute.Crossover(ReduceNumeric), 100000u);
    EXPECT_EQ(compute.Crossover(FilterSearchText), 50000u);
    EXPECT_FALSE(compute.UseGpu(ReduceNumeric, 100000));
    EXPECT_TRUE(compute.UseGpu(ReduceNumeric, 100001));

    auto reader = [&hub](const auto& names, auto& values, auto& device, auto& driver, auto& lost) {
        return hub.ReadCalibrationFile(names, values, device, driver, lost);
    };
    ComputeManager next(device);
    EXPECT_TRUE(next.RunCalibration(reader));
    EXPECT_TRUE(next.m_Calibrated);
    for (int op = 0; op < CalibrationDataOpsCount; ++op)
        EXPECT_EQ(next.Crossover(CalibrationDataOps(op)), compute.Crossover(CalibrationDataOps(op)));

    // Another device's file, and a damaged one, are ignored: the CPU path stays.
    const std::vector<std::string> names(CalibrationOpNames.begin(), CalibrationOpNames.end());
    const char* anotherDevice = nullptr;
    for (const char* text : {anotherDevice, "", "{\"GPU Device Name\": ", "[1, 2]", "{\"GPU Driver Version\": 0}"}) {
        SCOPED_TRACE(text ? text : "another device");
        if (text == anotherDevice)
            hub.WriteCalibrationFile(names, std::vector<uint32_t>(names.size(), 5), "another GPU", 0, 0);
        else
            std::ofstream(hub.VersionFolder / "TVO.GPUcalibration", std::ios::trunc) << text;
        ComputeManager other(device);
        StdoutCapture out;
        EXPECT_FALSE(other.RunCalibration(reader));
        EXPECT_FALSE(other.m_Calibrated);
        EXPECT_FALSE(other.UseGpu(SortNumeric, 100000000));
        EXPECT_NE(out.Text().find("the CPU runs every column operation until it is measured"), std::string::npos);
    }
}

TEST_F(GpuCalibrationLadder, AFailureIsRecordedAndKeepsTheCpu)
{
    Script({});
    calibration.m_Functions[DedupNumeric] = [](IO_Frad&, double&, double&) {
        throw std::system_error(std::make_error_code(std::errc::device_or_resource_busy), "device lost");
    };
    compute.SetCrossover(SortText, 77);
    AppDataIO hub("tarvo");
    {
        StdoutCapture out;
        tarvo::test::DebugTraceCapture traces;
        Blocks::CalibrateAndStore(calibration, compute, hub);
        const std::string printed = out.Text();
        EXPECT_NE(printed.find("Exception during callibration: device lost"), std::string::npos) << printed;
        EXPECT_NE(printed.find(" Code: generic:"), std::string::npos) << printed;
        EXPECT_EQ(traces.Text().find("Calibration Complete"), std::string::npos);
    }
    EXPECT_TRUE(compute.m_CalibrationFailed);
    EXPECT_FALSE(compute.m_Calibrated);
    EXPECT_EQ(compute.Crossover(SortText), 77u);
    EXPECT_FALSE(compute.UseGpu(SortNumeric, 100000000));
    // The next start does not measure again.
    ComputeManager next(device);
    StdoutCapture out;
    EXPECT_TRUE(next.RunCalibration([&hub](const auto& names, auto& values, auto& name, auto& driver, auto& lost) {
        return hub.ReadCalibrationFile(names, values, name, driver, lost);
    }));
    EXPECT_TRUE(next.m_CalibrationFailed);
    EXPECT_FALSE(next.NeedsCalibration());
    EXPECT_FALSE(next.UseGpu(SortNumeric, 100000000));
}

// A table that could not be written measures nothing: the calibration is
// recorded as failed instead of storing crossovers.
TEST_F(GpuCalibrationLadder, ATableThatCannotBeMadeFailsTheCalibration)
{
    Script({{1000, 9, 1}});
    calibration.m_MakeTable = [](uint64_t, int32_t) { return std::unique_ptr<IO_Frad>(); };
    AppDataIO hub("tarvo");
    StdoutCapture out;
    tarvo::test::DebugTraceCapture traces;
    Blocks::CalibrateAndStore(calibration, compute, hub);
    EXPECT_TRUE(compute.m_CalibrationFailed);
    EXPECT_FALSE(compute.m_Calibrated);
    EXPECT_EQ(traces.Text().find("Calibration Complete"), std::string::npos);
    EXPECT_NE(out.Text().find("the calibration could not make a test table"), std::string::npos);
}

TEST_F(GpuCalibrationLadder, AStopEndsItWithoutAFile)
{
    Script({});
    std::atomic<bool> stop{true};
    calibration.m_Stop = &stop;
    AppDataIO hub("tarvo");
    std::filesystem::remove(hub.VersionFolder / "TVO.GPUcalibration");
    Blocks::CalibrateAndStore(calibration, compute, hub);
    EXPECT_FALSE(compute.m_Calibrated);
    EXPECT_FALSE(std::filesystem::exists(hub.VersionFolder / "TVO.GPUcalibration"));
}

} // namespace
