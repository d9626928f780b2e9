// The base of every chart drawer: bound to the host pane's rectangle by
// reference, it runs the frame of a chart pane around the chart type's own
// drawing: the content box with its origin and zoom (pan, zoom, framing and
// the saved view), the axes, the legend, the titles and labels edited in
// place, data labels, the status overlays and the help icon. The plain
// drawer (a chart type without classes of its own) shows only a placeholder.
//
// Spaces: content space is the chart's own layout units; pane space is local
// to the pane's window, pane = content * Zoom + Origin; global space is pane
// space plus the window position.
#pragma once

#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <imgui.h>
#include <imgui_internal.h>

#include "data/looks/PlotLayout.h"
#include "ui/widgets/UITransformBox.h"
#include "ui/text/UITextMap.h"

namespace Blocks {
class ChartSConfig;
}
class CLO_Base;
struct AxisOptions;
struct GridOptions;
struct FontOptions;

class CDR_Base {
public:
    // A data label measured once and drawn where the chart places it.
    struct DataLabelsData {
        std::string Primary;
        int PrimaryFontInd = 0;
        float PrimaryFontScale = 1.0f;
        float PrimaryHeight = 0.0f;
        float PrimaryWidth = 0.0f;
        std::string PrimarySep;
        bool PrimarySepNewline = false;
        std::vector<std::string> Lines;
        int SecondaryFontInd = 0;
        float SecondaryFontScale = 1.0f;
        float SecondaryHeight = 0.0f;
        std::vector<float> LineWidths;
        float SecondaryWidth = 0.0f;
        std::string SecondarySep;
        bool SecondarySepNewline = false;
        // Sizes in pixels at the zoom, drawn at a global position; otherwise
        // content units at a window-local position.
        bool Zoomed = false;
        bool SecondaryFirst = false;
        glm::vec2 TotalSize{0.0f, 0.0f};
        const FontOptions* PrimaryFont = nullptr;
        const FontOptions* SecondaryFont = nullptr;
        bool HasText = false;
    };

    // One label the user moves and edits in place (the axis titles).
    struct LabelTextInputData {
        std::string Id;
        std::string* Text = nullptr;
        FontOptions* TextFont = nullptr;
        // Centre as fractions of the content box.
        std::vector<float>* TextPos = nullptr;
        ImRect Box{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
        UILib::UITransformBBData Transform;
        bool Changed = false;
        float FontSize = 0.0f;
        // Turned by 270 degrees, read from bottom to top.
        bool Vertical = false;
    };

    CDR_Base(Blocks::ChartSConfig* config, CLO_Base* layout, int paneId, float& x, float& y, float& width,
             float& height);
    virtual ~CDR_Base() = default;
    CDR_Base(const CDR_Base&) = delete;
    CDR_Base& operator=(const CDR_Base&) = delete;

    // Binds to the layout's pane and restores the saved view, or frames the
    // layout's Width by Height box.
    virtual void Init();
    virtual void GetDataToContentScaleAndShift(float& sx, float& sy, float& tx, float& ty) {}
    virtual void SetParentPane(float x, float y, float w, float h);
    // One frame into the current Dear ImGui window.
    void Draw();
    void DrawStart();
    void DrawEnd();
    void DrawHelp();
    virtual void DrawPane() {}
    virtual bool ValidateMouse();
    virtual void CopyEvent() {}
    // A drawer's own key handling; true when handled.
    virtual bool KeyEvent(int key) { return false; }
    virtual void ImplUpdateLegend(float& width, float& height);
    virtual void ImplDrawLegend();
    // Applies edited layout options (size and paddings).
    virtual void UpdateLayout();
    virtual void FrameContentBB();
    // Keyboard shortcuts: F frames, C centres (Ctrl+C copies), R resets.
    void UpdateEvents();

    // ---- Status overlays ----
    // The chart type followed by " Not Available", centred in the pane.
    void DrawBlank();
    void DrawNoRT();
    // False: claims the pointer over the box; true: draws the box.
    void DrawWarning(bool draw);
    void DrawLinkedSheetButton();
    void DrawTimePeriod();
    // The help table at pos, kept inside the window.
    static void DrawDiscovery(const std::vector<std::string>& actions, const std::vector<std::string>& inputs,
                              glm::vec2 pos);

    // ---- Coordinate spaces ----
    static double XToContentSpace(const double& x, const float& origin, const double& scale, const double& min);
    static double YToContentSpace(const double& y, const float& origin, const double& scale, const double& max);
    static glm::dvec2 PointToContentSpace(const glm::dvec2& p, const glm::vec2& origin, const double& scaleX,
                                          const double& scaleY, const double& minX, const double& maxY);
    static double ContentToXSpace(const double& c, const float& origin, const double& scale, const double& min);
    static double ContentToYSpace(const double& c, const float& origin, const double& scale, const double& max);
    void GetContentToPaneScaleAndShift(float& sx, float& sy, float& tx, float& ty) const;
    glm::vec2 ContentToPaneSpace(const glm::vec2& p) const;
    ImRect ContentToPaneSpace(const ImRect& r) const;
    glm::vec2 PaneToContentSpace(const glm::vec2& p) const;
    ImRect PaneToContentSpace(const ImRect& r) const;
    float ContentToGlobalSpace(float length) const;
    glm::vec2 ContentToGlobalSpace(const glm::vec2& p) const;
    ImRect ContentToGlobalSpace(const ImRect& r) const;
    float GlobalToContentSpace(float length) const;
    glm::vec2 GlobalToContentSpace(const glm::vec2& p) const;
    ImRect GlobalToContentSpace(const ImRect& r) const;

