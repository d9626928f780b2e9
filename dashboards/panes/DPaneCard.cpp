// The card base's overlay hit test.
#include "dashboards/panes/DPaneCard.h"

#include "ui/context/UIGeometry.h"

bool DPaneCard::IsOverBB(glm::vec2 point) const
{
    for (const ImRect& rect : OverlayRects)
        if (UILib::VecInBB(point, rect))
            return true;
    return false;
}
