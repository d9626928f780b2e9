// The installed filter pop-up link, and its stand-in.
#include "dataframe/ops/CEvalSeams.h"

#include <atomic>

namespace CEvalSeams {

namespace {
const StandInFilterPopup standInPopup;
std::atomic<const FilterPopupLink*> popupLink{nullptr};
} // namespace

void SetFilterPopup(const FilterPopupLink* link) { popupLink = link; }

const FilterPopupLink& FilterPopup()
{
    const FilterPopupLink* link = popupLink;
    return link ? *link : standInPopup;
}

} // namespace CEvalSeams
