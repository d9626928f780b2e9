// The remap kernel: one dispatch of 108 workgroups over the INDEX group.
#include "gpu/compute/c_COM_Remap.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <vulkan/vulkan.hpp>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

#include "core/system/LogManager.h"

namespace AppCore {

// Replaces each entry of an INDEX buffer group by the MAP entry it points at, in one compute
// dispatch. With INDEX {2, 0} and MAP {7, 8, 9}, INDEX becomes {9, 7}. Run derives the entry count
// and the split of both groups from their buffer sizes, then calls Execute; the descriptor and
// recording methods use what Run stored. Both groups belong to the caller and must outlive the GPU
// work.
COM_Remap::COM_Remap(VkPipelineBase& device) : COM_PipelineBase(device) { m_Name = "COM_Remap"; }

COM_Remap::~COM_Remap() { m_SpecializationData.clear(); }

bool COM_Remap::Run(std::vector<ch_Buffer>* index, std::vector<ch_Buffer>* map)
{
    if (index == nullptr || map == nullptr)
        return false;
    if (index->size() > m_MaxBuffersPerGroup || map->size() > m_MaxBuffersPerGroup) {
        // Entries in buffers past the descriptor array would be left untouched.
        Report::Error(PrintfText("[Error] %s::Run - A buffer group holds more than %u buffers ", m_Name.c_str(), m_MaxBuffersPerGroup));
        return false;
    }
    m_Index = index;
    m_Map = map;
    m_ElementSize = 4;
    m_MultiBuffer = index->size() > 1;
    uint64_t bytes = 0;
    // The entry count comes from the sizes of all INDEX buffers, so every entry they have room for
    // is remapped: buffers of 4000 and 2000 bytes make 1500 entries.
    for (const ch_Buffer& buffer : *index)
        bytes += buffer.Size;
    m_EntryCount = bytes / m_ElementSize;
    // The last two values are the entries per buffer of INDEX and of MAP, which may be split
    // differently. With 1000 entries per buffer, entry 1200 is entry 200 of buffer 1.
    m_PushConstants = {static_cast<uint32_t>(m_EntryCount), m_Partitions,
                       static_cast<uint32_t>(index->at(0).Size / m_ElementSize),
                       static_cast<uint32_t>(map->at(0).Size / m_ElementSize)};
    return Execute();
}

// INDEX is set 0 and MAP set 1, each with a single binding; UpdateDescriptorSets must write them
// in the same order.
void COM_Remap::CreateDescriptorSet() { CreateKernelSets({{GroupBinding()}, {GroupBinding()}}); }

std::vector<VkPushConstantRange> COM_Remap::CreatePushConstantRanges()
{
    return {{VK_SHADER_STAGE_COMPUTE_BIT, 0, sizeof(m_PushConstants)}};
}

void COM_Remap::CreateComputePipelines()
{
    m_PipelineShaders = {ShaderFile(nullptr, "remap")};
    m_SpecializationData = {m_MultiBuffer ? 1 : 0, static_cast<int32_t>(m_MaxBuffersPerGroup)};
    // Taken after the vector is assigned, because the assignment may move its storage and the info
    // keeps a raw pointer to it.
    m_SpecializationInfos = {{static_cast<uint32_t>(m_SpecializationEntries.size()), m_SpecializationEntries.data(),
                              m_SpecializationData.size() * sizeof(int32_t), m_SpecializationData.data()}};
    UsePipelines(m_SubgroupParameter, m_PipelineShaders, m_PipelineLayout.get(), m_PipelineCache.get(), m_SpecializationInfos);
}

void COM_Remap::UpdateDescriptorSets()
{
    WriteDescriptorsInTurn("UpdateInputDS", [this] {
        m_DescriptorSet.Update(0, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 0, 0, GetBufferInfos(*m_Index, m_MaxBuffersPerGroup));
        m_DescriptorSet.Update(1, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 0, 0, GetBufferInfos(*m_Map, m_MaxBuffersPerGroup));
    });
}

void COM_Remap::RecordCommandBuffer()
{
    const vk::CommandBuffer commands(BeginTimedCommands());
    BindKernelSets(commands);
    // Push constants and sets are recorded against the same layout the pipeline is built with, so
    // they stay valid when the pipeline is bound after them.
    commands.pushConstants(m_PipelineLayout.get(), vk::ShaderStageFlagBits::eCompute, 0, sizeof(m_PushConstants),
                           m_PushConstants.data());
    commands.bindPipeline(vk::PipelineBindPoint::eCompute, m_Pipelines.at(0).get());
    // The number of workgroups is fixed, whatever the entry count, and is also pushed to the
    // shader as the second constant.
    commands.dispatch(m_Partitions, 1, 1);
    EndTimedCommands(commands);
}

// Writes the listing to one stream, either the file or a string that is handed to the trace log at
// the end. A group that was never set prints as 0 records.
void COM_Remap::PrintBuffer(int which, const std::string& path)
{
    DebugTrace("PRINTING...      COM_Remap");
    // Without a file the listing is a developer trace, one entry per line.
    if (path.empty() && !DebugTracesOn())
        return;
    const std::vector<ch_Buffer>* group = which == 0 ? m_Index : m_Map;
    std::ofstream file;
    std::ostringstream traced;
    if (!path.empty())
        file.open(path, std::ios::trunc);
    // The cast gives both branches the common type std::ostream, without which the conditional
    // would not compile.
    std::ostream& out = path.empty() ? static_cast<std::ostream&>(traced) : file;
    uint64_t bytes = 0;
    if (group)
        for (const ch_Buffer& buffer : *group)
            bytes += buffer.Size;
    out << "    Buffer: " << (which == 0 ? "INDEX" : "MAP") << " BUFFER\n";
    out << "    Nb Records: " << bytes / m_ElementSize << "\n";
    out << "    Printing...\n";
    for (size_t n = 0; group && n < group->size(); ++n) {
        const ch_Buffer& buffer = (*group)[n];
        const uint64_t count = buffer.Size / m_ElementSize;
        out << "Buffer Partition: " << n << ", Nb Records: " << count << "\n";
        std::vector<uint32_t> values(count);
        try {
            m_PipelineManager.ThreadedCopyDataFromBuffer(count * 4, values.data(), buffer, 0, 1);
        } catch (const std::exception&) {
            // The heading of this buffer is already written; only its values are left out, and the
            // listing goes on with the next buffer.
            continue; // memory the host cannot map
        }
        for (uint32_t v : values)
            out << v << "\n";
    }
    if (path.empty())
        DebugTraceLines(traced.str());
}

} // namespace AppCore
