// The program's GPU compute start-up on this machine's device (lavapipe,
// which offers no GPU compute): the compute manager is installed, its
// kernels are not started, nothing is measured and every column operation
// runs on the CPU; the window closes with the manager gone.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "dataframe/ops/CEval.h"
#include "dataframe/ops/CEvalGPU.h"
#include "gpu/compute/c_ComputeManager.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(GpuComputeStartup, WithoutGpuComputeTheCpuRunsEveryColumnOperation)
{
    Tarvo::Program program;
    const char* argv[] = {"tarvo", "-new"};
    program.Start(2, argv);
    program.OpenWindow();
    AppCore::ComputeManager* compute = AppCore::COMPUTE();
    ASSERT_NE(compute, nullptr);
    EXPECT_EQ(program.Pipelines()->GPUCOMAvail(), compute->IsInitialized());
    if (!program.Pipelines()->GPUCOMAvail()) {
        EXPECT_FALSE(compute->NeedsCalibration());
        EXPECT_FALSE(compute->m_Calibrated);
        EXPECT_FALSE(std::filesystem::exists(program.Hub().VersionFolder / "TVO.GPUcalibration"));
        for (int op = 0; op < AppCore::CalibrationDataOpsCount; ++op)
            EXPECT_EQ(dynamic_cast<CEvalGPU*>(CEvalFactory::create(AppCore::CalibrationDataOps(op), 100000000).get()), nullptr);
    }
    program.CloseWindow();
    EXPECT_EQ(AppCore::COMPUTE(), nullptr);
}

} // namespace
