// The GPU statistics of a numeric column: each invocation gathers count, sum,
// minimum and maximum of one piece of consecutive rows, in row order; the
// caller combines the pieces in order, as the CPU statistics combine theirs,
// so both paths give the same bits. Needs 64-bit integers and floats in
// shaders.
#pragma once

#include "gpu/compute/c_COM_PipelineBase.h"

#include <array>
#include <cstdint>
#include <vector>

namespace AppCore {

// One piece's results: nulls and not-a-number skipped; sum, minimum and
// maximum as signed 64-bit integers (integer types; the sum wraps) or
// doubles (float types), stored as their bits. A piece without a counted
// row keeps the starting extremes (largest value, lowest value).
struct ReducePiece {
    uint32_t Count = 0;
    uint32_t Unused = 0;
    uint64_t Sum = 0;
    uint64_t Min = 0;
    uint64_t Max = 0;
};

class COM_Reduce : public virtual COM_PipelineBase {
public:
    explicit COM_Reduce(VkPipelineBase& device);
    ~COM_Reduce() override;

    void Clear() override;
    void CreateDescriptorSet() override;
    std::vector<VkPushConstantRange> CreatePushConstantRanges() override;
    void CreateComputePipelines() override;
    void CreateStorageBuffers() override {}
    void UpdateStorageBuffers() override;
    void UpdateDescriptorSets() override;
    void RecordCommandBuffer() override;

    // Submits the statistics of rows values of type (BIGFLOAT, BIGINT,
    // FLOAT, INT) in pieces of pieceRows rows. False, doing nothing, for a
    // null group, no rows, another type, a device without 64-bit shader
    // numbers, more buffers than a binding holds or when Execute refuses. An
    // empty group raises std::out_of_range.
    bool Run(std::vector<ch_Buffer>* input, uint64_t rows, DataTypes type, uint32_t pieceRows);
    // The pieces of the last run, in row order (after its signal value).
    std::vector<ReducePiece> GetResults();
    double GetGPUTimerResults() { return COM_PipelineBase::GetGPUTimerResults(0, 1); }

    std::vector<ch_Buffer>* m_Input = nullptr;
    DataTypes m_Type = NOTYPE;
    bool m_MultiBuffer = false;
    std::array<uint32_t, 4> m_Params{}; // rows, rows per buffer, piece rows, pieces
    std::array<VkSpecializationMapEntry, 2> m_SpecializationEntries{{{1, 0, 4}, {kGroupSizeConstant, 4, 4}}};
    std::array<uint32_t, 2> m_SpecializationData{};
};

} // namespace AppCore
