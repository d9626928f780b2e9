// The start-up choice of how map outlines are drawn: the user's setting when
// it names a method, else by whether the device has GPU compute.
#include "gpu/draw/c_VUI_PipelineBase.h"

#include <gtest/gtest.h>

namespace {

TEST(LineRenderingMethod, UserSettingOrDeviceDecides)
{
    struct Case {
        int32_t lineMode;
        bool gpuCompute;
        int32_t method;
    };
    const Case cases[] = {{0, true, 0}, {1, false, 1}, {2, false, 2}, {2, true, 2},
                          {-1, true, 1}, {-1, false, 0}, {3, true, 1}, {-7, false, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(AppCore::VUI_PipelineBase::ChooseLineRenderingMethod(c.lineMode, c.gpuCompute), c.method)
            << "LineMode " << c.lineMode << (c.gpuCompute ? " with" : " without") << " GPU compute";
    EXPECT_EQ(AppCore::VUI_PipelineBase::Geo2DLineRenderingMethod, 2) << "until the pipeline manager starts";
}

} // namespace
