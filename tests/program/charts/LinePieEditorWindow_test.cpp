// The real program makes line and pie charts from a worksheet selection
// through the new-chart menu's route: the editor page proposes the series,
// a click on "Create" makes the chart sheet, whose chart reads the cells, and
// the chart sheet's edit command opens the same page for it.
#include "program/Composition.h"
#include "program/support/WorksheetChartWindow.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "charts/line/CLO_LinePlot.h"
#include "charts/pie/CLO_Pie.h"
#include "interaction/grid/DataPopUpSeams.h"
#include "interaction/editors/ChartInput.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/chart/LinePlotPage.h"
#include "pages/chart/PieChartPage.h"
#include "panes/chrome/ChartSheet.h"
#include "panes/worksheet/WorkSheet.h"
#include "sheets/state/CellParts.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormLabeled.h"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
namespace frames = tarvo::test::frames;

namespace {

// Sheet1 holds month names in A1:A10 and two columns of numbers in B and C.
class LinePieEditorWindow : public WorksheetChartWindow {
protected:
    void SetUp() override
    {
        WorksheetChartWindow::SetUp();
        if (SetUpStopped())
            return;
        Blocks::TileCache& tiles = Blocks::SMGR()->Tiles();
        for (int row = 0; row < 10; ++row) {
            tiles.SetCell(sheet, 0, row, "M" + std::to_string(row + 1));
            tiles.SetCell(sheet, 1, row, std::to_string(10 + row * 5));
            tiles.SetCell(sheet, 2, row, std::to_string(80 - row * 6));
        }
    }

    // The editor page of that name for subject, read on the main thread.
    static Blocks::PropertyPage* EditorPage(const std::string& name, const std::string& subject)
    {
        std::vector<Blocks::PropertyPage>* pages = Blocks::PPGs();
        if (!pages)
            return nullptr;
        for (int i : Blocks::GetPpgIndexes(name)) {
            Blocks::PropertyPage& page = (*pages)[size_t(i)];
            if (page.subject == subject && !page.dataStack.empty() && !page.closing)
                return &page;
        }
        return nullptr;
    }

