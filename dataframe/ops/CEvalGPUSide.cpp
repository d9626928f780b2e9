// The column evaluator factory's GPU side over the compute manager.
#include "dataframe/ops/CEvalGPU.h"

#include "gpu/compute/c_ComputeManager.h"

#include <memory>

namespace {

// Creates GPU evaluators and answers whether an operation on a given number of rows should use the
// GPU, through one stateless constant object.
class ComputeManagerSide : public CEvalGpuSide {
public:
    std::unique_ptr<CEval> CreateGpu() const override { return std::make_unique<CEvalGPU>(); }
    bool UseGpu(CEvalSeams::CalibrationDataOps op, unsigned long rows) const override
    {
        const AppCore::ComputeManager* compute = AppCore::COMPUTE();
        // Without a compute manager the answer is no, and its crossover decision is not consulted.
        return compute != nullptr && compute->UseGpu(op, rows);
    }
};

const ComputeManagerSide g_computeManagerSide;

} // namespace

const CEvalGpuSide& ComputeManagerGpuSide() { return g_computeManagerSide; }
