// The statistics kernel: one dispatch, one invocation per piece of rows.
#include "gpu/compute/c_COM_Reduce.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <vulkan/vulkan.hpp>

#include <cstdio>
#include <stdexcept>

namespace AppCore {

namespace {

// Computes count, sum, minimum and maximum for each piece of a numeric column on the GPU. Run
// turns the request into four parameters, and these size the result buffer, fill the uniform block
// and set the number of dispatches. A long piece is walked in several dispatches, told apart by a
// pushed run number. GetResults then copies one ReducePiece per piece out of host-visible memory,
// and must wait until the GPU has finished.
constexpr VkBufferUsageFlags kReduceUsage =
    VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
// Coherent memory lets the host write the parameters and read the results without explicit flush
// or invalidate calls.
constexpr VkMemoryPropertyFlags kReduceHostMemory = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
// Invocations per workgroup, used to turn a number of pieces into a number of workgroups. It has
// to agree with the shader's local size.
constexpr uint32_t kReduceGroupSize = 64;
// Rows of each piece one dispatch walks (the shader's RUN).
constexpr uint32_t kReduceRunRows = 4096;

} // namespace

COM_Reduce::COM_Reduce(VkPipelineBase& device) : COM_PipelineBase(device) { m_Name = "COM_Reduce"; }

COM_Reduce::~COM_Reduce() { m_Input = nullptr; }

bool COM_Reduce::Run(std::vector<ch_Buffer>* input, uint64_t rows, DataTypes type, uint32_t pieceRows)
{
    if (input == nullptr || rows == 0 || pieceRows == 0 || type > INT)
        return false;
    const VulkanParameters& params = m_PipelineManager.GetVulkanParameters();
    // Even 4-byte columns need this, since sums and extremes are gathered as 64-bit integers or
    // doubles.
    if (!params.ShaderInt64 || !params.ShaderFloat64) {
        Report::Error(PrintfText("[Error] %s::Run - The device has no 64-bit numbers in shaders ", m_Name.c_str()));
        return false;
    }
    if (input->size() > m_MaxBuffersPerGroup) {
        Report::Error(PrintfText("[Error] %s::Run - A buffer group holds more than %u buffers ", m_Name.c_str(), m_MaxBuffersPerGroup));
        return false;
    }
    m_Input = input;
    m_Type = type;
    m_MultiBuffer = input->size() > 1;
    // Rounded up so that a short last piece still counts: 10000 rows in pieces of 4096 give 3
    // pieces, the last with 1808 rows.
    const uint64_t pieces = (rows + pieceRows - 1) / pieceRows;
    m_Params = {static_cast<uint32_t>(rows), static_cast<uint32_t>(input->at(0).Size / DataTypeSize(type)), pieceRows,
                static_cast<uint32_t>(pieces)};
    return Execute();
}

void COM_Reduce::Clear()
{
    COM_PipelineBase::Clear();
    m_Input = nullptr;
}

void COM_Reduce::CreateDescriptorSet()
{
    CreateKernelSets({{GroupBinding()}, {{VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1}, {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1}}});
}

std::vector<VkPushConstantRange> COM_Reduce::CreatePushConstantRanges()
{
    // The only push constant is the run number; all that stays the same between dispatches is in
    // the uniform block.
    return {{VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof(uint32_t)}};
}

void COM_Reduce::CreateComputePipelines()
{
    m_PipelineShaders = {ShaderFile("NUMERIC", "reduce_pieces")};
    // The order follows m_SpecializationEntries: the type at byte 0, the descriptor array size at
    // byte 4. The info below keeps pointers to both members, so they must be filled and stay in
    // place while the pipeline is built.
    m_SpecializationData = {static_cast<uint32_t>(m_Type), m_MaxBuffersPerGroup};
    m_SpecializationInfos = {{static_cast<uint32_t>(m_SpecializationEntries.size()), m_SpecializationEntries.data(),
                              sizeof m_SpecializationData, m_SpecializationData.data()}};
    UsePipelines(32, m_PipelineShaders, m_PipelineLayout.get(), m_PipelineCache.get(), m_SpecializationInfos);
}

void COM_Reduce::UpdateStorageBuffers()
{
    m_StorageBuffers.clear();
    // Each piece takes 32 bytes, so 3 pieces need 96. The order of these two pushes matters, as
    // the descriptors and GetResults find the buffers by index.
    m_StorageBuffers.push_back(
        m_PipelineManager.CreateBuffer(static_cast<uint64_t>(m_Params[3]) * sizeof(ReducePiece), kReduceUsage, kReduceHostMemory));
    m_StorageBuffers.push_back(m_PipelineManager.CreateBuffer(sizeof m_Params, VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, kReduceHostMemory));
    m_PipelineManager.DirectCopyDataToBuffer(sizeof m_Params, m_Params.data(), m_StorageBuffers[1], 0);
}

void COM_Reduce::UpdateDescriptorSets()
{
    WriteDescriptorsInTurn("UpdateInputDS", [this] {
        m_DescriptorSet.Update(0, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 0, 0, GetBufferInfos(*m_Input, m_MaxBuffersPerGroup));
        m_DescriptorSet.Update(1, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 0, 0,
                               VkDescriptorBufferInfo{m_StorageBuffers[0].Buffer.get(), 0, VK_WHOLE_SIZE});
        m_DescriptorSet.Update(1, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1, 0,
                               VkDescriptorBufferInfo{m_StorageBuffers[1].Buffer.get(), 0, VK_WHOLE_SIZE});
    });
}

void COM_Reduce::RecordCommandBuffer()
{
    const vk::CommandBuffer commands(BeginTimedCommands());
    BindKernelSets(commands);
    commands.bindPipeline(vk::PipelineBindPoint::eCompute, m_Pipelines.at(0).get());
    // A piece of 10000 rows takes 3 runs, covering rows 0 to 4095, 4096 to 8191 and 8192 to 9999
    // of every piece.
    const uint32_t runs = (m_Params[2] + kReduceRunRows - 1) / kReduceRunRows;
    for (uint32_t run = 0; run < runs; ++run) {
        // Each run carries on with the pieces of the run before, so its writes must be finished
        // and visible first.
        if (run > 0)
            RecordPassBarrier(commands);
        commands.pushConstants(m_PipelineLayout.get(), vk::ShaderStageFlagBits::eCompute, 0, sizeof run, &run);
        // Every run covers all pieces, one invocation each: 100 pieces need 2 workgroups, which
        // start 128 invocations, 28 of them without a piece.
        commands.dispatch((m_Params[3] + kReduceGroupSize - 1) / kReduceGroupSize, 1, 1);
    }
    EndTimedCommands(commands);
}

std::vector<ReducePiece> COM_Reduce::GetResults()
{
    std::vector<ReducePiece> pieces;
    if (m_StorageBuffers.empty())
        return pieces; // no accepted run since the last Clear
    pieces.resize(m_Params[3]);
    m_PipelineManager.ThreadedCopyDataFromBuffer(pieces.size() * sizeof(ReducePiece), pieces.data(), m_StorageBuffers[0], 0, 1);
    return pieces;
}

} // namespace AppCore
