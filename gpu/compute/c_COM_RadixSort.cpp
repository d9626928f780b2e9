// The passes the two radix sorts share, and the sort of a column's rows.
#include "gpu/compute/c_COM_RadixSort.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "core/system/ch_Tools.h"

#include <vulkan/vulkan.hpp>

#include <cstdio>
#include <stdexcept>

namespace AppCore {

namespace {

// One usage set serves the histogram buffer, both index groups and the collation tables. The
// transfer bits are needed as well as the storage bit: the tables are filled by queue copies, and
// ReadCompactionCount copies out of the histogram buffer.
constexpr VkBufferUsageFlags kRadixGroupUsage =
    VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
// Coherent memory lets the host write the parameters and read m_IndexA without flushing or
// invalidating mapped ranges.
constexpr VkMemoryPropertyFlags kRadixHostMemory = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;
// Text digits are 9 bits (a byte's weight + 1, 0 past the end of the text).
constexpr uint32_t kLargestBuckets = 512;

// Rounds up to a multiple of alignment: 1000 with alignment 256 gives (1000 + 255) / 256 = 4, so
// 1024. An alignment of 0 returns the value as it is instead of dividing by zero.
uint64_t RadixAlignUp(uint64_t value, uint64_t alignment) { return alignment ? (value + alignment - 1) / alignment * alignment : value; }

} // namespace

// ---- Shared passes ----------------------------------------------------------------

COM_RadixPasses::COM_RadixPasses(VkPipelineBase& device) : COM_PipelineBase(device) {}

// Makes the two buffers that do not depend on the row count. Their order is fixed, since other
// methods index them: m_StorageBuffers[0] holds the histogram followed by the prefix sums,
// m_StorageBuffers[1] the parameters.
void COM_RadixPasses::CreatePassBuffers()
{
    // The prefix sums are bound at a non-zero offset of the shared buffer, and Vulkan requires
    // storage descriptor offsets to be multiples of this limit.
    const uint64_t alignment = m_PipelineManager.GetPhysicalDeviceLimits().minStorageBufferOffsetAlignment;
    m_HistogramOffset = 0;
    // Sized for 512 buckets of 4 bytes even when the digits have 8 bits, so the same buffer fits
    // numeric and text sorts. With 64 partitions this is 65 * 512 * 4 = 133,120 bytes before
    // rounding.
    m_HistogramSize = RadixAlignUp(static_cast<uint64_t>(m_Partitions + 1) * kLargestBuckets * 4, alignment);
    m_PrefixOffset = m_HistogramSize;
    m_PrefixSize = m_HistogramSize;
    m_StorageBuffers.clear();
    m_StorageBuffers.push_back(m_PipelineManager.CreateBuffer(m_HistogramSize + m_PrefixSize, kRadixGroupUsage,
                                                              VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT));
    m_StorageBuffers.push_back(m_PipelineManager.CreateBuffer(sizeof(RadixParams), VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT, kRadixHostMemory));
}

// The layout of set 1: histogram, prefix sums, parameters. The order must match the binding
// numbers 0, 1 and 2 that WritePassSet writes.
std::vector<COM_PipelineBase::BindingSpec> COM_RadixPasses::PassBindings() const
{
    return {{VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1}, {VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1}, {VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 1}};
}

void COM_RadixPasses::WritePassSet()
{
    const VkBuffer storage = m_StorageBuffers.at(0).Buffer.get();
    m_DescriptorSet.Update(1, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 0, 0, VkDescriptorBufferInfo{storage, m_HistogramOffset, m_HistogramSize});
    m_DescriptorSet.Update(1, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, 0, VkDescriptorBufferInfo{storage, m_PrefixOffset, m_PrefixSize});
    m_DescriptorSet.Update(1, VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER, 2, 0,
                           VkDescriptorBufferInfo{m_StorageBuffers.at(1).Buffer.get(), 0, sizeof(RadixParams)});
}

// Points every element of the offset and length arrays (sets 3 and 4) at filler. BindKernelSets
// binds all sets whatever the column type, so these need live buffers even when no text is sorted.
void COM_RadixPasses::WriteUnusedTextSets(const ch_Buffer& filler)
{
    const std::vector<VkDescriptorBufferInfo> infos(m_MaxBuffersPerGroup, {filler.Buffer.get(), 0, VK_WHOLE_SIZE});
    m_DescriptorSet.Update(3, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 0, 0, infos);
    m_DescriptorSet.Update(4, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 0, 0, infos);
}

// Five 32-bit values, 20 bytes; the size must stay equal to that of the constants array pushed in
// RecordPasses.
std::vector<VkPushConstantRange> COM_RadixPasses::PassPushConstants() const
{
    return {{VK_SHADER_STAGE_COMPUTE_BIT, 0, 5 * sizeof(uint32_t)}};
}

// Chooses the three shaders of a pass and their constants. The order counting, partition,
// scattering is what m_PipelineIndices refers to when RecordPasses binds pipelines.
void COM_RadixPasses::CreatePassPipelines(const char* typeFolder, const std::string& prefix, uint32_t typeConstant)
{
    m_PipelineShaders = {ShaderFile(typeFolder, prefix + "_counting"), ShaderFile(typeFolder, prefix + "_partition"),
                         ShaderFile(typeFolder, prefix + "_scattering")};
    // The values follow the order of m_SpecializationEntries, so a change here needs the same
    // change there. They are kept in a member because VkSpecializationInfo only points to its
    // data.
    m_SpecializationData.assign(3, {m_MultiBuffer ? 1u : 0u, typeConstant, m_Partitions, m_DigitBits, m_MaxBuffersPerGroup});
    m_SpecializationInfos.clear();
    // The loop must take each block by reference: a copy would leave block.data() pointing to a
    // variable that is gone when UsePipelines reads it.
    for (const std::array<uint32_t, 5>& block : m_SpecializationData)
        m_SpecializationInfos.push_back({static_cast<uint32_t>(m_SpecializationEntries.size()), m_SpecializationEntries.data(),
                                         sizeof(block), block.data()});
    UsePipelines(m_SubgroupSize, m_PipelineShaders, m_PipelineLayout.get(), m_PipelineCache.get(), m_SpecializationInfos);
}

// Makes the two index groups for m_Rows entries of 4 bytes and uploads the run's parameters.
// m_Rows and m_Params must be set first, as Run does.
void COM_RadixPasses::CreateIndexGroups()
{
    // Index buffers are cut at the same row count as the column's buffers: 1,000 rows per buffer
    // gives pieces of 4,000 bytes.
    const uint64_t piece = static_cast<uint64_t>(m_Params.rowsPerBuffer) * 4;
    // Both old groups are released before the new ones are allocated, so two generations never
    // take up memory together.
    m_IndexA.clear();
    m_IndexB.clear();
    // m_IndexA is host-visible because GetResults copies the final order from it; m_IndexB serves
    // the GPU alone and is device-local.
    m_IndexA = m_PipelineManager.CreateBufferGroup(m_Rows * 4, kRadixGroupUsage, kRadixHostMemory, 0, 0, piece);
    m_IndexB = m_PipelineManager.CreateBufferGroup(m_Rows * 4, kRadixGroupUsage, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, 0, 0, piece);
    m_PipelineManager.DirectCopyDataToBuffer(sizeof m_Params, &m_Params, m_StorageBuffers.at(1), 0);
}

void COM_RadixPasses::WriteIndexSet()
{
    m_DescriptorSet.Update(5, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 0, 0, GetBufferInfos(m_IndexA, m_MaxBuffersPerGroup));
    m_DescriptorSet.Update(5, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, 0, GetBufferInfos(m_IndexB, m_MaxBuffersPerGroup));
}

// Records passes m_FirstPass up to but not including m_EndPass, each as counting, prefix sums and
// scattering. The command buffer must already be begun, and the caller ends it.
void COM_RadixPasses::RecordPasses(VkCommandBuffer handle)
{
    const vk::CommandBuffer commands(handle);
    const vk::QueryPool queries(m_ComputeResources->queryPool.get());
    // Vulkan requires queries to be reset before they are written again, so this comes before the
    // first timestamp.
    commands.resetQueryPool(queries, 0, 2);
    commands.writeTimestamp(vk::PipelineStageFlagBits::eComputeShader, queries, 0);
    BindKernelSets(handle);
    for (uint32_t p = m_FirstPass; p < m_EndPass; ++p) {
        // Pass number, upper-half flag, pass count, first-pass flag and direction flag. The last
        // one counts back from the end, so the final pass gets 1 whether the number of passes is
        // odd or even. Passes 0 to 3 of 4 get upper-half flags 0, 0, 1, 1 and direction flags 0,
        // 1, 0, 1.
        const uint32_t constants[5] = {p, p >= m_PassCount / 2 ? 1u : 0u, m_PassCount, p == m_FirstPass ? 1u : 0u,
                                       (m_EndPass - 1 - p) % 2 == 0 ? 1u : 0u};
        commands.pushConstants(m_PipelineLayout.get(), vk::ShaderStageFlagBits::eCompute, 0, sizeof constants, constants);
        commands.bindPipeline(vk::PipelineBindPoint::eCompute, m_Pipelines.at(m_PipelineIndices[0]).get());
        commands.dispatch(m_Partitions, 1, 1);
        // Each step reads what the one before wrote, so every dispatch is followed by a barrier;
        // the one after scattering protects the next pass.
        RecordPassBarrier(commands);
        commands.bindPipeline(vk::PipelineBindPoint::eCompute, m_Pipelines.at(m_PipelineIndices[1]).get());
        commands.dispatch(1, 1, 1);
        RecordPassBarrier(commands);
        commands.bindPipeline(vk::PipelineBindPoint::eCompute, m_Pipelines.at(m_PipelineIndices[2]).get());
        commands.dispatch(m_Partitions, 1, 1);
        RecordPassBarrier(commands);
    }
    commands.writeTimestamp(vk::PipelineStageFlagBits::eComputeShader, queries, 1);
    RecordResultBarrier(handle);
}

// ---- Sort of a column's rows ------------------------------------------------------

COM_RadixSort::COM_RadixSort(VkPipelineBase& device) : COM_PipelineBase(device), COM_RadixPasses(device)
{
    m_Name = "COM_RadixSort";
}

COM_RadixSort::~COM_RadixSort()
{
    m_SpecializationData.clear();
    AsciiBuffers.clear();
    m_IndexB.clear();
    m_IndexA.clear();
}

// Checks the request, derives the run's parameters and starts it through Execute, which needs a
// successful Setup. The groups are kept as pointers and must not be empty; they and their buffers
// must stay alive until the run has finished. Wait must come before GetResults.
bool COM_RadixSort::Run(std::vector<ch_Buffer>* input, uint64_t rows, DataTypes type, uint64_t keyLength,
                        std::vector<ch_Buffer>* offsets, std::vector<ch_Buffer>* lengths, uint64_t textBase, int caseMode,
                        uint32_t firstPass, uint32_t endPass)
{
    // The comparison relies on the enum's order: it turns away UINT and NOTYPE, which lie after
    // TEXT.
    if (input == nullptr || rows == 0 || type > TEXT)
        return false;
    // A zero keyLength must be refused, as m_PassCount - 1 below would wrap around. caseMode is -1
    // for no collation table, or else an index into AsciiBuffers.
    if (type == TEXT && (offsets == nullptr || lengths == nullptr || keyLength == 0 || caseMode < -1 || caseMode > 1))
        return false;
    // The descriptor arrays have m_MaxBuffersPerGroup elements, so a larger group could not be
    // bound whole.
    for (const std::vector<ch_Buffer>* group : {input, offsets, lengths})
        if (group && group->size() > m_MaxBuffersPerGroup) {
            Report::Error(PrintfText("[Error] %s::Run - A buffer group holds more than %u buffers ", m_Name.c_str(), m_MaxBuffersPerGroup));
            return false;
        }
    m_Input = input;
    m_Type = type;
    m_Rows = rows;
    m_DigitBits = 8;
    m_Params = RadixParams{};
    m_Params.rows = static_cast<uint32_t>(rows);
    // The 64-bit base travels as two 32-bit halves: 4,294,967,312 becomes low 16 and high 1.
    m_Params.textBaseLo = static_cast<uint32_t>(textBase);
    m_Params.textBaseHi = static_cast<uint32_t>(textBase >> 32);
    if (type == TEXT) {
        m_KeyWidth = keyLength;
        m_CaseMode = caseMode;
        m_Collation = caseMode >= 0 ? &AsciiBuffers.at(static_cast<size_t>(caseMode)) : nullptr;
        m_Offsets = offsets;
        m_Lengths = lengths;
        m_MultiBuffer = input->size() > 1 || offsets->size() > 1;
        m_DigitBits = 9;
        // For text the rows per buffer come from the offsets, 8 bytes each, since the text buffers
        // hold rows of varying length.
        m_Params.rowsPerBuffer = static_cast<uint32_t>(offsets->at(0).Size / 8);
        m_Params.bytesPerBuffer = static_cast<uint32_t>(input->at(0).Size);
    } else {
        m_KeyWidth = DataTypeSize(type);
        m_MultiBuffer = input->size() > 1;
        // Only whole elements count: a 1,004-byte buffer of 8-byte values gives 125 rows, and
        // bytesPerBuffer becomes 1,000.
        m_Params.rowsPerBuffer = static_cast<uint32_t>(input->at(0).Size / m_KeyWidth);
        m_Params.bytesPerBuffer = static_cast<uint32_t>(m_Params.rowsPerBuffer * m_KeyWidth);
    }
    m_Params.keyWidth = static_cast<uint32_t>(m_KeyWidth);
    // One pass per key byte.
    m_PassCount = static_cast<uint32_t>(m_KeyWidth);
    // The pass range is clamped so that at least one pass runs; an endPass of 0 means up to the
    // last. With 4 passes, firstPass 6 and endPass 2 become 3 and 4.
    m_FirstPass = std::min(firstPass, m_PassCount - 1);
    m_EndPass = endPass == 0 || endPass > m_PassCount ? m_PassCount : endPass;
    if (m_EndPass <= m_FirstPass)
        m_EndPass = m_FirstPass + 1;
    return Execute();
}

// Drops the state of one run, including the index groups, so results must be fetched before. The
// histogram buffer, the parameters and the collation tables stay for the next run.
void COM_RadixSort::Clear()
{
    m_PipelineIndices = {0, 1, 2};
    ResetRun();
    m_IndexA.clear();
    m_IndexB.clear();
    m_Collation = nullptr;
    m_CaseMode = -1;
    m_Input = m_Offsets = m_Lengths = nullptr;
}

void COM_RadixSort::CreateDescriptorSet()
{
    // The position in this list is the set number used by the Update calls: 0 input, 1 pass
    // buffers, 2 collation table, 3 offsets, 4 lengths, 5 the two index groups.
    CreateKernelSets({{GroupBinding()}, PassBindings(), {{VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1}}, {GroupBinding()}, {GroupBinding()},
                      {GroupBinding(), GroupBinding()}});
}

void COM_RadixSort::CreateComputePipelines()
{
    // The constant has two meanings: for text it tells whether a collation table applies,
    // otherwise it is the type code.
    CreatePassPipelines(DataTypeFolder[m_Type], "sort", m_Type == TEXT ? (m_CaseMode >= 0 ? 1u : 0u) : static_cast<uint32_t>(m_Type));
}

void COM_RadixSort::CreateStorageBuffers()
{
    CreatePassBuffers();
    AsciiBuffers.clear();
    // The table order must match caseMode: 0 takes the table without case, 1 the one with case.
    for (const unsigned char* table : {Tools::ascii_map_no_case, Tools::ascii_map_with_case}) {
        AsciiBuffers.push_back(m_PipelineManager.CreateBuffer(256, kRadixGroupUsage, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT));
        m_PipelineManager.CopyDataToBuffer(m_PipelineManager.GetComputeQueue(), 256, table, AsciiBuffers.back().Buffer.get(), 0);
    }
    // It pointed into AsciiBuffers, whose elements have just been replaced.
    m_Collation = nullptr;
    // The text sets hold valid buffers from the start, so binding them for a
    // numeric sort never binds empty descriptors.
    m_DescriptorSet.Update(2, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 0, 0, VkDescriptorBufferInfo{AsciiBuffers[0].Buffer.get(), 0, VK_WHOLE_SIZE});
    WriteUnusedTextSets(AsciiBuffers[0]);
    WritePassSet();
}

void COM_RadixSort::DestroyStorageBuffers()
{
    m_StorageBuffers.clear();
    AsciiBuffers.clear();
}

// New index groups on each update mean new buffer handles, so UpdateDescriptorSets has to follow.
void COM_RadixSort::UpdateStorageBuffers() { CreateIndexGroups(); }

void COM_RadixSort::UpdateDescriptorSets()
{
    WriteDescriptorsInTurn("UpdateInputDS", [this] {
        const uint32_t n = m_MaxBuffersPerGroup;
        m_DescriptorSet.Update(0, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 0, 0, GetBufferInfos(*m_Input, n));
        if (m_Type == TEXT) {
            // Without collation the binding still gets a valid table; the constant set in
            // CreateComputePipelines tells the shader that none applies.
            const ch_Buffer& table = m_Collation ? *m_Collation : AsciiBuffers.at(0);
            m_DescriptorSet.Update(2, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 0, 0, VkDescriptorBufferInfo{table.Buffer.get(), 0, VK_WHOLE_SIZE});
            m_DescriptorSet.Update(3, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 0, 0, GetBufferInfos(*m_Offsets, n));
            m_DescriptorSet.Update(4, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 0, 0, GetBufferInfos(*m_Lengths, n));
        } else {
            // An earlier text sort may have left these sets pointing at buffers its caller has
            // since released.
            WriteUnusedTextSets(AsciiBuffers.at(0));
        }
        WriteIndexSet();
    });
}

void COM_RadixSort::RecordCommandBuffer()
{
    const vk::CommandBuffer commands(CommandBuffer());
    commands.begin(vk::CommandBufferBeginInfo());
    RecordPasses(commands);
    commands.end();
}

// Copies all m_Rows indices, 4 bytes each, so destination must have room for m_Rows * 4 bytes.
void COM_RadixSort::GetResults(unsigned char* destination) { CopyFromBufferGroup(m_IndexA, destination); }

// ---- Compaction helpers ------------------------------------------------------------

uint32_t ReadCompactionCount(VkPipelineBase& device, const COM_RadixPasses& passes)
{
    // The total is the last partition's count plus the sum of those before it. Counts 3, 0, 5, 2
    // have prefix sums 0, 3, 3, 8, so the result is 2 + 8 = 10. The run must have finished before
    // this is read.
    const uint64_t last = static_cast<uint64_t>(passes.m_Partitions - 1) * 4;
    uint32_t counted = 0, before = 0;
    const VkBuffer storage = passes.m_StorageBuffers.at(0).Buffer.get();
    device.CopyDataFromBuffer(device.GetComputeQueue(), 4, &counted, storage, passes.m_HistogramOffset + last);
    device.CopyDataFromBuffer(device.GetComputeQueue(), 4, &before, storage, passes.m_PrefixOffset + last);
    return counted + before;
}

void CopyIndexEntries(VkPipelineBase& device, const std::vector<ch_Buffer>& group, uint32_t count, unsigned char* destination)
{
    // Never past the group: the count comes from the GPU.
    uint64_t left = static_cast<uint64_t>(count) * 4, copied = 0;
    for (const ch_Buffer& buffer : group) {
        // With two 400-byte buffers and a count of 150, 600 bytes are wanted: 400 come from the
        // first and 200 from the second.
        const uint64_t bytes = std::min(buffer.Size, left);
        if (bytes == 0)
            break;
        device.ThreadedCopyDataFromBuffer(bytes, destination + copied, buffer, 0, GetNbThreads(bytes));
        copied += bytes;
        left -= bytes;
    }
}

// Returned in the order the steps run: count, scan, gather. The null type folder means all column
// types share these shaders.
std::vector<std::string> CompactionShaders(const COM_PipelineBase& kernel)
{
    return {kernel.ShaderFile(nullptr, "compact_count"), kernel.ShaderFile(nullptr, "compact_scan"),
            kernel.ShaderFile(nullptr, "compact_gather")};
}

} // namespace AppCore
