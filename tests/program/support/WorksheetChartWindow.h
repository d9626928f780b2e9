// The real program with a new project and a worksheet "Sheet1" whose cells
// the chart window tests fill and link their charts to.
#pragma once

#include "charts/base/CLO_Base.h"
#include "panes/chrome/ChartSheet.h"
#include "program/Composition.h"
#include "support/ProgramFrames.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

class WorksheetChartWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY"))
            GTEST_SKIP() << "needs the virtual display";
        tarvo::test::frames::StartNew(program);
        ASSERT_EQ(tarvo::test::frames::NewConnectedWorksheet(sheet), sheet);
    }
    // The base set-up skipped the test or failed: a derived set-up stops.
    bool SetUpStopped() const { return IsSkipped() || HasFatalFailure(); }

    Tarvo::Program program;
    const std::string sheet = "Sheet1";
};

namespace tarvo::test {

// The pane is linked, laid out and its layout has read the chart.
inline bool ChartPaneReady(const AppCore::ChartSheet* pane)
{
    return pane && pane->Linked && pane->sizeX > 100 && pane->sizeY > 100 && pane->Layout &&
           pane->Layout->Initialized;
}

} // namespace tarvo::test
