// The deduplication kernel, chained after the radix sort on its descriptor
// sets, and the compaction helpers it shares with the filter kernel.
#include "gpu/compute/c_COM_Dedup.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <vulkan/vulkan.hpp>

#include <algorithm>
#include <cstdio>

namespace AppCore {

COM_Dedup::COM_Dedup(VkPipelineBase& device, COM_RadixSort& sort) : COM_PipelineBase(device), m_Sort(sort)
{
    m_Name = "COM_Dedup";
}

COM_Dedup::~COM_Dedup() { m_SpecializationData.clear(); }

// Sort and deduplication form one chain on the timeline: with submitSignalVal 6 and dedupSignalVal
// 7, the sort signals 6, and this kernel waits for 6 and signals 7.
bool COM_Dedup::Setup(const VkSemaphore* timelineSemaphore, uint64_t dsWaitVal, uint64_t submitWaitVal, uint64_t submitSignalVal,
                      uint64_t dedupSignalVal)
{
    if (!m_Sort.Setup(timelineSemaphore, dsWaitVal, submitWaitVal, submitSignalVal)) {
        Clear();
        return false;
    }
    // Timeline values must strictly increase, so equal values are refused too. The sort is already
    // set up by now, which is why Clear resets it as well.
    if (submitSignalVal >= dedupSignalVal) {
        Report::Error(PrintfText("[Error] %s::Execute - submitSignalVal (%u) must be > submitWaitVal (%u) ", m_Name.c_str(), static_cast<unsigned>(dedupSignalVal), static_cast<unsigned>(submitSignalVal)));
        Clear();
        return false;
    }
    // No host step: the submission waits on the GPU for the sort's signal.
    return COM_PipelineBase::Setup(timelineSemaphore, 0, submitSignalVal, dedupSignalVal);
}

bool COM_Dedup::Run(std::vector<ch_Buffer>* input, uint64_t rows, DataTypes type, uint64_t keyLength,
                    std::vector<ch_Buffer>* offsets, std::vector<ch_Buffer>* lengths, uint64_t textBase, int caseMode,
                    const std::string& mode)
{
    if (input == nullptr)
        return false;
    // Only the exact text "sorted" sets the flag; it reaches the shaders as the sixth
    // specialization constant.
    m_Sorted = mode == "sorted";
    // The sort goes first because the steps below take their type, partition count, layouts and
    // descriptor sets from it.
    if (!m_Sort.Run(input, rows, type, keyLength, offsets, lengths, textBase, caseMode))
        return false;
    return Execute();
}

void COM_Dedup::Clear()
{
    ResetRun();
    // Zero marks the count as unread, so the next GetResults fetches it again.
    m_OutputCount = 0;
    m_Sort.Clear();
}

void COM_Dedup::CreatePipelineLayout()
{
    std::vector<VkDescriptorSetLayout> layouts;
    // The handles are borrowed and the sort keeps ownership. Their order gives the set numbers,
    // which RecordCommandBuffer must match when it binds the sets from 0.
    for (const VkOwner<VkDescriptorSetLayout>& layout : m_Sort.GetDescriptorSet()->Layouts)
        layouts.push_back(layout.get());
    VkOwner<VkPipelineLayout> made = m_PipelineManager.CreatePipelineLayout(layouts, CreatePushConstantRanges());
    m_PipelineLayout = std::move(made);
}

void COM_Dedup::CreateComputePipelines()
{
    const DataTypes type = m_Sort.m_Type;
    m_PipelineShaders = {ShaderFile(DataTypeFolder[type], "dedup_flag")};
    for (const std::string& file : CompactionShaders(*this))
        m_PipelineShaders.push_back(file);
    // For TEXT this slot carries case handling instead of the type: m_CaseMode 0 or above gives 1,
    // a negative one 0. Other types pass their enum value.
    const uint32_t typeConstant = type == TEXT ? (m_Sort.m_CaseMode >= 0 ? 1u : 0u) : static_cast<uint32_t>(type);
    m_SpecializationData.assign(m_PipelineShaders.size(), {m_Sort.m_MultiBuffer ? 1u : 0u, typeConstant, m_Sort.m_Partitions,
                                                           m_Sort.m_DigitBits, m_Sort.m_MaxBuffersPerGroup, m_Sorted ? 1u : 0u});
    m_SpecializationInfos.clear();
    // Each info points into m_SpecializationData, so that vector must be completely filled before
    // this loop and stay unresized while the infos are in use. Iterating by reference matters: a
    // copy's address would dangle.
    for (const std::array<uint32_t, 6>& block : m_SpecializationData)
        m_SpecializationInfos.push_back({static_cast<uint32_t>(m_SpecializationEntries.size()), m_SpecializationEntries.data(),
                                         sizeof(block), block.data()});
    UsePipelines(m_Sort.m_SubgroupSize, m_PipelineShaders, m_PipelineLayout.get(), m_PipelineCache.get(), m_SpecializationInfos);
}

void COM_Dedup::RecordCommandBuffer()
{
    const vk::CommandBuffer commands(BeginTimedCommands());
    std::vector<vk::DescriptorSet> sets;
    for (const VkOwner<VkDescriptorSet>& set : m_Sort.GetDescriptorSet()->Sets)
        sets.emplace_back(set.get());
    commands.bindDescriptorSets(vk::PipelineBindPoint::eCompute, m_PipelineLayout.get(), 0, sets, {});
    const uint32_t parts = m_Sort.m_Partitions;
    // Group counts in pass order: with 8 partitions they are 8, 8, 1 and 8.
    RecordPipelineSequence(commands, {parts, parts, 1, parts});
    EndTimedCommands(commands);
}

void COM_Dedup::GetOutputCount() { m_OutputCount = ReadCompactionCount(m_PipelineManager, m_Sort); }

void COM_Dedup::GetResults(unsigned char* destination)
{
    // The count is cached after the first read; a result with no rows looks unread and is read
    // again on each call.
    if (m_OutputCount == 0)
        GetOutputCount();
    // The surviving entries lie in the sort's index buffer, not in one of this kernel's own;
    // destination needs room for m_OutputCount of them.
    CopyIndexEntries(m_PipelineManager, m_Sort.m_IndexA, m_OutputCount, destination);
}

} // namespace AppCore
