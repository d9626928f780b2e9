// The installed GPU compute and filter pop-up links, and their stand-ins.
#include "dataframe/CEvalSeams.h"

#include "dataframe/CEvalGPU.h"

#include <atomic>

namespace CEvalSeams {

namespace {
const StandInGpuCompute standInGpu;
const StandInFilterPopup standInPopup;
// Null means that no link is installed. The pointer is not owned, and nothing here deletes it.
std::atomic<const GpuComputeLink*> gpuLink{nullptr};
std::atomic<const FilterPopupLink*> popupLink{nullptr};
} // namespace

std::unique_ptr<CEval> StandInGpuCompute::MakeGpuEvaluator() const { return std::make_unique<CEvalGPU>(); }

void SetGpuCompute(const GpuComputeLink* link) { gpuLink = link; }
void SetFilterPopup(const FilterPopupLink* link) { popupLink = link; }

const GpuComputeLink& GpuCompute()
{
    // The atomic is read once into a local, so the null test and the dereference see the same
    // pointer even if another thread installs a link in between.
    const GpuComputeLink* link = gpuLink;
    return link ? *link : standInGpu;
}

const FilterPopupLink& FilterPopup()
{
    const FilterPopupLink* link = popupLink;
    return link ? *link : standInPopup;
}

} // namespace CEvalSeams
