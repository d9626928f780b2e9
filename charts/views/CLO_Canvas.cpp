// The canvas layout: the strokes and the trace lines of its start-up.
#include "charts/views/CLO_Canvas.h"

#include <cstdio>
#include <iostream>

CLO_Canvas::CLO_Canvas(Blocks::ChartSConfig* config, int paneId) : CLO_Base(config, paneId)
{
    ClassName = "CLO_Canvas";
}

CLO_Canvas::~CLO_Canvas() = default;

void CLO_Canvas::Init()
{
    std::cout << "CLO_Canvas::InitChart    Loading: " << SheetName << ", Path: " << ChartFile << std::endl;
    if (!Config)
        return;
    if (Initialized)
        Reset();
    Initialized = true;
    EvalUpdate = false;
}

void CLO_Canvas::Reset()
{
    std::cout << "Got to CLO_Canvas::Reset for Pane " << PaneID << std::endl;
    CLO_Base::Reset();
}
