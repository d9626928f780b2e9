// The dashboard layout options page over an open dashboard: where it opens,
// its check boxes and colour mode saved into the dashboard, and which tab
// selections keep, move or close it.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dashboards/panes/DashboardData.h"
#include "pages/dashboard/DashLayoutPage.h"
#include "pages/dashboard/PaneEditorFixture.h"
#include "ui/forms/UIFormLabeled.h"

namespace pages_test {
namespace {

class DashLayoutTest : public PaneEditorTest {
protected:
    Blocks::DashLayoutPPGData& Data()
    {
        return *static_cast<Blocks::DashLayoutPPGData*>(Page(Blocks::kDashLayoutPageName).dataStack.back());
    }
    bool Open() const { return Blocks::GetPpgIndex(Blocks::kDashLayoutPageName) >= 0; }
    void OpenLayout(const std::string& sheet)
    {
        SelectTab(sheet);
        Blocks::OpenDashLayoutPPG();
        Draw();
    }
    // The labelled check box of that label on the page's form.
    UILib::UIFormLabeledItem* Box(const std::string& label)
    {
        for (UILib::UIFormItem* item : Page(Blocks::kDashLayoutPageName).form->items)
            if (auto* box = dynamic_cast<UILib::UIFormLabeledItem*>(item); box && box->label.text == label)
                return box;
        return nullptr;
    }
};

TEST_F(DashLayoutTest, OpensAtTheWindowsRightEdgeAndSavesShowBorder)
{
    hub->WindowSize = {1280, 800};
    OpenLayout("Dash");
    EXPECT_EQ(Page(Blocks::kDashLayoutPageName).pos, glm::vec2(950, 61));
    EXPECT_EQ(Page(Blocks::kDashLayoutPageName).size, glm::vec2(325, 540));
    hub->WindowSize = {W, H};
    Page(Blocks::kDashLayoutPageName).pos = {100, 40}; // inside this fixture's 800 x 600 window
    Draw();
    ASSERT_NE(Data().DashboardLayout, nullptr);
    ASSERT_TRUE(dash->DashData.HasBorder);
    std::filesystem::remove(dash->ChartFile);
    // A real click on the "Show Border" box.
    UILib::UIFormLabeledItem* box = Box("Show Border");
    ASSERT_NE(box, nullptr);
    std::vector<UILib::UIFormItem*> chain;
    ASSERT_TRUE(ChainTo(Page(Blocks::kDashLayoutPageName).form, box, chain));
    chain.push_back(box->item);
    Click(Centre(Page(Blocks::kDashLayoutPageName), chain));
    EXPECT_FALSE(dash->DashData.HasBorder);
    EXPECT_FALSE(Data().LastHasBorder);
    dash->SaveChart(true);
    CLO_Dashboard reread(sheets->GetHSheetP("Dash"), 0);
    reread.ChartFile = dash->ChartFile;
    reread.Init();
    EXPECT_FALSE(reread.DashData.HasBorder) << "\"HasBorder\" was saved";
}

TEST_F(DashLayoutTest, TheColourModeMovesTheColoursBetweenChipAndTemplate)
{
    dash->DashData.BkgdColor = {0x112233};
    OpenLayout("Dash");
    EXPECT_EQ(dash->DashData.BkgdColor, (std::vector<int>{0x112233, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}));
    EXPECT_EQ(Data().SolidColor, 0x112233);
    EXPECT_TRUE(Data().ColorTemplate->collapse) << "the solid mode shows the chip";
    *Data().ColorModeIndex = 2;
    Draw();
    EXPECT_EQ(dash->DashData.BkgdMode, 2);
    EXPECT_FALSE(Data().ColorTemplate->collapse);
    Data().ColorTemplate->colors[1] = 0x445566;
    Draw();
    EXPECT_EQ(dash->DashData.BkgdColor[1], 0x445566);
}

TEST_F(DashLayoutTest, AnotherDashboardBecomesTheSubjectAndAnyOtherSheetCloses)
{
    {
        tarvo::test::StdoutCapture quiet;
        sheets->NewSheet(Blocks::SheetManager::ChartSheet, 0, {"", "Chart", "Bar"}, "Bars", -1);
    }
    OpenLayout("Dash");
    EXPECT_EQ(Blocks::UpdateDashLayoutPPG(Page(Blocks::kDashLayoutPageName), "DispatchSheetSelection", {"Dash2", "Chart"}), 1);
    EXPECT_EQ(Page(Blocks::kDashLayoutPageName).subject, "Dash2");
    EXPECT_EQ(Data().DashboardLayout, other.get());
    // A chart that is no dashboard closes the page rather than showing an empty one.
    Blocks::UpdateDashLayoutPPG(Page(Blocks::kDashLayoutPageName), "DispatchSheetSelection", {"Bars", "Chart"});
    Draw();
    EXPECT_FALSE(Open());
}

} // namespace
} // namespace pages_test
