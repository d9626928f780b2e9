// A data viewer and a spreadsheet view shown in a dashboard pane for the
// first time: the table is laid out over the pane from the first frame,
// not over the chart's stored size until the pane is next resized.
#include "charts/views/CDR_DataViewer.h"
#include "charts/views/CDR_SpreadSheet.h"
#include "charts/views/CLO_DataViewer.h"
#include "charts/views/CLO_SpreadSheet.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "charts/views/DataViewerFixture.h"
#include "data/values/ColumnTypes.h"
#include "sheets/tiles/SConfig.h"

namespace charts_test {
namespace {

using tarvo::test::FradTestTable;

class PaneViewPreview : public PaneViewTest {
protected:
    // The pair made as a dashboard pane makes it (pane id -1), with a stored
    // chart size unlike the pane's, drawn for one frame.
    void Show(CLO_Base& layout, CDR_Base& drawer)
    {
        layout.Details.Layout.Width = 1000;
        layout.Details.Layout.Height = 250;
        layout.PaneData.PaneStretch = true;
        drawer.SetParentPane(x, y, w, h);
        drawer.Init();
        harness->Frame({}, [&] { drawer.Draw(); });
        harness->EndFrame();
    }
    float x = 20.0f, y = 30.0f, w = 600.0f, h = 400.0f;
    Blocks::ChartSConfig config;
};

TEST_F(PaneViewPreview, AFreshPaneViewFillsItsPaneFromTheFirstFrame)
{
    struct Case {
        const char* kind;
        // Makes the pair and shows it; gives the table's box in content units.
        std::function<ImRect()> show;
    };
    FradTestTable table;
    table.Columns.push_back({"N", TypeInt, {"1", "2", "3"}, "", 0});
    ASSERT_NE(Store("Data", table), nullptr);
    Blocks::WorkSConfig* sheet = Worksheet();
    ASSERT_NE(sheet, nullptr);
    sheet->SetArea = {0, 1, 3, 10};
    std::unique_ptr<CLO_DataViewer> viewer;
    std::unique_ptr<CDR_DataViewer> viewerDrawer;
    std::unique_ptr<CLO_SpreadSheet> view;
    std::unique_ptr<CDR_SpreadSheet> viewDrawer;
    const Case cases[] = {
        {"data viewer",
         [&] {
             config.Name = "Data";
             viewer = std::make_unique<CLO_DataViewer>(&config, -1);
             viewer->Init();
             viewerDrawer = std::make_unique<CDR_DataViewer>(&config, viewer.get(), -1, x, y, w, h);
             Show(*viewer, *viewerDrawer);
             return viewerDrawer->TableRect;
         }},
        {"spreadsheet view",
         [&] {
             config.Name = "Sheet1";
             config.Category = config.Type = "SpreadSheet";
             view = std::make_unique<CLO_SpreadSheet>(&config, -1);
             view->Init();
             view->Options.Fit = 0; // the table's box is the whole content box
             viewDrawer = std::make_unique<CDR_SpreadSheet>(&config, view.get(), -1, x, y, w, h);
             Show(*view, *viewDrawer);
             return viewDrawer->TableRect;
         }},
    };
    for (const Case& c : cases) {
        const ImRect box = c.show();
        EXPECT_FLOAT_EQ(box.Max.x, x + w) << c.kind;
        EXPECT_FLOAT_EQ(box.Max.y, y + h) << c.kind;
    }
}

} // namespace
} // namespace charts_test