    // ---- Content box and view ----
    void ResetContentBB();
    void ExpandContentBB(const glm::vec2& p);
    void ExpandContentBB(const std::vector<glm::vec2>& points);
    void ExpandContentBB(const ImRect& r);
    void UpdateContentBB(const ImRect& r);
    void CenterContentBB();
    // Keeps the legend and the title at their relative places in the box.
    void SyncContentBBChange();
    void DrawContentBB();
    // True when the view moved or a pan started.
    bool ApplyPanning(bool start, bool keep);
    // True when the wheel moved the view.
    bool ApplyZoom();
    void UpdatePanAndZoom();
    void ResetPanAndZoom();
    void AdjustOrigin(float oldW, float oldH, float newW, float newH);
    void SavePanAndZoom();
    // True when a saved view was applied.
    bool SyncPanAndZoom();
    // The chart area: the content box inset by the layout's paddings.
    void UpdateChartArea();

    // ---- Axes ----
    // A category axis passes its labels' stretches as in spans.
    void ComputeADDSUB(AxisOptions& xAxis, float& left, float& right, const std::string& xSample,
                       AxisOptions& yAxis, float& top, float& bottom, const std::string& ySample,
                       PlotLabelStretches stretches = {});
    void DrawGridAndAxisTicksX(const AxisOptions& axis, const GridOptions& grid, const ImRect& plot,
                               const ImRect& plotGlobal, double scale, const std::vector<double>& majors,
                               const std::vector<double>& minors, const std::vector<std::string>& labels);
    void DrawGridAndAxisTicksY(const AxisOptions& axis, const GridOptions& grid, const ImRect& plot,
                               const ImRect& plotGlobal, double scale, const std::vector<double>& majors,
                               const std::vector<double>& minors, const std::vector<std::string>& labels,
                               const std::string& sample);
    // True when label B overlaps label A (global positions).
    static bool DetectLabelCollision(float aX0, float aX1, float aTop, glm::vec2 aSize, float bX0, float bX1,
                                     float bTop, glm::vec2 bSize, float angle, float align);
    static void DrawRotatedLabelX(const std::string& text, float x0, float x1, float top, glm::vec2 size, int color,
                                  int font, float scale, float underline, float angle, float align, float alpha);
    static void DrawRotatedLabelY(const std::string& text, float y0, float y1, float right, glm::vec2 size,
                                  int color, int font, float scale, float underline, float angle, float align,
                                  float alpha);
    // Which X tick labels are drawn: the end labels only with showEndLabels,
    // and an end label not when its shorter interval makes it overlap its neighbour.
    static std::vector<bool> XLabelsShown(const std::vector<double>& majors, const std::vector<float>& tickX,
                                          const std::vector<float>& widths, float fontHeight, float top, float angle,
                                          float align, bool showEndLabels);
    // The left edge of a label of width w in the cell x0..x1 drawn flat.
    static float FlatLabelLeft(float x0, float x1, float w, float align);
    // Quarter turns to radians; exactly 0 gives 0.
    static float LabelAngle(float quarterTurns);
    static bool IsRotated(float angle) { return LabelTurned(angle); }

    // ---- Legend and the chart-area and content-box handles ----
    void DrawLegend();
    void UpdateExpando();

    // ---- Titles and editable labels ----
    void DrawTitle();
    void DrawLabelBB(LabelTextInputData& label);
    void InitLabelFocus(std::string& text, FontOptions& font, const ImRect& box, const std::string& name);
    void DrawLabelTM();
    void ExitLabelFocus(bool commit);
    void SyncLabelTF();
    bool LabelIsFocused(const std::string& name) const;
    bool LabelEditorOpen() const { return !FocusedLabel.empty(); }

