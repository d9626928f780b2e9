// The measured calibration end to end on the real device (lavapipe here,
// whatever the program's own CPU-or-GPU choice says): short ladders of
// generated tables on both evaluators print one crossover line per variant,
// and the file it writes is what the next start reads.
#include "app/user_AppDataIO.h"
#include "core/system/ch_ThreadPool.h"
#include "gpu/device/GpuTestDevice.h"
#include "gpu/compute/c_COM_PipelineBase.h"
#include "sheets/project/SheetRegistryFixture.h"
#include "gpu/compute/c_ComputeManager.h"
#include "support/TestEnv.h"
#include "tools/GpuCalibration.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

using namespace AppCore;
using tarvo::test::StdoutCapture;

namespace {

// The device, a worker pool, the build's shaders and an open project (the
// calibration writes its test tables into the project's temp folder).
class GpuCalibrationDevice : public sheets_test::SheetRegistryTest {
protected:
    void SetUp() override
    {
        SheetRegistryTest::SetUp();
        TARVO_START_GPU(gpu);
        base = gpu.base.get();
        pool = std::make_unique<ch_ThreadPool>(4);
        SetTPOOL(pool.get());
        const std::filesystem::path app = tarvo::test::ScratchDir("calibration-app");
        std::filesystem::create_directory_symlink(std::filesystem::path(TARVO_BINARY_DIR) / "Shaders", app / "Shaders");
        SetComputeAppFolder(app);
    }
    void TearDown() override
    {
        SetComputeAppFolder({});
        SetTPOOL(nullptr);
        pool.reset();
        SheetRegistryTest::TearDown();
    }

    tarvo::test::GpuTestDevice gpu;
    VkPipelineBase* base = nullptr;
    std::unique_ptr<ch_ThreadPool> pool;
};

TEST_F(GpuCalibrationDevice, MeasuresEveryVariantAndTheNextStartReadsTheFile)
{
    ComputeManager compute(*base);
    {
        StdoutCapture quiet;
        compute.Init();
    }
    ASSERT_TRUE(compute.IsInitialized());
    ASSERT_TRUE(compute.NeedsCalibration());
    Blocks::GpuCalibration calibration(compute);
    calibration.m_NumericLadder = {200, 2000};
    calibration.m_TextLadder = {200};
    AppDataIO& hub = *this->hub;
    std::string printed;
    {
        StdoutCapture out;
        tarvo::test::DebugTraceCapture traces;
        Blocks::CalibrateAndStore(calibration, compute, hub);
        printed = out.Text() + traces.Text();
    }
    std::cout << printed;
    ASSERT_TRUE(compute.m_Calibrated) << printed;
    EXPECT_FALSE(compute.m_CalibrationFailed);
    EXPECT_NE(printed.find("ComputeManager::Calibrate: Calibration Complete\n"), std::string::npos);

    // One line per variant, its crossover one of its ladder's sizes.
    const std::regex line(R"(ComputeManager::Calibrate: (.{26}) (Crossover at  |Maxxed out at ) *(\d+) rows\. CPU\( *\d+\.\d\d ms\) GPU\( *\d+\.\d\d ms\))");
    std::istringstream lines(printed);
    std::vector<std::string> names;
    for (std::string text; std::getline(lines, text);) {
        std::smatch m;
        if (!std::regex_match(text, m, line))
            continue;
        names.push_back(m[1]);
        const unsigned rows = static_cast<unsigned>(std::stoul(m[3]));
        EXPECT_TRUE(rows == 200 || rows == 2000) << text;
    }
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected(CalibrationOpNames.begin(), CalibrationOpNames.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    EXPECT_EQ(printed.find("[Error]"), std::string::npos) << "every operation ran on both evaluators";

    EXPECT_TRUE(std::filesystem::exists(hub.VersionFolder / "TVO.GPUcalibration"));
    ComputeManager next(*base);
    auto reader = [&hub](const auto& names, auto& values, auto& device, auto& driver, auto& lost) {
        return hub.ReadCalibrationFile(names, values, device, driver, lost);
    };
    {
        StdoutCapture quiet;
        EXPECT_TRUE(next.RunCalibration(reader));
    }
    EXPECT_TRUE(next.m_Calibrated);
    EXPECT_FALSE(next.NeedsCalibration());
    for (int op = 0; op < CalibrationDataOpsCount; ++op)
        EXPECT_EQ(next.Crossover(CalibrationDataOps(op)), compute.Crossover(CalibrationDataOps(op))) << CalibrationOpNames[op];
}

// The kernels' Vulkan objects go before the device: a manager destroyed
// while its device lives tears its kernels down, in reverse order.
TEST_F(GpuCalibrationDevice, KernelsAreTornDownBeforeTheDeviceGoes)
{
    tarvo::test::DebugTraceCapture out;
    {
        ComputeManager compute(*base);
        compute.Init();
        SetCOMPUTE(&compute);
    }
    const std::string printed = out.Text();
    EXPECT_EQ(COMPUTE(), nullptr);
    ASSERT_NE(base->GetDevice(), VK_NULL_HANDLE);
    const std::vector<std::string> order = {"COM_Remap::Init",         "COM_Reduce::Init",          "COM_Reduce::TearDown",
                                            "COM_Filter::TearDown",    "COM_Dedup::TearDown",       "COM_RadixSort_IP::TearDown",
                                            "COM_RadixSort::TearDown", "COM_Remap::TearDown"};
    size_t at = 0;
    for (const std::string& step : order) {
        const size_t found = printed.find("--- " + step, at);
        ASSERT_NE(found, std::string::npos) << step << " missing or out of order in:\n" << printed;
        at = found;
    }
}

} // namespace
