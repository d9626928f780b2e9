// The program with a new project whose connected worksheet Sheet1 holds the
// cells a chart reads, and the test for a chart pane that has drawn its chart.
#pragma once

#include "charts/CLO_Base.h"
#include "panes/ChartSheet.h"
#include "program/Composition.h"
#include "support/ProgramFrames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace tarvo::test {

class ChartWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs the virtual display";
        frames::StartNew(program);
        ASSERT_EQ(frames::NewConnectedWorksheet(sheet), sheet);
    }
    Tarvo::Program program;
    const std::string sheet = "Sheet1";
};

// The pane is linked, laid out and its layout has read the chart.
inline bool ChartPaneReady(const AppCore::ChartSheet* pane)
{
    return pane && pane->Linked && pane->sizeX > 100 && pane->sizeY > 100 && pane->Layout &&
           pane->Layout->Initialized;
}

} // namespace tarvo::test
