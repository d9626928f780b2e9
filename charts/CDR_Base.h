// The base of every chart drawer: bound to the host pane's rectangle by
// reference, it draws the chart of its layout into the pane's window. The
// plain drawer (a chart type without classes of its own) shows only a
// placeholder.
#pragma once

#include <cstdint>
#include <string>

namespace Blocks {
class ChartSConfig;
}
class CLO_Base;

class CDR_Base {
public:
    CDR_Base(Blocks::ChartSConfig* config, CLO_Base* layout, int paneId, float& x, float& y, float& width,
             float& height);
    virtual ~CDR_Base() = default;
    CDR_Base(const CDR_Base&) = delete;
    CDR_Base& operator=(const CDR_Base&) = delete;

    // Takes the layout's pane slot and pane name.
    virtual void Init();
    // One frame into the current Dear ImGui window.
    void Draw();
    virtual void DrawPane() {}
    // The chart type followed by " Not Available", centred in the pane.
    void DrawBlank();

    Blocks::ChartSConfig* Config = nullptr;
    std::string SheetName;
    std::string TypeName = "CDR_Base";
    int32_t PaneID = -1;
    std::string PaneName;
    float& PaneX;
    float& PaneY;
    float& PaneW;
    float& PaneH;
    CLO_Base* Layout = nullptr;
    bool PreviewMode = false;
    bool NoInteraction = false;
    // While set the drawer handles no mouse or key event (the pane sets it
    // over its own controls).
    bool EventsBlocked = false;
};
