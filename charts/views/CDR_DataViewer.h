// The drawer of the data viewer: the title line, column headers, row
// numbers, the cells (texts, image thumbnails, file tags) over the colour
// rules' shading, grid lines, the optional table border and two scroll bars.
// It only draws and scrolls; the layout formats every cell.
#pragma once

#include <cstdint>
#include <string>

#include <imgui.h>
#include <imgui_internal.h>

#include "charts/base/CDR_Base.h"
#include "charts/views/CLO_DataViewer.h"
#include "charts/views/PaneViewScrollers.h"
#include "media/MediaCodes.h"
#include "ui/context/ColorThemes.h"
#include "ui/context/UIFormatScroller.h"

class CDR_DataViewer : public virtual CDR_Base, public PaneTableState {
public:
    CDR_DataViewer(Blocks::ChartSConfig* config, CLO_Base* layout, int paneId, float& x, float& y, float& width,
                   float& height);
    ~CDR_DataViewer() override;

    // Shows the whole table until the next frame narrows the ranges.
    void Init() override;
    void DrawPane() override;
    // The table without the content box and the title line.
    void DrawViewer();

    void DrawTitleHeader();
    void UpdateDim();
    // Row slots reaching into the view, the cut ones at both edges included.
    void GetStartEndRowI();
    // Columns reaching into the view, the cut ones at both edges included.
    void GetStartEndColI();
    void DrawBackground();
    void DrawColumnHeaders();
    void DrawRowLabels();
    void DrawCornerBox();
    void DrawCells();
    void DrawImageCell();
    void DrawFileCell();
    void DrawFileTag(std::string extension);
    void DrawScrollers();
    void DrawBorders();

    // The focus name of the scroll bars: "Preview_" and the sheet name.
    std::string ScrollerFocusName() const;

    CLO_DataViewer* Viewer = nullptr;
    ImRect CellsRect = EmptyBox();
    ImRect CellsScreenRect = EmptyBox();
    UILib::UIFormatScroller ScrollerLook;
    int GridColor = 0xC0C0C0;
    int OuterGridColor = 0xEBEBEB;
    ImRect CellRect = EmptyBox();
    std::string CellText;
    int CellColor = -1;
    Blocks::ColorThemeBlender RuleBlender{{}, 0.1f};
    Blocks::ImageCodeData ImageCode;
    Blocks::FileCodeData FileCode;

private:
    // The cell font of this frame: family 0 at the sheet's size on screen.
    void CellFont(bool bold, bool italic, int& font, float& scale);
    void DrawSprite(int sheetIndex, float uMin, float vMin, float uMax, float vMax, int sheetWidth,
                    int sheetHeight);
};
