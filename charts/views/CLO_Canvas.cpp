// The canvas layout: the strokes and the trace lines of its start-up.
#include "charts/views/CLO_Canvas.h"

#include <cstdio>

#include "core/system/LogManager.h"

CLO_Canvas::CLO_Canvas(Blocks::ChartSConfig* config, int paneId) : CLO_Base(config, paneId)
{
    ClassName = "CLO_Canvas";
}

CLO_Canvas::~CLO_Canvas() = default;

void CLO_Canvas::Init()
{
    // A repeated call goes through Reset before the flags are set again, so the base starts from
    // its cleared state. Without a Config, the trace is written but neither the flags nor the
    // strokes change.
    DebugTrace("CLO_Canvas::InitChart    Loading: " + SheetName + ", Path: " + ChartFile);
    if (!Config)
        return;
    if (Initialized)
        Reset();
    Initialized = true;
    EvalUpdate = false;
}

void CLO_Canvas::Reset()
{
    DebugTrace("Got to CLO_Canvas::Reset for Pane " + std::to_string(PaneID));
    CLO_Base::Reset();
}
