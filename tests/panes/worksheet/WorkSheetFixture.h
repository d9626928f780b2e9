// A worksheet pane bound to "Sheet1" of a new project in the headless chrome
// fixture, and cell strings built part by part.
#pragma once

#include "tests/panes/chrome/ChromeFixture.h"

#include <memory>
#include <string>
#include <vector>

#include "panes/worksheet/CellInput.h"
#include "panes/worksheet/WorkSheet.h"
#include "sheets/state/CellParts.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/tiles/TileCache.h"

namespace panes_test {

using tarvo::test::StdoutCapture;
using tarvo::test::UiEvent;

constexpr char kWsSep = 0x13;

// value, formula, format letters, number format code, display text.
inline std::string Cell(const std::string& value, const std::string& format = "", const std::string& code = "",
                 const std::string& display = "")
{
    return value + kWsSep + "" + kWsSep + format + kWsSep + code + kWsSep + display;
}

class WorkSheetTest : public ChromeTest {
protected:
    void SetUp() override
    {
        ChromeTest::SetUp();
        {
            StdoutCapture quiet;
            sheets->Init();
            sheets->NewSheet(Blocks::SheetManager::WorkSheet, 0, {}, "Sheet1", -1);
        }
        tiles = Blocks::TCACHE();
        ASSERT_NE(tiles, nullptr);
        ASSERT_TRUE(tiles->Connect("Sheet1", 40, 200));
        config = sheets->GetWSheetP("Sheet1");
        ASSERT_NE(config, nullptr);
        hub->SavedSettings.SelectedSheet = 0;
    }
    void TearDown() override
    {
        Blocks::SetCI(nullptr);
        panes.clear();
        ChromeTest::TearDown();
    }
    // The registry's own pane of the sheet, shown in slot 0 at (0, 0) of 800 x 600.
    AppCore::WorkSheet& Registered(const std::string& sheet)
    {
        AppCore::WorkSheet* pane = nullptr;
        {
            tarvo::test::StdoutCapture quiet;
            pane = AppCore::WorkSheet::GetWorkSheetPtr(sheet, true);
        }
        pane->UpdateDimensions(0, 0, 800, 600);
        pane->InitPane(0);
        return *pane;
    }
    // A pane at (0, 0) of 800 x 600 shown in slot 0 and bound to the config.
    AppCore::WorkSheet& Bind(Blocks::WorkSConfig* c)
    {
        panes.push_back(std::make_unique<AppCore::WorkSheet>(pm.get()));
        AppCore::WorkSheet& pane = *panes.back();
        pane.name = "WorkSheet" + std::to_string(panes.size());
        pane.UpdateDimensions(0, 0, 800, 600);
        pane.visibleSlot = 0;
        StdoutCapture quiet;
        pane.ConfigWS(c);
        return pane;
    }
    ImDrawData* Draw(AppCore::WorkSheet& pane, const std::vector<UiEvent>& events = {})
    {
        harness->EndFrame();
        return harness->Frame(events, [&] {
            layer->PreRenderSetup();
            pane.DrawPane();
            layer->PostRenderSetup();
        });
    }

    Blocks::TileCache* tiles = nullptr;
    Blocks::WorkSConfig* config = nullptr;
    std::vector<std::unique_ptr<AppCore::WorkSheet>> panes;
};

// The cell editor on the registry's pane of Sheet1, drawn after the pane as
// the overlay draws it.
class CellInputTest : public WorkSheetTest {
protected:
    void SetUp() override
    {
        WorkSheetTest::SetUp();
        Blocks::SetCI(&input);
        pane = &Registered("Sheet1");
        Frame();
    }
    // One frame of the pane and then the editor, as the overlay draws it.
    ImDrawData* Frame(const std::vector<UiEvent>& events = {})
    {
        harness->EndFrame();
        return harness->Frame(events, [this] {
            layer->PreRenderSetup();
            input.PreRenderSetup();
            pane->DrawPane();
            input.Draw(false);
            layer->PostRenderSetup();
        });
    }
    // A key pressed with its character, then released.
    void Type(int key, char c)
    {
        Frame({UiEvent::KeyDown(key), UiEvent::Char(static_cast<unsigned char>(c))});
        Frame({UiEvent::KeyUp(key)});
    }
    void Press(int key)
    {
        Frame({UiEvent::KeyDown(key)});
        Frame({UiEvent::KeyUp(key)});
    }
    // Edits the active cell with a text and commits it.
    bool Commit(const std::string& text)
    {
        input.EnterFocus(0, Blocks::PrimaryCellFocus::Cell, "");
        Blocks::ActiveValue() = text;
        input.Formula = !text.empty() && (text[0] == '=' || text[0] == '+' || text[0] == '-');
        StdoutCapture quiet;
        return input.ProcessCellExit(false);
    }

    Blocks::CellInput input;
    AppCore::WorkSheet* pane = nullptr;
};

// The registry's pane of Sheet1 with ten narrow columns in view, driven by
// pointer and key frames.
class WorkSheetSelectTest : public CellInputTest {
protected:
    void SetUp() override
    {
        CellInputTest::SetUp();
        // Narrow columns, so that ten of them fit the 800-pixel pane.
        pane->State.ColumnWidths.assign(static_cast<size_t>(pane->State.ColCount), 60.0);
        pane->State.PositionsDirty = true;
        Frame();
    }
    ImVec2 CellCentre(long column, long row) const
    {
        return Blocks::WS_ImRectFromCord({column, row}, pane->State).GetCenter();
    }
    ImVec2 ColumnHeader(long column) const
    {
        return {CellCentre(column, 1).x, pane->State.FormulaBarHeight + 10.0f};
    }
    ImVec2 RowLabel(long row) const { return {10.0f, CellCentre(0, row).y}; }
    // Press at `from`, move through `to` and release there, with the
    // modifier key (0 for none) held throughout.
    void Drag(ImVec2 from, ImVec2 to, int modifier = 0)
    {
        if (modifier)
            Frame({UiEvent::KeyDown(modifier)});
        Frame({UiEvent::Move(from.x, from.y)});
        Frame({UiEvent::ButtonDown()});
        Frame({UiEvent::Move((from.x + to.x) / 2, (from.y + to.y) / 2)});
        Frame({UiEvent::Move(to.x, to.y)});
        Frame({UiEvent::ButtonUp()});
        if (modifier)
            Frame({UiEvent::KeyUp(modifier)});
        Frame();
    }
    void Click(ImVec2 at, int modifier = 0) { Drag(at, at, modifier); }
    Blocks::SheetStateDataWS& S() { return pane->State; }
};

} // namespace panes_test
