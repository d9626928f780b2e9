// The check the compute tests make on every binding: a set bound while one
// of its descriptors refers to a released buffer is reported, with the
// descriptor; a set rewritten onto live buffers before it is bound is not.
#include "ComputeTestKit.h"

#include "gpu/device/ch_DescriptorSet.h"

#include <gtest/gtest.h>

using namespace AppCore;
using tarvo::test::ComputeTest;

namespace {

class BoundDescriptors : public ComputeTest {};

TEST_F(BoundDescriptors, ASetBoundOnAReleasedBufferIsReported)
{
    ch_DescriptorSet sets;
    sets.Resize(1);
    sets.Create(&base->GetDevice(), false, {{0, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 2, VK_SHADER_STAGE_COMPUTE_BIT, nullptr}}, 0, {},
                VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT, 0);
    VkOwner<VkPipelineLayout> layout = base->CreatePipelineLayout({sets.Layouts.at(0).get()}, {});
    const auto buffer = [this] { return base->CreateBuffer(16, VK_BUFFER_USAGE_STORAGE_BUFFER_BIT, VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT); };
    ch_Buffer kept = buffer(), released = buffer();
    sets.Update(0, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 0, 0,
                std::vector<VkDescriptorBufferInfo>{{kept.Buffer.get(), 0, VK_WHOLE_SIZE}, {released.Buffer.get(), 0, VK_WHOLE_SIZE}});

    VkOwner<VkCommandPool> pool = base->CreateCommandPool(base->GetComputeQueue().Family, 0);
    std::vector<VkOwner<VkCommandBuffer>> commands = base->AllocateCommandBuffers(pool.get(), VK_COMMAND_BUFFER_LEVEL_PRIMARY, 1);
    const vk::CommandBuffer recorder(commands.front().get());
    recorder.begin(vk::CommandBufferBeginInfo(vk::CommandBufferUsageFlagBits::eOneTimeSubmit));
    const auto bind = [&] {
        const vk::DescriptorSet set(sets.Sets.at(0).get());
        recorder.bindDescriptorSets(vk::PipelineBindPoint::eCompute, layout.get(), 0, set, {});
    };
    bind();
    EXPECT_TRUE(descriptors->Faults().empty()) << descriptors->FaultText();
    released.Reset();
    bind();
    bind();
    EXPECT_EQ(descriptors->Faults(), std::vector<std::string>{"set 0 binding 0 element 1 is bound on a released buffer"});
    EXPECT_NE(descriptors->FaultText().find("(2 times)"), std::string::npos) << descriptors->FaultText();
    EXPECT_EQ(descriptors->SetsChecked(), 3u);

    // Rewritten onto a live buffer, the set binds cleanly again.
    sets.Update(0, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 0, 1, VkDescriptorBufferInfo{kept.Buffer.get(), 0, VK_WHOLE_SIZE});
    bind();
    EXPECT_NE(descriptors->FaultText().find("(2 times)"), std::string::npos) << descriptors->FaultText();
    recorder.end();
    // The faults made on purpose here are not the test's own failure.
    descriptors.reset();
    descriptors = std::make_unique<tarvo::test::BoundDescriptorCheck>();
}

TEST_F(BoundDescriptors, OneCheckAtATime)
{
    EXPECT_THROW(tarvo::test::BoundDescriptorCheck second, std::logic_error);
    EXPECT_TRUE(descriptors->Faults().empty());
}

} // namespace
