// GPU least-significant-digit radix sorts. COM_RadixPasses holds what the
// two sorts share (histogram and prefix areas, the parameter block, the
// three pipelines of a pass and the recording of the passes); COM_RadixSort
// computes the stable ascending order of a column's rows (numbers, or texts
// by collation weights), leaving a permutation of row numbers in Index A.
#pragma once

#include "gpu/compute/c_COM_PipelineBase.h"

#include <array>
#include <string>
#include <vector>

namespace AppCore {

// The parameter block the passes read (a uniform buffer).
struct RadixParams {
    uint32_t rows = 0;
    uint32_t rowsPerBuffer = 0;
    uint32_t bytesPerBuffer = 0;
    uint32_t textBaseLo = 0;
    uint32_t textBaseHi = 0;
    uint32_t keyWidth = 0;
    uint32_t pad[2] = {0, 0};
};

class COM_RadixPasses : public virtual COM_PipelineBase {
public:
    explicit COM_RadixPasses(VkPipelineBase& device);

    // Milliseconds the last run's passes took on the GPU.
    double GetGPUTimerResults() { return COM_PipelineBase::GetGPUTimerResults(0, 1); }

    uint32_t m_SubgroupSize = 32;
    uint32_t m_Partitions = 108;
    uint64_t m_KeyWidth = 0;
    uint32_t m_DigitBits = 8;
    uint32_t m_PassCount = 0;
    uint32_t m_FirstPass = 0;
    uint32_t m_EndPass = 0;
    uint64_t m_Rows = 0;
    RadixParams m_Params;
    uint64_t m_HistogramOffset = 0, m_HistogramSize = 0;
    uint64_t m_PrefixOffset = 0, m_PrefixSize = 0;
    bool m_MultiBuffer = false;
    DataTypes m_Type = NOTYPE;
    std::array<uint32_t, 3> m_PipelineIndices{0, 1, 2};
    std::array<VkSpecializationMapEntry, 5> m_SpecializationEntries{
        {{0, 0, 4}, {1, 4, 4}, {2, 8, 4}, {3, 12, 4}, {kGroupSizeConstant, 16, 4}}};
    std::vector<std::array<uint32_t, 5>> m_SpecializationData;
    // Row numbers (or positions) of the passes: m_Rows entries each, split at
    // the parameter block's rows per buffer; Index A is host visible.
    std::vector<ch_Buffer> m_IndexA;
    std::vector<ch_Buffer> m_IndexB;

protected:
    // Index A and B anew for m_Rows entries, and the parameter block uploaded.
    void CreateIndexGroups();
    // Set 5: Index A and Index B.
    void WriteIndexSet();
    // Storage buffer 0 (histogram and prefix areas) and 1 (parameter block).
    void CreatePassBuffers();
    // Set 1: histogram, prefix and parameter block.
    std::vector<BindingSpec> PassBindings() const;
    void WritePassSet();
    // Sets 3 and 4 (a text run's offsets and lengths) on filler, a buffer
    // the kernel owns. A numeric run binds these sets too, and the driver may
    // touch every descriptor of a bound set, used or not: left on the last
    // text run's groups, which their owner has released since, the binding
    // would reach freed memory.
    void WriteUnusedTextSets(const ch_Buffer& filler);
    std::vector<VkPushConstantRange> PassPushConstants() const;
    // The three pipelines "<prefix>_counting", "_partition", "_scattering".
    void CreatePassPipelines(const char* typeFolder, const std::string& prefix, uint32_t typeConstant);
    // Every pass from m_FirstPass to m_EndPass - 1, the last one writing
    // into the result side, between timestamps 0 and 1.
    void RecordPasses(VkCommandBuffer commands);
};

class COM_RadixSort : public COM_RadixPasses {
public:
    explicit COM_RadixSort(VkPipelineBase& device);
    ~COM_RadixSort() override;

    void Clear() override;
    void CreateDescriptorSet() override;
    std::vector<VkPushConstantRange> CreatePushConstantRanges() override { return PassPushConstants(); }
    void CreateComputePipelines() override;
    void CreateStorageBuffers() override;
    void DestroyStorageBuffers() override;
    void UpdateStorageBuffers() override;
    void UpdateDescriptorSets() override;
    void RecordCommandBuffer() override;

    // Submits one sort of rows entries. Numbers: input holds the values.
    // TEXT: input holds the column's text bytes from heap offset textBase
    // on, offsets one 64-bit heap offset per row and lengths one 16-bit
    // length per row, all split alike; keyLength is the bytes compared (the
    // longest text gives the full order, shorter texts first); caseMode -1
    // compares bytes, 0 the case-blind and 1 the case-sensitive weights.
    // False, doing nothing, for a null group, no rows, a type it does not
    // sort (UINT, NOTYPE), more buffers than a binding holds or when Execute
    // refuses. An empty group raises std::out_of_range.
    bool Run(std::vector<ch_Buffer>* input, uint64_t rows, DataTypes type, uint64_t keyLength = 0,
             std::vector<ch_Buffer>* offsets = nullptr, std::vector<ch_Buffer>* lengths = nullptr, uint64_t textBase = 0,
             int caseMode = -1, uint32_t firstPass = 0, uint32_t endPass = 0);
    // Copies the permutation (rows x 4 bytes) to destination.
    void GetResults(unsigned char* destination);
    std::vector<ch_Buffer>* GetResultBuffer() { return &m_IndexA; }

    std::vector<ch_Buffer>* m_Input = nullptr;
    std::vector<ch_Buffer>* m_Offsets = nullptr;
    std::vector<ch_Buffer>* m_Lengths = nullptr;
    std::vector<ch_Buffer> AsciiBuffers;
    ch_Buffer* m_Collation = nullptr;
    int m_CaseMode = -1;
};

// Reads the entry count of a compaction (filter or deduplication): histogram word P - 1 plus prefix
// word P - 1 of the passes' storage buffer.
uint32_t ReadCompactionCount(VkPipelineBase& device, const COM_RadixPasses& passes);
// Copies the first count entries of an index group into destination.
void CopyIndexEntries(VkPipelineBase& device, const std::vector<ch_Buffer>& group, uint32_t count, unsigned char* destination);
// The three compaction pipelines' shader files.
std::vector<std::string> CompactionShaders(const COM_PipelineBase& kernel);

} // namespace AppCore
