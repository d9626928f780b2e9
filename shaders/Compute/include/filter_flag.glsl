// The flag pass of a filter stage: Index B gets, per loaded row, the row's
// position when it passes (and, after the first stage, passed the stages
// before) or NOT_KEPT. The stage's values lie in set 2: binding 0 the
// case-blind weights (the text shaders' collation table), binding 1 the
// stage's records, binding 2 its bytes. Each shader defines RowPasses(row).
layout(set = 2, binding = 1) readonly buffer StageRecords { uint w[]; } records;
layout(set = 2, binding = 2) readonly buffer StageBytes { uint w[]; } stageBytes;

layout(push_constant) uniform Stage {
    uint valueCount;
    uint mode;        // search stages: 1 every term must match (AND), 0 one is enough (OR)
    uint firstStage;  // 1: earlier flags are not read
    uint unused;
} st;

layout(local_size_x = 64) in;

const uint NOT_KEPT = 0xFFFFFFFFu;

bool RowPasses(uint row);

uint StageByte(uint p) { return (stageBytes.w[p >> 2u] >> (8u * (p & 3u))) & 255u; }

void main()
{
    uint stride = gl_NumWorkGroups.x * gl_WorkGroupSize.x;
    for (uint i = gl_GlobalInvocationID.x; i < prm.rows; i += stride) {
        bool pass = (st.firstStage != 0u || ReadIndex(false, i) != NOT_KEPT) && RowPasses(i);
        WriteIndex(false, i, pass ? i : NOT_KEPT);
        if (i > 0xFFFFFFFFu - stride)
            break;
    }
}
