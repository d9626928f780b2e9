// The base chart drawer: binding to the layout and the host pane, the frame,
// and the placeholder of a chart type without classes of its own.
#include "charts/CDR_Base.h"

#include "charts/CLO_Base.h"
#include "interaction/Block_ZoomManager.h"
#include "sheets/SConfig.h"
#include "ui/core/UILibText.h"

#include <imgui.h>

CDR_Base::CDR_Base(Blocks::ChartSConfig* config, CLO_Base* layout, int paneId, float& x, float& y, float& width,
                   float& height)
    : Config(config), PaneID(paneId), PaneX(x), PaneY(y), PaneW(width), PaneH(height), Layout(layout)
{
    if (config)
        SheetName = config->Name;
    PreviewMode = NoInteraction = paneId < 0;
}

void CDR_Base::Init()
{
    if (!Layout)
        return;
    PaneID = Layout->PaneID;
    PaneName = Layout->PaneName;
    PreviewMode = NoInteraction = PaneID < 0;
}

void CDR_Base::Draw()
{
    if (TypeName == "CDR_Base") {
        DrawBlank();
        return;
    }
    if (!Layout || !Layout->Initialized)
        return;
    DrawPane();
}

void CDR_Base::DrawBlank()
{
    const std::string text = (Config ? Config->Type : std::string()) + " Not Available";
    int font = 0;
    float scale = 1.0f;
    Blocks::GetFontIndAndScale(0, 30.0f, true, false, font, scale);
    // Before the program's fonts are loaded only the default face exists.
    if (font >= ImGui::GetIO().Fonts->Fonts.Size)
        font = 0;
    UILib::UIAddTextWithFontBB(ImRect(PaneX, PaneY, PaneX + PaneW, PaneY + PaneH), text, 0xCDCDCD, font, {0.5f, 0.5f},
                               scale);
}
