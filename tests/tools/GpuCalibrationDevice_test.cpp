// The measured calibration end to end on the real device (lavapipe here,
// whatever the program's own CPU-or-GPU choice says): short ladders of
// generated tables on both evaluators print one crossover line per variant,
// and the file it writes is what the next start reads.
#include "app/user_AppDataIO.h"
#include "core/ch_ThreadPool.h"
#include "gpu/ComputeTestKit.h"
#include "gpu/c_ComputeManager.h"
#include "support/TestEnv.h"
#include "tools/GpuCalibration.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

using namespace AppCore;
using tarvo::test::StdoutCapture;

namespace {

class GpuCalibrationDevice : public tarvo::test::ComputeTest {};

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
    AppDataIO hub("tarvo");
    std::string printed;
    {
        StdoutCapture out;
        Blocks::CalibrateAndStore(calibration, compute, hub);
        printed = out.Text();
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
    EXPECT_EQ(names, std::vector<std::string>(CalibrationOpNames.begin(), CalibrationOpNames.end()));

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
    StdoutCapture out;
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
