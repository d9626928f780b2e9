// The in-place radix sort: the keys move between the caller's group and a
// partner group of the same shape, an even number of passes, ending home.
#include "gpu/compute/c_COM_RadixSort_IP.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <vulkan/vulkan.hpp>

#include <cstdio>

#include "core/system/LogManager.h"

namespace AppCore {

// Sorts a group of fixed-width numbers digit by digit, moving the keys back and forth between the
// caller's group and a partner. Run checks the request and fills the members and the parameter
// block before it calls Execute, because the partner's size, the descriptors and the recorded
// passes are all derived from them. The caller's group is held only by pointer, so it must stay
// alive until the GPU work and any GetResults call are done.
COM_RadixSort_IP::COM_RadixSort_IP(VkPipelineBase& device) : COM_PipelineBase(device), COM_RadixPasses(device)
{
    m_Name = "COM_RadixSort_IP";
}

COM_RadixSort_IP::~COM_RadixSort_IP()
{
    m_SpecializationData.clear();
    m_Partner.clear();
}

bool COM_RadixSort_IP::Run(std::vector<ch_Buffer>* keys, uint64_t rows, DataTypes type)
{
    if (keys == nullptr || rows == 0 || type == TEXT || type >= NOTYPE)
        return false;
    if (keys->size() > m_MaxBuffersPerGroup) {
        Report::Error(PrintfText("[Error] %s::Run - A buffer group holds more than %u buffers ", m_Name.c_str(), m_MaxBuffersPerGroup));
        return false;
    }
    m_Keys = keys;
    m_Type = type;
    m_Rows = rows;
    m_KeyWidth = DataTypeSize(type);
    m_MultiBuffer = keys->size() > 1;
    m_DigitBits = 8;
    // One pass per key byte: a 4-byte INT takes 4 passes, an 8-byte BIGINT 8. An even count is
    // what brings the keys back to the caller's group.
    m_PassCount = static_cast<uint32_t>(m_KeyWidth);
    m_FirstPass = 0;
    m_EndPass = m_PassCount;
    m_Params = RadixParams{};
    m_Params.rows = static_cast<uint32_t>(rows);
    // The first buffer sets the split for the whole group. With 4-byte keys, a buffer of 4000
    // bytes gives 1000 rows, so row 2500 is entry 500 of buffer 2.
    m_Params.rowsPerBuffer = static_cast<uint32_t>(keys->at(0).Size / m_KeyWidth);
    m_Params.bytesPerBuffer = static_cast<uint32_t>(m_Params.rowsPerBuffer * m_KeyWidth);
    m_Params.keyWidth = static_cast<uint32_t>(m_KeyWidth);
    return Execute();
}

void COM_RadixSort_IP::Clear()
{
    m_PipelineIndices = {0, 1, 2};
    m_TimelineSemaphore = nullptr;
    m_Submitted = false;
    m_dsWaitVal = 0;
    m_submitWaitVal = 0;
    m_submitSignalVal = 100;
    m_Partner.clear();
    m_Keys = nullptr;
}

void COM_RadixSort_IP::CreateDescriptorSet()
{
    CreateKernelSets({{GroupBinding(), GroupBinding()}, PassBindings()});
}

void COM_RadixSort_IP::CreateComputePipelines() { CreatePassPipelines(DataTypeFolder[m_Type], "sortip", static_cast<uint32_t>(m_Type)); }

void COM_RadixSort_IP::UpdateStorageBuffers()
{
    // The partner takes the same rows per buffer as the caller's group, so a row number leads to
    // the same buffer and entry on both sides.
    m_Partner.clear();
    m_Partner = m_PipelineManager.CreateBufferGroup(
        m_Rows * m_KeyWidth, VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT,
        VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, 0, 0, static_cast<uint64_t>(m_Params.rowsPerBuffer) * m_KeyWidth);
    m_PipelineManager.DirectCopyDataToBuffer(sizeof m_Params, &m_Params, m_StorageBuffers.at(1), 0);
}

void COM_RadixSort_IP::UpdateDescriptorSets()
{
    WriteDescriptorsInTurn("UpdateInputDS", [this] {
        WritePassSet();
        m_DescriptorSet.Update(0, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 0, 0, GetBufferInfos(*m_Keys, m_MaxBuffersPerGroup));
        m_DescriptorSet.Update(0, VK_DESCRIPTOR_TYPE_STORAGE_BUFFER, 1, 0, GetBufferInfos(m_Partner, m_MaxBuffersPerGroup));
    });
}

void COM_RadixSort_IP::RecordCommandBuffer()
{
    const vk::CommandBuffer commands(CommandBuffer());
    commands.begin(vk::CommandBufferBeginInfo());
    // RecordPasses writes the timestamps itself, so a plain begin and end are enough here.
    RecordPasses(commands);
    commands.end();
}

void COM_RadixSort_IP::GetResults(unsigned char* destination)
{
    DebugTrace("Copy Results:   COM_RadixSort_IP        OutputBufferSize: " + std::to_string(m_Rows * m_KeyWidth));
    // After Clear there is no group to read, and destination is left untouched.
    if (m_Keys)
        CopyFromBufferGroup(*m_Keys, destination);
}

} // namespace AppCore
