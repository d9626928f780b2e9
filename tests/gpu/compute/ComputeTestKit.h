// What compute kernel tests share: the real device (lavapipe here) started
// whatever the program's CPU-or-GPU choice says, a worker pool, a resource
// folder of its own whose "Shaders" are the build's, host-visible buffer
// groups filled from and read back into vectors, and the check that no
// descriptor set is bound while it refers to a released buffer.
#pragma once

#include "tests/gpu/device/BoundDescriptorCheck.h"
#include "tests/gpu/device/GpuTestDevice.h"
#include "core/system/ch_ThreadPool.h"
#include "gpu/compute/c_COM_PipelineBase.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

namespace tarvo::test {

class ComputeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TARVO_START_GPU(gpu);
        base = gpu.base.get();
        descriptors = std::make_unique<BoundDescriptorCheck>();
        pool = std::make_unique<ch_ThreadPool>(4);
        SetTPOOL(pool.get());
        appFolder = ScratchDir("compute");
        std::filesystem::create_directory_symlink(std::filesystem::path(TARVO_BINARY_DIR) / "Shaders", appFolder / "Shaders");
        AppCore::SetComputeAppFolder(appFolder);
    }
    void TearDown() override
    {
        if (descriptors) {
            EXPECT_TRUE(descriptors->Faults().empty()) << descriptors->FaultText();
        }
        descriptors.reset();
        AppCore::SetComputeAppFolder({});
        SetTPOOL(nullptr);
        pool.reset();
    }

    // A host-visible storage group holding bytes, split into pieces of at
    // most pieceBytes (0: the device's own limit).
    std::vector<AppCore::ch_Buffer> MakeGroup(const void* bytes, uint64_t size, uint64_t pieceBytes = 0)
    {
        std::vector<AppCore::ch_Buffer> group =
            base->CreateBufferGroup(size, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
                                    VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT, 0, 0, pieceBytes);
        uint64_t offset = 0;
        for (AppCore::ch_Buffer& buffer : group) {
            base->ThreadedCopyDataToBuffer(buffer.Size, static_cast<const char*>(bytes) + offset, buffer, 0, 1);
            offset += buffer.Size;
        }
        return group;
    }
    template <class T>
    std::vector<AppCore::ch_Buffer> MakeGroup(const std::vector<T>& values, uint64_t pieceBytes = 0)
    {
        return MakeGroup(values.data(), values.size() * sizeof(T), pieceBytes);
    }
    template <class T>
    std::vector<T> ReadGroup(const std::vector<AppCore::ch_Buffer>& group)
    {
        uint64_t size = 0;
        for (const AppCore::ch_Buffer& buffer : group)
            size += buffer.Size;
        std::vector<T> values(size / sizeof(T));
        AppCore::COM_PipelineBase reader(*base);
        reader.CopyFromBufferGroup(group, reinterpret_cast<unsigned char*>(values.data()));
        return values;
    }
    AppCore::VkOwner<VkSemaphore> Timeline() { return base->CreateSemaphore(VK_SEMAPHORE_TYPE_TIMELINE, 0); }

    GpuTestDevice gpu;
    AppCore::VkPipelineBase* base = nullptr;
    std::unique_ptr<BoundDescriptorCheck> descriptors;
    std::unique_ptr<ch_ThreadPool> pool;
    std::filesystem::path appFolder;
};

} // namespace tarvo::test
