// What the dashboard window tests share: a new project with the dashboard
// sheet "Dash" in the open window, the moment its pane is shown, where an
// item of a page's form or a slider's track is drawn, and a saved copy of
// the project.
#pragma once

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "dashboards/canvas/CDR_Dashboard.h"
#include "app/user_AppDataIO.h"
#include "dashboards/canvas/CLO_Dashboard.h"
#include "dashboards/panes/WidgetSlider.h"
#include "interaction/layer/TabManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/sheet/SetAreaPage.h"
#include "panes/chrome/ChromeSeams.h"
#include "panes/chrome/ChartSheet.h"
#include "program/Composition.h"
#include "sheets/project/SheetManager.h"
#include "support/ProgramFrames.h"
#include "ui/context/UILibContext.h"
#include "ui/forms/UIForm.h"

namespace dashboard_window {

// A new project holding the dashboard "Dash", its window open past the
// Connect page; false when the sheet could not be made.
inline bool StartWithDashboard(Tarvo::Program& program)
{
    tarvo::test::frames::StartNew(program);
    Blocks::SheetManager* sheets = Blocks::SMGR();
    if (!sheets ||
        sheets->NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Canvas", "Dashboard"}, "Dash", -1) != "Dash")
        return false;
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    return program.Pipelines() != nullptr;
}

// The pane of "Dash" once it is shown at a usable size, or null (watcher thread).
inline AppCore::ChartSheet* WaitForDashboard(AppCore::PipelineManager& pipelines)
{
    return tarvo::test::frames::WaitForPane(pipelines, [&]() -> AppCore::ChartSheet* {
        AppCore::ChartSheet* sheet = AppCore::ChartSheet::GetChartSheetPtr("Dash", false);
        const bool ready = sheet && sheet->visibleSlot == 0 && sheet->Linked && sheet->sizeX > 100 && sheet->sizeY > 100;
        return ready ? sheet : nullptr;
    });
}

// Splits the shown dashboard's root pane by the editor's split (3 two by
// two, 4 in two) and runs then on its editor and layout (main thread); the
// layout, or null when the pane shows none.
inline CLO_Dashboard* SplitDashboard(AppCore::PipelineManager& pipelines, AppCore::ChartSheet& pane, int split,
                                     const std::function<void(CDR_Dashboard&, CLO_Dashboard&)>& then)
{
    CLO_Dashboard* dash = nullptr;
    tarvo::test::frames::OnMain(pipelines, [&] {
        auto* editor = dynamic_cast<CDR_Dashboard*>(pane.Drawer.get());
        if (!editor || !editor->Dashboard())
            return;
        dash = editor->Dashboard();
        editor->SplitPane(0, split);
        then(*editor, *dash);
    });
    return dash;
}
inline CLO_Dashboard* SplitDashboard(AppCore::PipelineManager& pipelines, AppCore::ChartSheet& pane,
                                     const std::function<void(CDR_Dashboard&, CLO_Dashboard&)>& then)
{
    return SplitDashboard(pipelines, pane, 4, then);
}

// Where a drawn slider's track lies, in window coordinates: its left end,
// the width its values span and its middle's height.
struct SliderTrack {
    float x = 0.0f, width = 0.0f, y = 0.0f;
};
// False while the slider is not drawn (main thread).
inline bool ReadSliderTrack(const WidgetSlider* slider, SliderTrack& track)
{
    if (!slider || slider->InputWidth <= 0.0f)
        return false;
    const float scale = UILib::UILibDS ? UILib::UILibDS->scale.x : 1.0f;
    track.x = slider->InputX / scale;
    track.width = slider->InputWidth * 0.6f / scale;
    track.y = (slider->Top + slider->RowHeight * 0.5f) / scale;
    return true;
}

// Saves the open project with its tiles and copies its folder to copy
// (main thread); whether the save went through.
inline bool SaveProjectCopy(const std::filesystem::path& copy)
{
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    const bool saved = sheets.Tiles().SaveTiles() && sheets.SaveProject();
    std::filesystem::remove_all(copy);
    std::filesystem::copy(sheets.ProjectPath(), copy, std::filesystem::copy_options::recursive);
    return saved;
}

// Where an item of the page's form is drawn, in window coordinates.
inline bool ItemCentre(Blocks::PropertyPage& page, const UILib::UIFormItem* target, glm::vec2& at)
{
    std::vector<const UILib::UIFormItem*> chain;
    std::function<bool(const UILib::UIFormItem*)> find = [&](const UILib::UIFormItem* item) {
        chain.push_back(item);
        if (item == target)
            return true;
        if (auto* form = dynamic_cast<const UILib::UIForm*>(item))
            for (const UILib::UIFormItem* child : form->items)
                if (find(child))
                    return true;
        chain.pop_back();
        return false;
    };
    if (!page.form || !find(page.form))
        return false;
    at = page.pos + glm::vec2{0.0f, 20.0f};
    for (const UILib::UIFormItem* item : chain)
        at += item->pos;
    at += target->dim * 0.5f;
    return true;
}

// Opens the Set Area page on the shown worksheet and waits until its input
// is drawn; where that is, in window coordinates (watcher thread).
inline bool OpenSetAreaInput(AppCore::PipelineManager& pipelines, glm::vec2& inputAt)
{
    tarvo::test::frames::OnMain(pipelines, [] { AppCore::Chrome().openPage("SetArea", ""); });
    return tarvo::test::frames::WaitFor(pipelines, [&] {
        const int i = Blocks::GetPpgIndex("Set Spreadsheet Area");
        if (i < 0)
            return false;
        Blocks::PropertyPage& page = (*Blocks::PPGs())[size_t(i)];
        if (page.dataStack.empty() || !page.form)
            return false;
        auto* d = static_cast<Blocks::SetAreaPPGData*>(page.dataStack.back());
        return d->input.input && ItemCentre(page, d->input.input, inputAt);
    });
}

// Centre of the named sheet's tab in the single tab row, from the last frame.
inline bool TabCentre(const std::string& sheet, glm::vec2& at)
{
    Blocks::TabManager* tabs = Blocks::TM();
    const std::vector<std::string>& names = AppCore::ADIO->SavedSettings.TabNames;
    const auto found = std::find(names.begin(), names.end(), sheet);
    if (!tabs || found == names.end())
        return false;
    const size_t n = size_t(found - names.begin());
    const std::vector<float>& edges = tabs->tabEdges[0];
    if (n + 1 >= edges.size())
        return false;
    at = {tabs->tabSetStartX[0] + (edges[n] + edges[n + 1] - tabs->tabGap) / 2.0f,
          tabs->tabRowY - 2.0f + tabs->tabHeight / 2.0f};
    return true;
}

} // namespace dashboard_window
