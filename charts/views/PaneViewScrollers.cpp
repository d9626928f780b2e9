// Scroll bars and their focus, shared by the table pane views.
#include "charts/views/PaneViewScrollers.h"

#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIInput.h"
#include "ui/widgets/UIScrollers.h"

void DrawPaneViewScrollers(const ImRect& hover, const ImRect& bars, float thickness, PaneViewScrollBar vertical,
                           PaneViewScrollBar horizontal, const UILib::UIFormatScroller& look,
                           const std::string& name)
{
    Blocks::FocusManager* fm = Blocks::FM();
    if (!fm)
        return;
    const bool over = fm->ClickOK(10) && UILib::VecInBB(UILib::GetGlobalMousePos(), hover);
    // The focus test keeps the bars alive during a drag that leaves the hover area. Without it the
    // bar would vanish under the held thumb.
    if (!over && !fm->HasFocus(65, name)) {
        fm->ClearMFocus(74, name);
        return;
    }
    // When both bars are shown, each is shortened by the thickness so that they do not overlap in
    // the corner. With 300 pixels of height and a thickness of 13, the vertical bar is 287 long.
    if (vertical.Shown) {
        UILib::UIAddScrollerV(bars.Max.x - thickness, bars.Min.y, thickness,
                              bars.GetHeight() - (horizontal.Shown ? thickness : 0.0f), vertical.Content,
                              vertical.Position, vertical.Held, look, vertical.State, false);
    } else {
        *vertical.State = 0;
        *vertical.Held = false;
    }
    if (horizontal.Shown) {
        UILib::UIAddScrollerH(bars.Min.x, bars.Max.y - thickness,
                              bars.GetWidth() - (vertical.Shown ? thickness : 0.0f), thickness, horizontal.Content,
                              horizontal.Position, horizontal.Held, look, horizontal.State, false);
    } else {
        *horizontal.State = 0;
        *horizontal.Held = false;
    }
    const auto either = [&](int state) { return *vertical.State == state || *horizontal.State == state; };
    // The order of the tests matters: a state of 1 to 3 on one bar wins over state 5 on the other.
    // If neither applies, both kinds of focus are given up.
    if (either(1) || either(2) || either(3)) {
        fm->SetFocus(65, name);
    } else if (either(5)) {
        fm->SetMFocus(74, name);
    } else {
        fm->ClearMFocus(74, name);
        fm->RevertToPane(65, name);
    }
}
