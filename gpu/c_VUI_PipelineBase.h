// The GPU chart renderer (scatter plots and maps). So far it holds the choice
// of how map outlines are drawn, which the pipeline manager makes at start-up.
#pragma once

#include <cstdint>

namespace AppCore {

class VUI_PipelineBase {
public:
    // How map shape layers draw their outlines: 0, 1 or 2.
    static inline int32_t Geo2DLineRenderingMethod = 2;

    // The start-up choice: the user's "LineMode" when it is 0, 1 or 2;
    // otherwise (-1 is automatic) 1 with GPU compute and 0 without.
    static int32_t ChooseLineRenderingMethod(int32_t lineMode, bool gpuCompute)
    {
        if (lineMode >= 0 && lineMode <= 2)
            return lineMode;
        return gpuCompute ? 1 : 0;
    }
};

} // namespace AppCore
