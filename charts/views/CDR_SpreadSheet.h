// The drawer of the spreadsheet view: cell backgrounds, the inner grid and
// the outer border, cell texts with their fonts, colours and alignment,
// merged blocks as single cells, and scroll bars when the table is shown at
// its natural size and does not fit. The "Fit" option scales the table
// uniformly into the pane, stretches it, or keeps its size.
//
// Spaces: viewer space is the table's own (column lefts and row tops minus
// the scroll offsets); content = viewer * ViewScale + ViewOrigin; global as
// the drawer base maps content.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>

#include "charts/base/CDR_Base.h"
#include "charts/views/CLO_SpreadSheet.h"
#include "charts/views/PaneViewScrollers.h"
#include "sheets/tiles/CellParser.h"
#include "ui/context/UIFormatScroller.h"
#include "ui/text/UITextMap.h"

class CDR_SpreadSheet : public virtual CDR_Base, public PaneTableState {
public:
    CDR_SpreadSheet(Blocks::ChartSConfig* config, CLO_Base* layout, int paneId, float& x, float& y, float& width,
                    float& height);
    ~CDR_SpreadSheet() override;

    void Init() override;
    // Nothing while the layout is not ready or its range is empty.
    void DrawPane() override;
    void DrawViewer();

    void UpdateDim();
    void GetStartEndColI();
    void GetStartEndRowI();
    void DrawCellsBkgd();
    void DrawLines();
    void DrawCells();
    void DrawScrollers();

    // First and end (exclusive) of the slots of edges that reach into
    // [offset, offset + extent], the cut ones at both ends included.
    static void VisibleRange(const std::vector<double>& edges, int64_t count, double offset, double extent,
                             int64_t& first, int64_t& end);
    // The cell colour of part 2 ('C' and six hex digits); -1 for none. With
    // stopAtMerge a merge tag before the colour means none.
    static int CellFillColor(const std::string& cell, bool stopAtMerge);
    // Sets CellTextFormat from a cell's parts; the text shown, empty for none.
    std::string FormatCell(const Blocks::CellParser::Parts& parts);

    glm::vec2 ViewerToContentSpace(glm::vec2 p) const;
    glm::vec2 ViewerToGlobalSpace(glm::vec2 p) const;
    ImRect ViewerToGlobalSpace(const ImRect& r) const;
    float ViewerToGlobalSpace(float length) const;
    // Viewer rectangle of cells c0..c1, r0..r1 (inclusive), cut at the range.
    ImRect GetCellGridBB(int64_t c0, int64_t r0, int64_t c1, int64_t r1) const;

    CLO_SpreadSheet* Sheet = nullptr;
    double LastScrollY = 0.0;
    double LastScrollX = 0.0;
    std::optional<UILib::UITextMap> CellTextMap;
    UILib::UITextFormat CellTextFormat;
    bool ColsDirty = true;
    bool RowsDirty = true;
    glm::vec2 ViewOrigin{0.0f, 0.0f};
    glm::vec2 ViewScale{1.0f, 1.0f};
    float FitScale = 1.0f;

private:
    // The formatted text of a cell drawn in box (global), text inset by the pads.
    void DrawCellText(const Blocks::CellParser::Parts& parts, const ImRect& box, float padX, float padY);
    // The blocks of MergeList that meet the visible range and have a master.
    template <class Visit> void ForVisibleMerges(Visit visit) const;
};
