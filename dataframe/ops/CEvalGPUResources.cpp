// Gathering a column's visible cells into GPU buffer groups.
#include "dataframe/ops/CEvalGPUResources.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"
#include "core/system/FreeMemory.h"

#include "dataframe/columns/ColumnCells.h"
#include "dataframe/columns/ParallelWork.h"
#include "gpu/compute/c_ComputeManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// Gathers one column's visible cells into a contiguous host array, then copies them into groups of
// host-visible Vulkan buffers that kernels can work on. LoadColumn checks type and memory before
// it allocates, and records the facts the kernels need beside the buffers. RunOnLoadedColumn
// builds such a copy, loads it and calls the caller's work inside RunGpuStep. That function holds
// the compute lock and turns an exception into a false return, so that the caller can fall back to
// the CPU.
constexpr VkBufferUsageFlags kEvalGroupUsage =
    VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT;
// Coherent memory lets the host write and read the buffers without explicit flush or invalidate
// calls.
constexpr VkMemoryPropertyFlags kEvalGroupMemory = VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT;

AppCore::DataTypes GpuKernelTypeOf(int32_t base)
{
    switch (base) {
    case BaseInt: return AppCore::INT;
    case BaseBigInt: return AppCore::BIGINT;
    case BaseFloat: return AppCore::FLOAT;
    case BaseBigFloat: return AppCore::BIGFLOAT;
    case BaseText: return AppCore::TEXT;
    default: return AppCore::NOTYPE;
    }
}

} // namespace

GPU_EvalResources::GPU_EvalResources(AppCore::VkPipelineBase& device, uint64_t rowsPerBuffer) : m_Device(device)
{
    m_Semaphore = device.CreateSemaphore(VK_SEMAPHORE_TYPE_TIMELINE, 0);
    m_SemaphoreHandle = m_Semaphore.get();
    // Every row-aligned group splits at the same rows; 8 bytes is the widest entry.
    const uint64_t largest = std::min<uint64_t>(device.GetVulkanParameters().MaxAllocationSize,
                                                device.GetPhysicalDeviceLimits().maxStorageBufferRange);
    // With a limit of 134217728 bytes this gives 16777216 rows. Narrower groups use the same row
    // count and so stay well below the limit.
    m_RowsPerBuffer = std::max<uint64_t>(1, largest / 8);
    // The caller's figure can only lower the device's limit, never raise it.
    if (rowsPerBuffer != 0)
        m_RowsPerBuffer = std::min(m_RowsPerBuffer, rowsPerBuffer);
}

// The piece limit is a row count times the width, so groups of different widths break at the same
// rows: with 1000 rows per buffer, 4-byte entries break at byte 4000 and 2-byte entries at byte
// 2000, both at row 1000.
std::vector<AppCore::ch_Buffer> GPU_EvalResources::MakeRowGroup(const void* entries, uint64_t count, uint32_t width) const
{
    const uint64_t bytes = count * width;
    std::vector<AppCore::ch_Buffer> group =
        m_Device.CreateBufferGroup(bytes, kEvalGroupUsage, kEvalGroupMemory, 0, 0, m_RowsPerBuffer * width);
    uint64_t offset = 0;
    for (AppCore::ch_Buffer& buffer : group) {
        m_Device.ThreadedCopyDataToBuffer(buffer.Size, static_cast<const char*>(entries) + offset, buffer, 0,
                                          AppCore::GetNbThreads(buffer.Size));
        offset += buffer.Size;
    }
    return group;
}

// Concatenates the buffers in group order, so destination must have room for the sum of their
// sizes.
void GPU_EvalResources::ReadGroup(const std::vector<AppCore::ch_Buffer>& group, void* destination) const
{
    uint64_t offset = 0;
    for (const AppCore::ch_Buffer& buffer : group) {
        m_Device.ThreadedCopyDataFromBuffer(buffer.Size, static_cast<char*>(destination) + offset, buffer, 0,
                                            AppCore::GetNbThreads(buffer.Size));
        offset += buffer.Size;
    }
}

