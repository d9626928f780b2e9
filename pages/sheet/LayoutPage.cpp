/*
 * Builds and runs the page of sliders that edits the layout record of the selected chart sheet's
 * chart. InitLayoutPPG looks up the chart by the sheet name in the page's stringValues and ties
 * the sliders to the chart's own layout fields, so there is no copy to write back. DrawLayoutPPG
 * turns any slider change into a layout request on the chart. UpdateLayoutPPG keeps the sheet name
 * current and rebuilds or closes the page as the selection moves between sheets.
 */
#include "pages/sheet/LayoutPage.h"

#include <algorithm>

#include "charts/base/CLO_Base.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/frame/PageData.h"
#include "pages/frame/PageFrame.h"
#include "panes/chrome/ChartSheet.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormStatic.h"

namespace Blocks {

namespace {

const char* const kLayoutPageName = "Layout";
const char* const kLayoutFocus = "LayoutPPG";
constexpr float kLayoutPageSize = 300.0f;

// Sub-pages are closed first, while this page is still listed. Callers return straight after this,
// as the page may be gone.
void CloseLayoutPage(PropertyPage& page)
{
    CloseSubPages(page);
    if (PPGManager* manager = PPGM())
        manager->RemovePPG(page.index);
}

// Only raises a flag on the chart and does no layout work itself; without a bound chart it does
// nothing.
void RequestLayout(LayoutPPGData& d)
{
    if (d.Chart)
        d.Chart->LayoutChanged = true;
}

} // namespace

void OpenLayoutPPG()
{
    PPGManager* manager = PPGM();
    SheetManager* sheets = SMGR();
    if (!manager || !sheets || GetPpgIndex(kLayoutPageName) >= 0)
        return;
    const glm::vec2 window = PageWindowSize();
    // The page is centred but never starts closer than 50 to the left or top edge. A 1000 x 700
    // window puts it at (350, 200); one narrower than 400 puts it at x = 50.
    PropertyPage& page =
        manager->AddPPG(kLayoutPageName, true,
                        {std::max(50.0f, (window.x - kLayoutPageSize) * 0.5f),
                         std::max(50.0f, (window.y - kLayoutPageSize) * 0.5f)},
                        {kLayoutPageSize, kLayoutPageSize});
    page.InitFunction = &InitLayoutPPG;
    page.ExitFunction = &ExitLayoutPPG;
    page.DrawFunction = &DrawLayoutPPG;
    page.UpdateFunction = &UpdateLayoutPPG;
    page.dataStack.clear();
    // The first entry is the sheet name, which InitLayoutPPG and UpdateLayoutPPG go by.
    page.stringValues = sheets->GetSelectedPane();
}

void InitLayoutPPG(PropertyPage& page)
{
    auto* d = new LayoutPPGData;
    const std::string sheet = page.stringValues.empty() ? std::string() : page.stringValues[0];
    AppCore::ChartSheet* pane = sheet.empty() ? nullptr : AppCore::ChartSheet::GetChartSheetPtr(sheet, false);
    // The pane owns the chart and the page only borrows the pointer, so nothing here may delete
    // it.
    if (pane && pane->Layout)
        d->Chart = pane->Layout.get();
    // The record is pushed even when no chart was found, so that drawing and exit find one in
    // either case.
    page.dataStack.push_back(d);
    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingTopText = form->paddingBottomText = "10";
    if (!d->Chart) {
        // The chart pane or its layout does not exist yet: nothing to bind.
        UILib::UIFormText* note = UILib::AddText(*form, "This chart is not loaded yet.");
        note->marginLeftText = note->marginRightText = "10";
        return;
    }
    LayoutOptions& layout = d->Chart->Details.Layout;
    d->Sliders.MakeSlider(*form, "Width", layout.Width, {100.0f, 4000.0f}, "10");
    d->Sliders.MakeSlider(*form, "Height", layout.Height, {100.0f, 4000.0f}, "10");
    // Config may be null, in which case the chart is treated as no dashboard and gets the padding
    // sliders too.
    const bool dashboard = d->Chart->Config && d->Chart->Config->Type == "Dashboard";
    if (dashboard)
        return;
    d->Sliders.MakeSlider(*form, "Left Padding", layout.LPadding, {0.0f, 4000.0f}, "10");
    d->Sliders.MakeSlider(*form, "Right Padding", layout.RPadding, {0.0f, 4000.0f}, "10");
    d->Sliders.MakeSlider(*form, "Top Padding", layout.TPadding, {0.0f, 4000.0f}, "10");
    d->Sliders.MakeSlider(*form, "Bottom Padding", layout.BPadding, {0.0f, 4000.0f}, "10");
}

void DrawLayoutPPG(PropertyPage& page, float, float)
{
    LayoutPPGData* d = TopPageData<LayoutPPGData>(page);
    if (!d)
        return;
    // Changes are looked for twice, before the form is drawn and after it, and either one asks the
    // chart for a new layout. A negative result here means that no slider changed.
    if (d->Sliders.CheckSlidersChange() >= 0)
        RequestLayout(*d);
    DrawPageForm(page, kLayoutFocus);
    bool changed = false;
    if (d->Chart && d->Sliders.CheckEvents(page, changed, "", 0))
        RequestLayout(*d);
}

int UpdateLayoutPPG(PropertyPage& page, std::string message, std::vector<std::string> args)
{
    const std::string sheet = page.stringValues.empty() ? std::string() : page.stringValues[0];
    // A message shorter than what it names is answered and ignored.
    if (message == "DeleteSheet") {
        if (!args.empty() && args[0] == sheet)
            CloseLayoutPage(page);
        return 1;
    }
    if (message == "RenameSheet") {
        // Without this the page would go on comparing with the old name and miss a later deletion
        // of its sheet.
        if (args.size() >= 2 && args[0] == sheet && !page.stringValues.empty())
            page.stringValues[0] = args[1];
        return 1;
    }
    if (message == "DispatchSheetSelection") {
        // Selecting the sheet already shown leaves the page and its sliders untouched.
        if (args.size() < 2 || args[0] == sheet)
            return 1;
        if (args[1] == "Chart") {
            SheetManager* sheets = SMGR();
            // The new sheet name must be in place before InitLayoutPPG reads it, and the old form
            // and record must be gone before it makes new ones.
            page.stringValues = sheets ? sheets->GetSelectedPane() : std::vector<std::string>{args[0], args[1]};
            ExitLayoutPPG(page);
            InitLayoutPPG(page);
            CloseSubPages(page);
        } else {
            CloseLayoutPage(page);
        }
        return 1;
    }
    return 0;
}

void ExitLayoutPPG(PropertyPage& page) { DeleteFormAndData<LayoutPPGData>(page); }

} // namespace Blocks
