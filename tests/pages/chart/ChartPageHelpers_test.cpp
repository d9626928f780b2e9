// The size a chart link covers: constant lists and plain texts are no
// links; ranges add their columns and keep the tallest row count; a whole
// column of a data sheet counts the sheet's rows. The animation-style rows:
// the style shown, the time values row, the help topic.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "pages/chart/ChartPageHelpers.h"
#include "pages/frame/DataSheetFixture.h"
#include "ui/context/UIComboBox.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormItem.h"

namespace pages_test {
namespace {

TEST(ChartLinkDim, CountsColumnsAndTallestRows)
{
    struct Case {
        std::string link;
        bool isLink;
        long columns, rows;
    };
    const Case cases[] = {
        {"={1,2,3}", false, 7, 7},
        {"Sheet1!A1:B2", false, 7, 7},
        {"", false, 7, 7},
        {"=Sheet1!A1:C10,Sheet1!E1:E4", true, 4, 10},
        {"=Sheet1!B2", true, 1, 1},
        {"=Sheet1!A:A", true, 1, 0}, // unbounded in a worksheet: no known rows
        {"=1+2", true, 0, 0},
    };
    for (const Case& c : cases) {
        long columns = 7, rows = 7;
        EXPECT_EQ(Blocks::ChartPPGLinkDim(c.link, columns, rows), c.isLink) << c.link;
        EXPECT_EQ(columns, c.columns) << c.link;
        EXPECT_EQ(rows, c.rows) << c.link;
    }
}

class ChartLinkDimDataSheet : public DataSheetPagesTest {};

TEST_F(ChartLinkDimDataSheet, WholeColumnOfADataSheetCountsItsRows)
{
    ASSERT_NE(config, nullptr);
    config->NbRows = 1000;
    long columns = 0, rows = 0;
    EXPECT_TRUE(Blocks::ChartPPGLinkDim("=Sales!A:A", columns, rows));
    EXPECT_EQ(columns, 1);
    EXPECT_EQ(rows, 1000);
}

class SnapshotSectionTest : public PagesTest {
protected:
    Blocks::PropertyPage page{"Edit Line Plot", false, {0, 0}, {300, 400}, 0};
    Blocks::ChartSnapshotSection section;