    // Drags over the cells (columns from 0, rows as numbered on the sheet) on
    // Sheet1 with the pointer, opens the new
    // chart page of kind, runs inspect on it, clicks "Create" and waits for the
    // new chart sheet's pane; then work runs on it and the window is shot.
    void MakeFromSelection(Blocks::NewChartKind kind, const std::string& pageName, std::array<long, 4> cells,
                           const std::function<void(Blocks::PropertyPage&)>& inspect,
                           const std::function<void(AppCore::ChartSheet&)>& work, const std::string& png,
                           std::array<int, 4>& box)
    {
        frames::OpenWindowWithoutConnectPage(program);
        AppCore::PipelineManager* pipelines = program.Pipelines();
        ASSERT_NE(pipelines, nullptr);
        bool made = false;
        std::string chart;
        std::vector<std::array<long, 4>> selected;
        std::thread watcher([&] {
            AppCore::WorkSheet* pane = frames::WaitForWorkSheet(program, sheet);
            if (!pane)
                return;
            frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
            // Dragged from the first cell to the last, as a user selects them.
            const ImRect first = frames::WorksheetCell(*pipelines, *pane, cells[0], cells[1]);
            const ImRect last = frames::WorksheetCell(*pipelines, *pane, cells[2], cells[3]);
            pointer.MoveTo(first.GetCenter().x, first.GetCenter().y);
            pointer.Press();
            frames::WaitFor(*pipelines, [&] { return pane->State.DragMode == 0; });
            pointer.MoveTo(last.GetCenter().x, last.GetCenter().y);
            frames::WaitFor(*pipelines, [&] {
                return !pane->State.CellSelections.empty() && pane->State.CellSelections.back() == cells;
            });
            pointer.Release();
            frames::WaitFor(*pipelines, [&] { return pane->State.DragMode == -1; });
            size_t chartsBefore = 0;
            frames::OnMain(*pipelines, [&] {
                selected = pane->State.CellSelections;
                AppCore::ADIO->SavedSettings.SelectedSheet = pane->visibleSlot;
                chartsBefore = Blocks::SMGR()->ChartSheets.size();
                Blocks::DataPopUps().OpenChartPage(kind, "", false);
            });
            glm::vec2 create{0.0f, 0.0f};
            const bool opened = frames::WaitFor(*pipelines, [&] {
                Blocks::PropertyPage* page = EditorPage(pageName, "");
                if (page) {
                    inspect(*page);
                    create = page->pos + page->size - glm::vec2(79.0f - 35.0f, 34.0f - 12.5f);
                }
                return page != nullptr;
            });
            AppCore::ChartSheet* shown = nullptr;
            if (opened && pointer.Click(create.x, create.y))
                made = frames::WaitFor(*pipelines, [&] {
                    Blocks::SheetManager& sheets = *Blocks::SMGR();
                    if (sheets.ChartSheets.size() != chartsBefore + 1)
                        return false;
                    chart = sheets.ChartSheets.back()->Name;
                    shown = AppCore::ChartSheet::GetChartSheetPtr(chart, false);
                    return shown && shown->Linked && shown->sizeX > 100 && shown->Layout &&
                           shown->Layout->Initialized;
                });
            if (made) {
                frames::WaitFrames(*pipelines, 4);
                frames::OnMain(*pipelines, [&] {
                    work(*shown);
                    box = {int(shown->posX), int(shown->posY), int(shown->posX + shown->sizeX),
                           int(shown->posY + shown->sizeY)};
                });
                made = tarvo::test::ShootProgramWindow(png);
            }
            program.RequestQuit();
        });
        program.Run();
        watcher.join();
        ASSERT_EQ(selected, (std::vector<std::array<long, 4>>{cells})) << "the drag selected the cells";
        ASSERT_TRUE(made) << "a chart sheet was made and shown";
    }
};

TEST_F(LinePieEditorWindow, ALineChartMadeFromA1C10ReadsTheCellsAndItsEditCommandOpensThePage)
{
    std::vector<std::vector<std::string>> proposed;
    std::vector<std::vector<double>> values;
    std::vector<std::string> labels;
    std::string type, editorSubject, editorTitle;
    std::array<int, 4> box{};
    const std::string shot = tarvo::test::ShotPath("lineeditor.png");
    fs::remove(shot);
    MakeFromSelection(
        Blocks::NewChartKind::Line, "Edit Line Plot", {0, 1, 2, 10},
        [&](Blocks::PropertyPage& page) {
            auto* d = static_cast<Blocks::LinePlotPPGData*>(page.dataStack.back());
            proposed.clear();
            for (auto& section : d->SeriesList.Sections)
                proposed.push_back(section->Texts);
        },
        [&](AppCore::ChartSheet& pane) {
            type = pane.Config ? pane.Config->Type : "";
            if (auto* line = dynamic_cast<CLO_LinePlot*>(pane.Layout.get())) {
                for (const Series1D& one : line->Series)
                    values.push_back(one.Values);
                labels = line->TickLabels[0];
            }
            // The chart sheet's edit command opens the page for this sheet.
            AppCore::ChartSheet::OpenEditChartPPG(pane.Config->Name);
            for (int i : Blocks::GetPpgIndexes("Edit Line Plot")) {
                const Blocks::PropertyPage& page = (*Blocks::PPGs())[size_t(i)];
                editorSubject = page.subject;
                editorTitle = page.name + page.nameSuffix;
            }
        },
        shot, box);
    EXPECT_EQ(proposed, (std::vector<std::vector<std::string>>{{"Series1", "=Sheet1!A1:A10", "=Sheet1!B1:B10"},
                                                               {"Series2", "", "=Sheet1!C1:C10"}}));
    EXPECT_EQ(type, "LinePlot");
    ASSERT_EQ(values.size(), 2u);
    EXPECT_EQ(values[0].front(), 10);
    EXPECT_EQ(values[1].back(), 26);
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front(), "M1");
    EXPECT_FALSE(editorSubject.empty());
    EXPECT_EQ(editorTitle, "Edit Line Plot: " + editorSubject);
    // The first theme colour draws the first line.
    EXPECT_GT(tarvo::test::PixelsOfColour(shot, 0xEF1A30, box[0], box[1], box[2], box[3], 8), 100u) << shot;
}