    // ---- Data labels and chart text ----
    static std::string GetDataLabelSep(int kind);
    void MeasureDataLabels(DataLabelsData& label, const std::string& primary, int primarySepKind,
                           const FontOptions& primaryFont, const std::vector<std::string>& secondary,
                           int secondarySepKind, const FontOptions& secondaryFont, bool secondaryFirst, bool zoomed);
    void DrawDataLabels(glm::vec2 pos, const DataLabelsData& label, const std::vector<float>& align, bool mirror);
    void DrawTextGlobal(const std::string& text, glm::vec2 pos, glm::vec2 align, int face, float size,
                        unsigned color, bool bold, bool italic, bool underline, float alpha);
    void DrawTextGlobal(const std::string& text, const ImRect& box, glm::vec2 align, int face, float size,
                        unsigned color, bool bold, bool italic, bool underline, float alpha);
    void DrawTextGlobalAngled(const std::string& text, glm::vec2 pos, glm::vec2 align, int face, float size,
                              unsigned color, bool bold, bool italic, bool underline, glm::vec2 pivot, float angle);
    void DrawTextGlobalAngled(const std::string& text, glm::vec2 pos, glm::vec2 align, int face, float size,
                              unsigned color, bool bold, bool italic, bool underline, float angle);
    void DrawTextGlobalAngled(const std::string& text, const ImRect& box, glm::vec2 align, int face, float size,
                              unsigned color, bool bold, bool italic, bool underline, glm::vec2 pivot, float angle);
    void DrawTextGlobalAngled(const std::string& text, const ImRect& box, glm::vec2 align, int face, float size,
                              unsigned color, bool bold, bool italic, bool underline, float angle);
    float GetTextWidthGlobal(const std::string& text, int face, float size, bool bold, bool italic);
    float GetTextHeightGlobal(const std::string& text, int face, float size, bool bold, bool italic);
    glm::vec2 GetTextDimGlobal(const std::string& text, int face, float size, bool bold, bool italic);
    float GetFontHeightGlobal(int face, float size, bool bold, bool italic);
    // Font selection into FontInd and FontScale; an index the atlas lacks
    // (before the program's fonts are loaded) falls back to the first font.
    void SelectFont(int face, float size, bool bold, bool italic);

    // The outline of a hovered or dragged chart element.
    static constexpr int HoverOutlineColor = 0x2BA9E0;

    static ImRect EmptyBox() { return ImRect(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX); }
    static ImRect EmptyContentBox() { return ImRect(FLT_MAX, FLT_MAX, FLT_MIN, FLT_MIN); }

    Blocks::ChartSConfig* Config = nullptr;
    std::string SheetName;
    std::string TypeName = "CDR_Base";
    int32_t PaneID = -1;
    std::string PaneName;
    float& PaneX;
    float& PaneY;
    float& PaneW;
    float& PaneH;
    float LastPaneW = -1.0f;
    float LastPaneH = -1.0f;
    bool PaneResized = false;
    bool IsActivePane = false;
    CLO_Base* Layout = nullptr;
    bool PreviewMode = false;
    float ParentPane[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    bool NoInteraction = false;
    bool MouseValid = false;
    bool MouseClaimed = false;
    // While set the drawer handles no mouse or key event (the pane sets it
    // over its own controls).
    bool EventsBlocked = false;
    ImRect LegendRect = EmptyBox();
    UILib::UITransformBBData LegendTransform;
    float LegendFontSize = -1.0f;
    float LegendChipSize = -1.0f;
    float LegendChipSpacing = -1.0f;
    ImRect TitleRect = EmptyBox();
    UILib::UITransformBBData TitleTransform;
    float TitleFontSize = -1.0f;
    float XLabelAngle = 0.0f;
    float YLabelAngle = 0.0f;
    ImRect ExpandoRect = EmptyContentBox();
    ImRect ChartArea = EmptyContentBox();
    UILib::UITransformBBData LayoutTransform;
    bool ChartAreaChanged = false;
    bool ChartAreaChangedLast = false;
    std::string FocusedLabel;
    std::string* LabelText = nullptr;
    FontOptions* LabelFont = nullptr;
    ImRect LabelRect = EmptyBox();
    UILib::UITextFormat LabelFormat;
    UILib::UITextMap LabelEditor;
    bool NoExpando = false;
    glm::vec2 PanStartOrigin{0.0f, 0.0f};
    glm::vec2 PanStartMouse{0.0f, 0.0f};
    bool Panning = false;
    glm::vec2 Origin{0.0f, 0.0f};
    float Zoom = 1.0f;
    ImRect ContentBB = EmptyContentBox();
    UILib::UITransformBBData ContentTransform;
    bool ContentBBChanged = false;
    bool ContentBBChangedLast = false;
    int32_t ZoomPanMode = 0;
    std::vector<std::string> HelpActions{"Action", "Move Chart", "Zoom", "Frame Chart", "Center Chart"};
    std::vector<std::string> HelpInputs{"Input", "Right Mouse Drag", "Mouse Wheel", "F Key", "C Key"};
    int32_t FontInd = 0;
    float FontScale = 1.0f;
    glm::vec2 TextDim{0.0f, 0.0f};

private:
    // Re-applies ZoomPanMode; other modes keep the view centred from the old pane size.
    void ApplyZoomPanMode(float oldW, float oldH);
    // Restores the saved view; false when none is saved (or it is incomplete).
    bool RestoreSavedView(float oldW, float oldH, bool useSavedPaneDim);
    // The lock of a draggable box: the mouse is claimed, or not valid at all.
    bool BoxLock() const { return MouseValid ? MouseClaimed : true; }
    std::string FocusName(const std::string& suffix) const;
};
