// The GPU filter: one flag stage tests every loaded row of a column (exact
// match against a set of values, comparisons with numbers, case-blind
// substrings and patterns on texts), then a compaction lists the positions
// of the rows that pass, ascending, in the kernel's own result group. The
// column is read the way the radix sort reads it (same parameter block and
// set numbers), so the compaction shaders serve the deduplication too.
#pragma once

#include "gpu/compute/c_COM_RadixSort.h"

#include <string>
#include <vector>

namespace AppCore {

// What a stage tests; each kind has its shader.
enum class FilterStageKind : uint32_t {
    // Numbers: records are the sorted keys of the values, two words each
    // (low word first). Texts: records are {start, length} of the values in
    // the stage's bytes, sorted by their bytes.
    Match = 0,
    // Numbers: four words per term: code (0 ==, 1 <, 2 <=, 3 >, 4 >=,
    // 5 never, 6 always), unused, the number's key (low, high).
    Compare = 2,
    // Texts: four words per term: start and length in the stage's bytes, 1
    // for a pattern term, unused.
    Search = 3,
};

struct FilterStage {
    FilterStageKind kind = FilterStageKind::Match;
    uint32_t valueCount = 0;
    // Search and compare stages: 1 every term must match (AND), 0 one is enough (OR).
    uint32_t mode = 0;
    std::vector<uint32_t> records;
    std::vector<unsigned char> bytes;
};

class COM_Filter : public COM_RadixPasses {
public:
    explicit COM_Filter(VkPipelineBase& device);
    ~COM_Filter() override;

    void Clear() override;
    void CreateDescriptorSet() override;
    std::vector<VkPushConstantRange> CreatePushConstantRanges() override;
    void CreateComputePipelines() override;
    void CreateStorageBuffers() override;
    void DestroyStorageBuffers() override;
    void UpdateStorageBuffers() override;
    void UpdateDescriptorSets() override;
    void RecordCommandBuffer() override;

    // Sets the stage of the next run (a run has exactly one).
    void AddFilterStage(FilterStage stage);
    // Submits one filter run over rows loaded rows. Numbers: input holds the
    // values. TEXT: input holds the column's text bytes from heap offset
    // textBase on, offsets one 64-bit heap offset and lengths one 16-bit
    // length per row, split alike. False, doing nothing, for a null group, no
    // rows, a type it does not filter, a stage kind the type has no shader
    // for, no stage, more buffers than a binding holds or when Execute
    // refuses. An empty group raises std::out_of_range.
    bool Run(std::vector<ch_Buffer>* input, uint64_t rows, DataTypes type, std::vector<ch_Buffer>* offsets = nullptr,
             std::vector<ch_Buffer>* lengths = nullptr, uint64_t textBase = 0);
    // Reads the number of passing rows back (after the run's signal value).
    void GetOutputCount();
    uint32_t OutputCount() const { return m_OutputCount; }
    // Copies the output count's positions into destination.
    void GetResults(unsigned char* destination);
    // The positions' group, Index A (its first output-count entries are the
    // result); Index B holds per row its position when it passes.
    std::vector<ch_Buffer>* GetResultBuffer() { return &m_IndexA; }

    std::vector<ch_Buffer>* m_Input = nullptr;
    std::vector<ch_Buffer>* m_Offsets = nullptr;
    std::vector<ch_Buffer>* m_Lengths = nullptr;
    std::vector<FilterStage> m_Stages;
    std::vector<ch_Buffer> m_StageBuffers; // records, bytes
    ch_Buffer m_NoCaseWeights;
    uint32_t m_OutputCount = 0;
};

} // namespace AppCore
