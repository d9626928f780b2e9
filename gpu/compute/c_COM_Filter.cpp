// The filter kernel: one stage shader, then the three compaction passes.
#include "gpu/compute/c_COM_Filter.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "core/system/ch_Tools.h"

#include <vulkan/vulkan.hpp>

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace AppCore {

namespace {

// Runs one filter pass over a column on the GPU and leaves the passing rows' positions in Index A.
// AddFilterStage stores the test, and Run checks the input, fills the parameter block and hands
// over to Execute, which calls back the pipeline, buffer, descriptor and recording steps below in
// that order. Those steps share the members Run sets, so they rely on its checks and do not repeat
// them. The stage must be added before Run, and Setup must have succeeded. The count and the
// positions can be read once the run's signal value is reached.
constexpr VkBufferUsageFlags kFilterGroupUsage =
    VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
// Coherent memory lets the host write the stage's lists without flushing them before the submit.
constexpr VkMemoryPropertyFlags kFilterHostMemory = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;

// The stage's push constants: value count, mode, first stage, unused.
struct FilterStageConstants {
    // Four 32-bit words, 16 bytes, matching the single range that CreatePushConstantRanges
    // declares.
    uint32_t valueCount, mode, firstStage, unused;
};

// A null result means the kind has no shader for this type. Run tests for it first, because
// CreateComputePipelines passes the name on to ShaderFile, where a null pointer would be turned
// into a std::string.
const char* FilterStageShader(FilterStageKind kind, DataTypes type)
{
    switch (kind) {
    case FilterStageKind::Match: return "filter_flag_match";
    case FilterStageKind::Compare: return type == TEXT ? nullptr : "filter_flag_compare";
    case FilterStageKind::Search: return type == TEXT ? "filter_flag_search" : nullptr;
    }
    return nullptr;
}

} // namespace

COM_Filter::COM_Filter(VkPipelineBase& device) : COM_PipelineBase(device), COM_RadixPasses(device) { m_Name = "COM_Filter"; }

COM_Filter::~COM_Filter()
{
    m_StageBuffers.clear();
    m_IndexB.clear();
    m_IndexA.clear();
}

// The new stage replaces the old one, so the list holds one stage at most. It stays in place for
// later runs until Clear empties it.
void COM_Filter::AddFilterStage(FilterStage stage)
{
    m_Stages.clear();
    m_Stages.push_back(std::move(stage));
}

bool COM_Filter::Run(std::vector<ch_Buffer>* input, uint64_t rows, DataTypes type, std::vector<ch_Buffer>* offsets,
                     std::vector<ch_Buffer>* lengths, uint64_t textBase)
{
    // The type test rests on the order of the enum: whatever comes after TEXT is refused. That
    // also keeps the key width below from being zero, because the numeric types left over are 4 or
    // 8 bytes wide.
    if (input == nullptr || rows == 0 || type > TEXT || m_Stages.size() != 1 ||
        FilterStageShader(m_Stages.front().kind, type) == nullptr)
        return false;
    if (type == TEXT && (offsets == nullptr || lengths == nullptr))
        return false;
    // GetBufferInfos pads a short group but does not cut a long one, so a group larger than the
    // binding has to be stopped here.
    for (const std::vector<ch_Buffer>* group : {input, offsets, lengths})
        if (group && group->size() > m_MaxBuffersPerGroup) {
            Report::Error(PrintfText("[Error] %s::Run - A buffer group holds more than %u buffers ", m_Name.c_str(), m_MaxBuffersPerGroup));
            return false;
        }
    m_Input = input;
    m_Type = type;
    m_Rows = rows;
    // Starting from a fresh block keeps a numeric run from inheriting text values, and the other
    // way round.
    m_Params = RadixParams{};
    m_Params.rows = static_cast<uint32_t>(rows);
    // The 64-bit heap offset travels as two words: 0x100000010 becomes low 0x10 and high 1.
    m_Params.textBaseLo = static_cast<uint32_t>(textBase);
    m_Params.textBaseHi = static_cast<uint32_t>(textBase >> 32);
    if (type == TEXT) {
        m_Offsets = offsets;
        m_Lengths = lengths;
        m_MultiBuffer = input->size() > 1 || offsets->size() > 1;
        // An offset takes 8 bytes, so a first buffer of 8000 bytes means 1000 rows per buffer.
        m_Params.rowsPerBuffer = static_cast<uint32_t>(offsets->at(0).Size / 8);
        m_Params.bytesPerBuffer = static_cast<uint32_t>(input->at(0).Size);
    } else {
        m_KeyWidth = DataTypeSize(type);
        m_MultiBuffer = input->size() > 1;
        m_Params.rowsPerBuffer = static_cast<uint32_t>(input->at(0).Size / m_KeyWidth);
        // Counts whole values only: a 1003-byte buffer of 4-byte values gives 250 rows and 1000
        // bytes, leaving out the 3 bytes at the end.
        m_Params.bytesPerBuffer = static_cast<uint32_t>(m_Params.rowsPerBuffer * m_KeyWidth);
        m_Params.keyWidth = static_cast<uint32_t>(m_KeyWidth);
    }
    return Execute();
}

// Forgets the run and its stage but keeps the pipelines, the weights and the pass buffers, which
// later runs use again. A failed Setup also ends up here, so the stage must then be added again.
// The three group pointers are not owned and are just dropped.
void COM_Filter::Clear()
{
    ResetRun();
    m_IndexA.clear();
    m_IndexB.clear();
    m_Stages.clear();
    m_StageBuffers.clear();
    m_Input = m_Offsets = m_Lengths = nullptr;
}

void COM_Filter::CreateDescriptorSet()
{
    const BindingSpec storage{VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1};
    // The position in this list is the set number: 0 takes the input, 2 the weights, records and
    // bytes, 3 the offsets and 4 the lengths. UpdateDescriptorSets writes by these numbers.
    CreateKernelSets({{GroupBinding()}, PassBindings(), {storage, storage, storage}, {GroupBinding()}, {GroupBinding()},
                      {GroupBinding(), GroupBinding()}});
}

std::vector<VkPushConstantRange> COM_Filter::CreatePushConstantRanges()
{
    return {{VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof(FilterStageConstants)}};
}

void COM_Filter::CreateComputePipelines()
{
    // The stage shader must come first and the compaction files after it, since
    // RecordCommandBuffer pairs its group counts with the pipelines by position.
    m_PipelineShaders = {ShaderFile(DataTypeFolder[m_Type], FilterStageShader(m_Stages.front().kind, m_Type))};
    for (const std::string& file : CompactionShaders(*this))
        m_PipelineShaders.push_back(file);
    const uint32_t typeConstant = m_Type == TEXT ? 0u : static_cast<uint32_t>(m_Type);
    // The blocks must all exist before the infos are built, because each info points into this
    // vector and a later resize would leave it dangling.
    m_SpecializationData.assign(m_PipelineShaders.size(),
                                {m_MultiBuffer ? 1u : 0u, typeConstant, m_Partitions, m_DigitBits, m_MaxBuffersPerGroup});
    m_SpecializationInfos.clear();
    for (const std::array<uint32_t, 5>& block : m_SpecializationData)
        m_SpecializationInfos.push_back({static_cast<uint32_t>(m_SpecializationEntries.size()), m_SpecializationEntries.data(),
                                         sizeof(block), block.data()});
    UsePipelines(m_SubgroupSize, m_PipelineShaders, m_PipelineLayout.get(), m_PipelineCache.get(), m_SpecializationInfos);
}

void COM_Filter::CreateStorageBuffers()
{
    CreatePassBuffers();
    m_NoCaseWeights = m_PipelineManager.CreateBuffer(256, kFilterGroupUsage, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    // The table lies in device-local memory, so it is filled by a copy on the compute queue
    // instead of a direct host write.
    m_PipelineManager.CopyDataToBuffer(m_PipelineManager.GetComputeQueue(), 256, Tools::ascii_map_no_case,
                                       m_NoCaseWeights.Buffer.get(), 0);
    // The sets a numeric run does not use hold valid buffers from the start.
    const VkDescriptorBufferInfo weights{m_NoCaseWeights.Buffer.get(), 0, VK_WHOLE_SIZE};
    for (uint32_t binding = 0; binding < 3; ++binding)
        m_DescriptorSet.Update(2, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, binding, 0, weights);
    WriteUnusedTextSets(m_NoCaseWeights);
    WritePassSet();
}

void COM_Filter::DestroyStorageBuffers()
{
    m_StorageBuffers.clear();
    m_NoCaseWeights = ch_Buffer{};
    m_StageBuffers.clear();
}

void COM_Filter::UpdateStorageBuffers()
{
    CreateIndexGroups();
    // The stage's lists, padded to whole words (never empty).
    const FilterStage& stage = m_Stages.front();
    std::vector<uint32_t> records = stage.records;
    // At least four words, so that a stage without records still gives a buffer that can be
    // created and bound. The real count goes to the shader as valueCount.
    records.resize(std::max<size_t>(records.size(), 4), 0);
    std::vector<unsigned char> bytes = stage.bytes;
    // Rounds up to a multiple of four with a minimum of 4: 5 bytes become 8, and 0 become 4.
    bytes.resize(std::max<size_t>((bytes.size() + 3) / 4 * 4, 4), 0);
    m_StageBuffers.clear();
    m_StageBuffers.push_back(m_PipelineManager.CreateBuffer(records.size() * 4, kFilterGroupUsage, kFilterHostMemory));
    m_PipelineManager.DirectCopyDataToBuffer(records.size() * 4, records.data(), m_StageBuffers.back(), 0);
    m_StageBuffers.push_back(m_PipelineManager.CreateBuffer(bytes.size(), kFilterGroupUsage, kFilterHostMemory));
    m_PipelineManager.DirectCopyDataToBuffer(bytes.size(), bytes.data(), m_StageBuffers.back(), 0);
}

void COM_Filter::UpdateDescriptorSets()
{
    // The writes run inside the callback, after dsWaitVal is reached, so a set is not changed
    // while earlier work up to that value still uses it.
    WriteDescriptorsInTurn("UpdateInputDS", [this] {
        const uint32_t n = m_MaxBuffersPerGroup;
        m_DescriptorSet.Update(0, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 0, 0, GetBufferInfos(*m_Input, n));
        m_DescriptorSet.Update(2, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 0, 0,
                               VkDescriptorBufferInfo{m_NoCaseWeights.Buffer.get(), 0, VK_WHOLE_SIZE});
        for (uint32_t b = 0; b < 2; ++b)
            m_DescriptorSet.Update(2, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, b + 1, 0,
                                   VkDescriptorBufferInfo{m_StageBuffers.at(b).Buffer.get(), 0, VK_WHOLE_SIZE});
        if (m_Type == TEXT) {
            m_DescriptorSet.Update(3, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 0, 0, GetBufferInfos(*m_Offsets, n));
            m_DescriptorSet.Update(4, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 0, 0, GetBufferInfos(*m_Lengths, n));
        } else {
            // After a text run these sets would still name that column's buffers, which may be
            // gone by now. Pointing them at the weights keeps them valid.
            WriteUnusedTextSets(m_NoCaseWeights);
        }
        WriteIndexSet();
    });
}

void COM_Filter::RecordCommandBuffer()
{
    const vk::CommandBuffer commands(BeginTimedCommands());
    BindKernelSets(commands);
    const FilterStage& stage = m_Stages.front();
    const FilterStageConstants constants{stage.valueCount, stage.mode, 1, 0};
    commands.pushConstants(m_PipelineLayout.get(), vk::ShaderStageFlagBits::eCompute, 0, sizeof constants, &constants);
    // One group count per pipeline: the stage and two of the compaction passes run one group per
    // partition, while the pass between them runs a single group.
    RecordPipelineSequence(commands, {m_Partitions, m_Partitions, 1, m_Partitions});
    EndTimedCommands(commands);
}

void COM_Filter::GetOutputCount() { m_OutputCount = ReadCompactionCount(m_PipelineManager, *this); }

void COM_Filter::GetResults(unsigned char* destination)
{
    if (m_OutputCount == 0)
        GetOutputCount();
    CopyIndexEntries(m_PipelineManager, m_IndexA, m_OutputCount, destination);
}

} // namespace AppCore
