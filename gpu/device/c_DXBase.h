// The DirectX back end's base: a placeholder on this platform, where Vulkan
// draws everything. It keeps the frame renderer's shape the same everywhere.
#pragma once

#include "gpu/device/ch_VulkanTools.h"

namespace AppCore {

class DXBase {
public:
    explicit DXBase(bool& /*readyToRender*/) {}
    virtual ~DXBase() = default;

    // There is no DirectX here: never started.
    bool InitDX(WindowParameters /*window*/) { return false; }
    void SyncWindowSizeChange(int /*width*/, int /*height*/) {}
};

} // namespace AppCore
