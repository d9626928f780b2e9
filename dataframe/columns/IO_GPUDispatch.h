// The compute context's own Vulkan-Hpp dispatch table, for the sources that
// make its Vulkan calls (vulkan.hpp is heavy: keep it out of other headers).
#pragma once

#include "dataframe/columns/IO_GPU.h"

#include <vulkan/vulkan.hpp>

namespace RVEvalCore {

struct RVCore::Dispatch {
    vk::DispatchLoaderDynamic Loader;
};

} // namespace RVEvalCore