    void Build(int style)
    {
        section = Blocks::ChartSnapshotSection();
        section.StyleNames = {"Reveal", "Snapshots"};
        section.HideTimeValues = {true, false};
        page.DeletePPGForm();
        section.MakeSection(page.MakeNewForm(0), style, "15");
    }
    void TearDown() override
    {
        page.DeletePPGForm();
        PagesTest::TearDown();
    }
};

TEST_F(SnapshotSectionTest, StyleShownTimeValuesRowAndHelpTopic)
{
    for (const auto& [asked, shown] : std::vector<std::pair<int, int>>{{5, 1}, {-1, 0}, {0, 0}}) {
        Build(asked);
        EXPECT_EQ(section.StyleChoice->selected, shown) << asked;
        EXPECT_EQ(section.StyleItems.front()->collapse, shown == 0) << "the time values row shows for Snapshots";
    }
    EXPECT_EQ(section.GetOptionIndex("Snapshots"), 1);
    EXPECT_EQ(section.GetOptionIndex("snapshots"), -1);

    // Reveal to Snapshots: the row shows and the change is reported for one frame.
    section.StyleChoice->selected = 1;
    EXPECT_TRUE(section.CheckEvents(page));
    EXPECT_TRUE(section.StyleChanged);
    EXPECT_FALSE(section.StyleItems.front()->collapse);
    EXPECT_EQ(section.GetCurrentOption(), "Snapshots");
    section.CheckEvents(page);
    EXPECT_FALSE(section.StyleChanged);

    struct Case {
        int style;
        const char* topic;
    };
    for (const Case& c : {Case{0, "Chart Reveal"}, Case{1, "Chart Snapshots"}}) {
        section.StyleChoice->selected = c.style;
        section.CheckEvents(page);
        section.HelpClicked = true;
        EXPECT_TRUE(section.CheckEvents(page));
        Draw();
        EXPECT_EQ(Page("Help").subject, c.topic);
    }
}

// A field that keeps the focus while its text is refused, as the chart
// input does with a bad link. As the text inputs do, a focus taken with the
// revert flag cancels the edit (the typed text is dropped) and lets go, and
// reverting the focus flips it that way.
struct StubbornField : UILib::UIFormItem {
    bool* letsGo;
    bool focused = false;
    bool cancelled = false;
    explicit StubbornField(bool& letsGo) : UIFormItem(UILib::UIFormKindProgramItem), letsGo(&letsGo) {}
    bool SetFocus(bool focus, int, bool revert) override
    {
        if (!focus && revert && focused) {
            cancelled = true;
            focused = false;
        } else if (focus || *letsGo) {
            focused = focus;
        }
        return focused;
    }
    bool GetFocus() override { return focused; }
    int GetFocusType() override { return focused ? UILib::UIFormKindTextInput : -1; }
    bool RevertFocus() override { return SetFocus(!focused, 1, true); }
};

class ChartFocusGuardTest : public PagesTest {
protected:
    Blocks::PropertyPage& Editor()
    {
        Blocks::PropertyPage& page = ppgm().AddPPG("Edit Line Plot", true, {0, 0}, {300, 300});
        UILib::UIForm* form = page.MakeNewForm(0);
        field = new StubbornField(letsGo);
        form->AddCustomItem(field);
        form->SetFocus(true, 1, false);
        return page;
    }
    void TearDown() override
    {
        letsGo = true;
        for (Blocks::PropertyPage& page : pages())
            page.DeletePPGForm();
        pages().clear();
        PagesTest::TearDown();
    }
    bool letsGo = true;
    StubbornField* field = nullptr; // owned by the form
};

TEST_F(ChartFocusGuardTest, ExitAndUpdateWaitForAFieldThatRefusesToLetGo)
{
    letsGo = false;
    Blocks::PropertyPage& page = Editor();
    ASSERT_TRUE(page.form->GetFocus());
    EXPECT_FALSE(Blocks::ChartPPGExitOK(page));
    EXPECT_FALSE(Blocks::ChartPPGUpdateOK(page));
    EXPECT_TRUE(page.form->GetFocus());
    EXPECT_TRUE(field->GetFocus());
    EXPECT_FALSE(field->cancelled) << "the refused text stays for the user to mend";
    letsGo = true;
    EXPECT_TRUE(Blocks::ChartPPGUpdateOK(page));
    EXPECT_TRUE(page.form->GetFocus()) << "the focus comes back after a rebuild check";
    EXPECT_TRUE(Blocks::ChartPPGExitOK(page));
    EXPECT_FALSE(page.form->GetFocus());
}

TEST_F(ChartFocusGuardTest, APageNotOnTopLosesTheFocusAndIsBlocked)
{
    Blocks::PropertyPage& page = Editor();
    page.clickBlocked = false;
    fm().SetFocus(7, "LinePlotPPG");
    EXPECT_FALSE(Blocks::ChartPPGSyncFocus(page, "LinePlotPPG")) << "on top with its own focus";
    EXPECT_TRUE(page.form->GetFocus());
    ppgm().AddPPG("Help", true, {0, 0}, {100, 100});
    Blocks::PropertyPage& editor = pages().front();
    EXPECT_TRUE(Blocks::ChartPPGSyncFocus(editor, "LinePlotPPG"));
    EXPECT_FALSE(editor.form->GetFocus());
    editor.clickBlocked = true;
    EXPECT_TRUE(Blocks::ChartPPGSyncFocus(editor, "LinePlotPPG")) << "without focus: the page's own flag";
}

} // namespace
} // namespace pages_test
