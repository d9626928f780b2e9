// A data-sheet selection record laid out as a pane would lay it out (uniform
// rows, columns 100 pixels wide), with the real focus layer and scripted
// keys and mouse: the record's operations read the injected input state.
#pragma once

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <string>
#include <vector>

#include "interaction/layer/InteractionFixture.h"
#include "interaction/grid/SheetStateBase.h"
#include "ui/context/UILibContext.h"

namespace sheetstate_test {

using AppCore::SDCell;
using AppCore::SDRange;
using AppCore::SDRect;
using Rects = std::vector<SDRect>;
using Ranges = std::vector<SDRange>;

// A pane with the record: focus type 2 (a data sheet) unless told otherwise.
class GridPane : public AppCore::SheetStateBase {
public:
    explicit GridPane(int focusType = 2) : TUI_PaneBase(nullptr), SheetStateBase(nullptr, focusType)
    {
        name = "Grid";
    }

    // The geometry a pane computes each frame: the cell area starts at
    // (135, 76), under a 26-pixel header and right of a 35-pixel label column.
    void Layout(long cols, long rows, double viewW = 400, double viewH = 205)
    {
        ColCount = cols;
        RowCount = rows;
        if (ColumnWidths.size() != size_t(cols))
            ColumnWidths.assign(size_t(cols), 100.0);
        SD_UpdateColumnLengths();
        ViewWidth = viewW;
        ViewHeight = viewH;
        Refresh();
    }
    // Offsets from the fractions, as the pane's next frame does.
    void Refresh()
    {
        SheetRect = ImRect(100, 50, float(135 + ViewWidth), float(76 + ViewHeight));
        CellRect = ImRect(135, 76, float(135 + ViewWidth), float(76 + ViewHeight));
        ContentHeight = double(RowCount) * RowHeight + ExtraHeight;
        ContentWidth = ColumnPositions.back() + ExtraWidth;
        MaxScrollX = std::max(0.0, ContentWidth - ViewWidth);
        MaxScrollY = std::max(0.0, ContentHeight - ViewHeight);
        ScrollX = ScrollFracX * MaxScrollX;
        ScrollY = ScrollFracY * MaxScrollY;
        ColRangeDirty = RowRangeDirty = true;
        SD_GetStartEndColI();
        SD_GetStartEndRowI();
    }
    // Window position of the centre of a cell (row -1 is the header row).
    ImVec2 CellCentre(long col, long row) const
    {
        // Columns past the last continue at 100 pixels each.
        const long known = std::min(col, ColCount);
        return ImVec2(float(CellRect.Min.x - ScrollX + ColumnPositions[size_t(known)] + 100.0 * double(col - known) + 50),
                      float(CellRect.Min.y - ScrollY + RowHeight * double(row) + RowHeight / 2));
    }

    // A data sheet's copy source as a test sets it.
    bool hasSource = true;
    std::vector<long> columnOrder;
    std::vector<int> sortFilter{3, 4};

protected:
    bool SD_DataframeCopySource(std::vector<long>& order, std::vector<int>& pair) override
    {
        order = columnOrder;
        pair = sortFilter;
        return hasSource;
    }
};

enum Mod { kNone = 0, kShift = 1, kCtrl = 2, kAlt = 4 };

class SheetStateTest : public interaction_test::InteractionTest {
protected:
    void SetUp() override
    {
        InteractionTest::SetUp();
        saved = AppCore::SheetStateBase::links;
    }
    void TearDown() override
    {
        AppCore::SheetStateBase::links = saved;
        InteractionTest::TearDown();
    }

    // The input of a frame in which key went down with the modifiers held.
    void KeyFrame(int key, int mods = kNone)
    {
        UILib::InputStateData& in = *UILib::UILibIS;
        in.key = 0;
        in.keyHeld = false;
        in.events.clear();
        UILib::UIRecordKey(key, GLFW_PRESS);
        UILib::UIInputUpdate();
        in.shiftDown = mods & kShift;
        in.ctrlDown = mods & kCtrl;
        in.altDown = mods & kAlt;
    }
    // What a data-sheet pane does with a key: hot keys, link keys, navigation.
    bool PaneKey(GridPane& g, int key, int mods = kNone)
    {
        KeyFrame(key, mods);
        return g.SD_UpdateSelHotKeys() || g.SD_UpdateLinkHotKeys() || g.SD_UpdateKeyNavigation();
    }
    // The mouse at a window position, the left button held or not, and the modifiers.
    void Mouse(GridPane& g, ImVec2 at, bool down, int mods = kNone)
    {
        UILib::InputStateData& in = *UILib::UILibIS;
        in.mousePos = {at.x, at.y};
        in.leftDown = down;
        in.shiftDown = mods & kShift;
        in.ctrlDown = mods & kCtrl;
        in.altDown = mods & kAlt;
        g.MousePos = at;
    }

    AppCore::SheetStateLinks saved;
};

} // namespace sheetstate_test
