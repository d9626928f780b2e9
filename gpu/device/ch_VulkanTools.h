// The plain records every GPU user shares: queues, heaps, buffers, images and
// the window the device presents to. No vulkan.hpp here, only vulkan_core.h.
#pragma once

#include "gpu/device/ch_VkOwner.h"

#include <cstdint>
#include <string>

struct GLFWwindow;

namespace AppCore {

// The application window Vulkan presents to.
struct WindowParameters {
    GLFWwindow* Window = nullptr;
};

struct QueueParameters {
    VkQueue Queue = VK_NULL_HANDLE;
    uint32_t Family = 0;
};

// One memory heap: its size, and what the driver says is left to use and in use.
struct HeapStatus {
    uint64_t Size = 0;
    uint64_t Budget = 0;
    uint64_t Usage = 0;
};

// One buffer with its own allocation. Size is what the caller asked for; the
// Vulkan buffer is rounded up to whole non-coherent atoms. Members are
// destroyed in reverse order: memory first, then the buffer.
struct ch_Buffer {
    VkOwner<VkBuffer> Buffer;
    VkOwner<VkDeviceMemory> Memory;
    uint64_t Size = 0;

    // Destroys the buffer and frees its memory, each only if present, and
    // leaves an empty record that can be filled again.
    void Reset()
    {
        Buffer.reset();
        Memory.reset();
        Size = 0;
    }
};

// A host-visible upload buffer whose owner keeps it mapped at Mapped.
struct ch_StagingBuffer {
    VkOwner<VkBuffer> Buffer;
    VkOwner<VkDeviceMemory> Memory;
    uint64_t Size = 0;
    void* Mapped = nullptr;
};

// An image with its memory, an optional view and an optional sampler;
// destroyed as memory, sampler, view, image.
struct ch_Image {
    VkOwner<VkImage> Image;
    VkOwner<VkImageView> View;
    VkOwner<VkSampler> Sampler;
    VkOwner<VkDeviceMemory> Memory;
};

// The GPU fields of the application data hub (AppCore::ADIO), which lies
// above this folder: the pipeline manager copies the command line's choices
// in ("-gpu N", "-nogpucom"), device creation writes the chosen GPU's name and
// memory back, and the composition root sets the file-engine choice the
// shader reader uses.
struct GpuHubFields {
    int32_t GPUOverride = -1;
    bool NoGPUCompute = false;
    std::string GPUName;
    double GPUMemoryGB = 0.0;
    bool MemoryMappedFiles = true;
};
GpuHubFields& GpuHub();

// Converts count doubles to the nearest floats, in order.
void CopyConvertDoubleToFloat(float* destination, const double* source, uint64_t count);

} // namespace AppCore