TEST_F(LinePieEditorWindow, APieMadeFromB2C9TakesItsLabelsAndValues)
{
    std::vector<std::string> texts;
    std::string type;
    size_t slices = 0;
    std::array<int, 4> box{};
    const std::string shot = tarvo::test::ShotPath("pieeditor.png");
    fs::remove(shot);
    MakeFromSelection(
        Blocks::NewChartKind::Pie, "Edit Pie Chart", {1, 2, 2, 9},
        [&](Blocks::PropertyPage& page) { texts = static_cast<Blocks::PieChartPPGData*>(page.dataStack.back())->Texts; },
        [&](AppCore::ChartSheet& pane) {
            type = pane.Config ? pane.Config->Type : "";
            if (auto* pie = dynamic_cast<CLO_Pie*>(pane.Layout.get()))
                slices = pie->Series.Values.size();
        },
        shot, box);
    EXPECT_EQ(texts, (std::vector<std::string>{"Series1", "=Sheet1!B2:B9", "=Sheet1!C2:C9"}));
    EXPECT_EQ(type, "Pie");
    EXPECT_EQ(slices, 8u);
    EXPECT_GT(tarvo::test::PixelsOfColour(shot, 0x9BDCD7, box[0], box[1], box[2], box[3], 8), 100u) << shot;
}

// Cells typed into before the pie page opens from the cell the typing left
// active: a click into each field in turn edits that field's own text, and
// no field takes a reference it did not hold.
TEST_F(LinePieEditorWindow, PieFieldsClickedAfterTypingInCellsKeepTheirText)
{
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    bool typed = false, opened = false;
    std::vector<std::string> before, edited;
    std::thread watcher([&] {
        AppCore::WorkSheet* pane = frames::LaidOutWorkSheet(*pipelines, sheet);
        if (!pane)
            return program.RequestQuit();
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        if (frames::ClickWorksheetCell(pointer, *pipelines, *pane, 3, 4)) {
            pointer.Type("45", [] { return Blocks::ActiveValue().size(); });
            frames::Xdo("key Return");
            typed = frames::WaitFor(*pipelines, [&] {
                return Blocks::SMGR()->Tiles().GetCellValue(sheet, 3, 3) == "45" &&
                       pane->State.ActiveCell == std::array<long, 2>{3, 5};
            });
        }
        if (typed) {
            frames::OnMain(*pipelines, [&] {
                AppCore::ADIO->SavedSettings.SelectedSheet = pane->visibleSlot;
                Blocks::DataPopUps().OpenChartPage(Blocks::NewChartKind::Pie, "", false);
            });
            opened = frames::WaitFor(*pipelines, [&] {
                Blocks::PropertyPage* page = EditorPage("Edit Pie Chart", "");
                return page && page->form;
            }) && frames::WaitFrames(*pipelines, 3);
        }
        for (size_t input = 0; opened && input < 3; ++input) {
            glm::vec2 at{0, 0};
            frames::OnMain(*pipelines, [&] {
                Blocks::PropertyPage& page = *EditorPage("Edit Pie Chart", "");
                auto* d = static_cast<Blocks::PieChartPPGData*>(page.dataStack.back());
                before.push_back(d->Texts[input]);
                const UILib::UIFormTextInput* field = d->Inputs[input];
                // The inner input's place: its labelled row's, in the page's form.
                for (const UILib::UIFormItem* item : page.form->items)
                    if (auto* row = dynamic_cast<const UILib::UIFormLabeledTextInput*>(item); row && &row->inner == field)
                        at = page.pos + glm::vec2{0.0f, 20.0f - page.form->scroll} + page.form->pos + row->pos +
                             field->pos + field->dim * 0.5f;
            });
            pointer.Click(at.x, at.y);
            std::string text = "not edited";
            frames::WaitFor(*pipelines, [&] {
                Blocks::ChartInput* chart = Blocks::CHI();
                if (!chart || !chart->IsFocused() || !chart->EditText)
                    return false;
                text = *chart->EditText;
                return true;
            });
            frames::WaitFrames(*pipelines, 5);
            frames::OnMain(*pipelines, [&] {
                Blocks::ChartInput* chart = Blocks::CHI();
                if (chart && chart->IsFocused() && chart->EditText)
                    text = *chart->EditText;
            });
            edited.push_back(text);
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(typed) << "45 typed into D4";
    ASSERT_TRUE(opened);
    // A pie from one selected cell proposes that cell's column over its row.
    EXPECT_EQ(before, (std::vector<std::string>{"Series1", "", "=Sheet1!D5:D5"}));
    EXPECT_EQ(edited, before) << "each field clicked edits its own text";
}

} // namespace