bool GPU_EvalResources::LoadColumn(const ColumnCells::Column& cells, const ColumnCells::VisibleRows& rows, std::string& error)
{
    // Type and row count are set before any check and stay set when the load fails, so they do not
    // show that buffers exist.
    m_Type = GpuKernelTypeOf(cells.Base);
    m_NbRows = rows.Count;
    if (m_Type == AppCore::NOTYPE) {
        error = "the column holds no values the GPU kernels take";
        return false;
    }
    const uint64_t n = rows.Count;
    // Each copy is made twice, gathered here and then in the device's
    // buffers, which on an integrated GPU (or a software one) are the
    // machine's memory too; one that would not fit leaves the work to the CPU.
    const auto refused = [&](uint64_t bytes) {
        // A non-empty refusal text means the copy does not fit. One million 8-byte cells ask for
        // 16000000 bytes. This path leaves error untouched; m_Refused is what tells it apart from
        // an unreadable column.
        m_Refused = !MemoryRefusal("copy the " + std::to_string(n) + " rows of the column to the GPU", 2 * bytes).empty();
        return m_Refused;
    };
    if (m_Type != AppCore::TEXT) {
        const uint64_t width = AppCore::DataTypeSize(m_Type);
        if (refused(n * width))
            return false;
        std::vector<unsigned char> values(n * width);
        ColumnWork::ParallelRanges(n, 1 << 16, [&](uint64_t b, uint64_t e) {
            // i is the view position and RowAt gives the stored row. With width and stride 4,
            // position 3 showing row 10 copies bytes 40 to 43 into bytes 12 to 15. Each position
            // writes its own slot, so the ranges need no lock.
            for (uint64_t i = b; i < e; ++i)
                std::memcpy(values.data() + i * width, cells.Cells + rows.RowAt(i) * cells.Stride, width);
        });
        m_ComBuffers = MakeRowGroup(values.data(), n, static_cast<uint32_t>(width));
        return true;
    }

    // Covers only the 10 bytes per row of offsets and lengths. The heap slice gets its own check
    // once the loop has found its size.
    if (refused(n * (sizeof(uint64_t) + sizeof(uint16_t))))
        return false;
    std::vector<uint64_t> offsets(n);
    std::vector<uint16_t> lengths(n);
    // The range [first, last) will span the non-empty texts, so only that slice of the heap is
    // copied. UINT64_MAX marks that none has been seen.
    uint64_t first = UINT64_MAX, last = 0;
    uint32_t longest = 0;
    for (uint64_t i = 0; i < n; ++i) {
        const uint64_t row = rows.RowAt(i);
        const unsigned char* bytes = nullptr;
        uint16_t length = 0;
        if (!cells.Text(row, bytes, length)) {
            error = "the text of row " + std::to_string(row) + " lies outside the text heap";
            return false;
        }
        const uint64_t offset = static_cast<uint64_t>(bytes - cells.Heap);
        offsets[i] = offset;
        lengths[i] = length;
        // An empty text has no bytes to copy, so its offset must not stretch the slice.
        if (length > 0) {
            first = std::min(first, offset);
            last = std::max(last, offset + length);
        }
        longest = std::max<uint32_t>(longest, length);
    }
    if (first == UINT64_MAX)
        first = last = 0;
    // The kernels read the heap by 32-bit words: the copy is padded to whole words.
    const uint64_t heapBytes = std::max<uint64_t>(4, (last - first + 3) / 4 * 4);
    if (refused(heapBytes))
        return false;
    std::vector<unsigned char> heap(heapBytes, 0);
    if (last > first)
        std::memcpy(heap.data(), cells.Heap + first, last - first);
    // The stored offsets stay relative to the full heap, while the copy starts at first: with a
    // base of 100, offset 104 is byte 4 of the copy. Offsets and base must therefore be passed on
    // together.
    m_TextBase = first;
    m_KeyLength = std::max<uint32_t>(1, longest);
    const uint64_t largest = std::min<uint64_t>(m_Device.GetVulkanParameters().MaxAllocationSize,
                                                m_Device.GetPhysicalDeviceLimits().maxStorageBufferRange);
    // Rounding down to a multiple of 4 keeps a word from straddling two buffers. Heap pieces
    // follow bytes, not rows: 3 rows per buffer gives pieces of at most 24 bytes, and a text may
    // cross from one to the next.
    const uint64_t heapPiece = std::max<uint64_t>(4, std::min(largest, m_RowsPerBuffer * 8) / 4 * 4);
    m_ComBuffers = m_Device.CreateBufferGroup(heapBytes, kEvalGroupUsage, kEvalGroupMemory, 0, 0, heapPiece);
    uint64_t offset = 0;
    for (AppCore::ch_Buffer& buffer : m_ComBuffers) {
        m_Device.ThreadedCopyDataToBuffer(buffer.Size, heap.data() + offset, buffer, 0, AppCore::GetNbThreads(buffer.Size));
        offset += buffer.Size;
    }
    m_OffsetBuffers = MakeRowGroup(offsets.data(), n, 8);
    m_LengthBuffers = MakeRowGroup(lengths.data(), n, 2);
    return true;
}

bool RunGpuStep(const char* operation, const char* step, const std::function<void(AppCore::ComputeManager&)>& work)
{
    AppCore::ComputeManager* compute = AppCore::COMPUTE();
    if (compute == nullptr || !compute->IsInitialized())
        return false;
    try {
        // The lock is released during unwinding, before the handler below reports the error.
        std::lock_guard<std::mutex> lock(AppCore::ComputeLock());
        work(*compute);
        return true;
    } catch (const std::exception& e) {
        Report::Error(PrintfText("[Error] CEvalGPU::%s - %s failed on the GPU (%s); the CPU does it instead", operation, step, e.what()));
        return false;
    }
}

GpuStep RunOnLoadedColumn(const char* operation, const char* step, const ColumnCells::Column& cells, const ColumnCells::VisibleRows& rows,
                          uint64_t rowsPerBuffer, std::string& error,
                          const std::function<void(AppCore::ComputeManager&, GPU_EvalResources&)>& work)
{
    bool loaded = true, refused = false;
    const bool done = RunGpuStep(operation, step, [&](AppCore::ComputeManager& compute) {
        // Built inside the step, so its buffers and semaphore are destroyed while the compute lock
        // is still held.
        GPU_EvalResources column(compute.Device(), rowsPerBuffer);
        loaded = column.LoadColumn(cells, rows, error);
        refused = column.m_Refused;
        if (loaded)
            work(compute, column);
    });
    // A refused copy also leaves loaded false, so refused is tested first; otherwise a lack of
    // memory would be returned as NotLoaded and stop the CPU fallback.
    return !done || refused ? GpuStep::NotRun : (loaded ? GpuStep::Done : GpuStep::NotLoaded);
}
