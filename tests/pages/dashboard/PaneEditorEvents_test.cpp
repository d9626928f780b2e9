// The click-event sections of the pane editor's Layout tab: the labels and
// sources they offer, stored events shown and written back, and the map's
// drill-in sections following their source.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "dashboards/panes/DAdvanceOptions.h"
#include "pages/dashboard/PaneEditorFixture.h"
#include "pages/dashboard/PaneEditorLayout.h"
#include "sheets/tiles/DataSConfig.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormCombo.h"

namespace pages_test {
namespace {

using Layout = Blocks::DashPanePPGData_Advance;

// Checks the lists offered by the combo boxes, without a page. Labels join a column's letters and
// its name, sources come sorted without duplicates, and an empty list becomes one blank entry.
TEST(PaneEventNames, ColumnLabelsAndSourcesReadAsListed)
{
    std::vector<std::string> names;
    // 28 columns pass the end of the single letters: index 25 is Z, 26 is AA and 27 is AB.
    for (int i = 0; i < 28; ++i)
        names.push_back("c" + std::to_string(i + 1));
    const std::vector<std::string> labels = Blocks::EventColumnLabels(names);
    ASSERT_EQ(labels.size(), 28u);
    EXPECT_EQ(labels[0], "A: c1");
    EXPECT_EQ(labels[26], "AA: c27");
    EXPECT_EQ(labels[27], "AB: c28");
    EXPECT_EQ(Blocks::EventColumnLabels({}), (std::vector<std::string>{""}));
    EXPECT_EQ(Blocks::SortedEventSources({"West", "East", "West"}), (std::vector<std::string>{"East", "West"}));
    EXPECT_EQ(Blocks::SortedEventSources({}), (std::vector<std::string>{""}));
    // A sheet that does not exist reads like one without columns.
    EXPECT_EQ(Blocks::DataSheetColumnLabels("NoSuchSheet"), (std::vector<std::string>{""}));
}

// Works on pane 1, the left one, of the fixture's dashboard. A pane keeps its options as a byte
// stream, so tests write the stream before opening the editor and decode it again to see what was
// saved.
class PaneEditorEvents : public PaneEditorTest {
protected:
    void MakeDataSheet(const std::string& name, const std::vector<std::string>& columns)
    {
        {
            tarvo::test::StdoutCapture quiet;
            // The name returned must be the one asked for, since the pane refers to the sheet by
            // name.
            ASSERT_EQ(sheets->NewSheet(Blocks::SheetManager::DataSheet, 0, {}, name, -1), name);
        }
        Blocks::DataSConfig* config = sheets->GetDSheetP(name);
        ASSERT_NE(config, nullptr);
        // The sheet is made without columns; only their names are needed for the labels.
        config->ColNames = columns;
        Draw();
        SelectTab("Dash"); // a new sheet takes the selection
    }
    DPaneNode& Left() { return dash->PaneNodes[1]; }
    // Decoded anew on each call, so it shows what has reached the pane and not the options the
    // page is still working on.
    DAdvanceOptions_DF StoredDF()
    {
        DAdvanceOptions_DF o;
        o.FromByteStream(Left().Stream);
        return o;
    }
    Layout& OpenLayout()
    {
        OpenOn(1);
        // Tab 3 is the one holding the Layout data. It has to be drawn once selected before that
        // data can be asked for.
        Frame().SelectedTab = 3;
        Draw();
        Draw();
        return TabData<Layout>();
    }
    // Runs the tab's event handler alone, so that a button flag set by hand is acted on without
    // drawing a frame.
    void Events() { Blocks::h_EventsDashPanePPG_Advance(Editor()); }
};

TEST_F(PaneEditorEvents, StoredDataFrameEventsAreShownClampedAndWrittenBack)
{
    MakeDataSheet("Orders", {"Region", "Sales", "Date"});
    DAdvanceOptions_DF stored;
    stored.Events = true;
    // A zero-based column well past the three the sheet has.
    stored.EventCol = {5};
    stored.EventAct = {"ClickFile"};
    Left().Type = "DataFrame";
    Left().Sheet = "Orders";
    // Stored before the editor opens, because the sections are made from the stream at that point.
    Left().Stream = stored.ToByteStream();
    Layout& d = OpenLayout();
    Blocks::DataframeAO& df = *d.Dataframe;
    EXPECT_EQ(df.ColumnNames, (std::vector<std::string>{"A: Region", "B: Sales", "C: Date"}));
    ASSERT_EQ(df.EventSections.Count(), 1);
    Blocks::DataframeAO::JSData& s = *df.EventSections.Sections[0];
    EXPECT_EQ(s.ColumnCombo->box.selected, 2) << "column 5 of three shows as the third";
    EXPECT_EQ(s.ActionCombo->box.selected, 1);
    EXPECT_EQ(s.ColumnCombo->box.name, "JSCCombo0");
    EXPECT_EQ(s.ActionCombo->box.name, "JSECombo0");
    EXPECT_EQ(StoredDF().EventCol, (std::vector<int32_t>{5})) << "opening writes nothing";
    // Clamping 5 to 2 is for display only: neither the stream nor the undo history may change
    // until the user chooses something.
    EXPECT_FALSE(Undo().CanUndo());

    // A choice writes its section, and the clamped column goes with it.
    s.ActionCombo->box.selected = 0;
    Draw();
    EXPECT_EQ(StoredDF().EventCol, (std::vector<int32_t>{2}));
    EXPECT_EQ(StoredDF().EventAct, (std::vector<std::string>{"ClickCell"}));
    EXPECT_TRUE(Undo().CanUndo());

    // A second section is numbered on; removing sections rewrites all events.
    df.EventSections.AddClicked = true;
    // The new section starts at column 0 with "ClickCell" and is stored at once, behind the
    // existing one.
    Events();
    ASSERT_EQ(df.EventSections.Count(), 2);
    EXPECT_EQ(df.EventSections.Sections[1]->ColumnCombo->box.name, "JSCCombo1");
    EXPECT_EQ(StoredDF().EventCol, (std::vector<int32_t>{2, 0}));
    EXPECT_EQ(StoredDF().EventAct, (std::vector<std::string>{"ClickCell", "ClickCell"}));
    // The first removal leaves one section. The second takes that one too, and its replacement
    // starts at column 0 instead of the 2 stored before.
    for (int k = 0; k < 2; ++k) {
        df.EventSections.RemoveClicked = true;
        Events();
    }
    ASSERT_EQ(df.EventSections.Count(), 1) << "removing the only section leaves a fresh one";
    EXPECT_EQ(StoredDF().EventCol, (std::vector<int32_t>{0}));

    // Events off: the stream carries no event lists.
    df.Options.Events = false;
    Draw();
    EXPECT_FALSE(StoredDF().Events);
    EXPECT_TRUE(StoredDF().EventCol.empty());
    EXPECT_TRUE(StoredDF().EventAct.empty());
}

// Events are on, but the list is empty and the pane's sheet does not exist. The section shown is a
// placeholder with one blank column label.
TEST_F(PaneEditorEvents, NoStoredEventsShowOneSectionAndStoreNothing)
{
    DAdvanceOptions_DF stored;
    stored.Events = true;
    Left().Type = "DataFrame";
    Left().Sheet = "Missing";
    Left().Stream = stored.ToByteStream();
    Layout& d = OpenLayout();
    Blocks::DataframeAO& df = *d.Dataframe;
    EXPECT_EQ(df.ColumnNames, (std::vector<std::string>{""}));
    ASSERT_EQ(df.EventSections.Count(), 1);
    // Several frames, because the check for changes must not take the untouched placeholder for a
    // choice and store it.
    for (int k = 0; k < 3; ++k)
        Draw();
    EXPECT_TRUE(StoredDF().EventCol.empty());
    EXPECT_FALSE(Undo().CanUndo());
}

TEST_F(PaneEditorEvents, AMapSectionFollowsItsSource)
{
    MakeDataSheet("East", {"a", "b"});
    MakeDataSheet("West", {"x", "y", "z"});
    // Used without a page or pane: the options are filled in directly and the sections go into a
    // form of the test's own.
    Blocks::Geo2DAO geo;
    // Sorted and freed of the duplicate, this is East, West, so West is entry 1 of the source
    // combo.
    geo.SourceNames = Blocks::SortedEventSources({"West", "East", "West"});
    geo.Options.EventDF = true;
    // The second event names a source and an action that no combo offers.
    geo.Options.EventSrc = {"West", "Gone"};
    // West has three columns, so 7 becomes 2. The 1 fits the two columns of East, which is shown
    // in place of "Gone".
    geo.Options.EventCol = {7, 1};
    geo.Options.EventAct = {"ClickFile", "Nothing"};
    UILib::UIForm form("events", 0, 0);
    geo.AddEventSections(form);
    ASSERT_EQ(geo.EventSections.Count(), 2);
    Blocks::Geo2DAO::JSData& west = *geo.EventSections.Sections[0];
    EXPECT_EQ(west.SourceCombo->box.selected, 1);
    EXPECT_EQ(west.Columns, (std::vector<std::string>{"A: x", "B: y", "C: z"}));
    EXPECT_EQ(west.ColumnCombo->box.selected, 2);
    EXPECT_EQ(geo.Options.EventCol[0], 2) << "the clamped column is kept for the next write";
    EXPECT_EQ(west.ActionCombo->box.selected, 1);
    EXPECT_EQ(west.SourceCombo->box.name, "JSDCombo0");
    // Unknown names show the first entries; the stored names stay.
    Blocks::Geo2DAO::JSData& gone = *geo.EventSections.Sections[1];
    EXPECT_EQ(gone.SourceCombo->box.selected, 0);
    EXPECT_EQ(gone.ActionCombo->box.selected, 0);
    EXPECT_EQ(gone.Columns, (std::vector<std::string>{"A: a", "B: b"}));
    EXPECT_EQ(geo.Options.EventSrc[1], "Gone");
    // Showing East for "Gone" is not a change by the user, so nothing is reported or overwritten.
    EXPECT_FALSE(geo.CheckJSEvents());

    // Another source reloads the columns and keeps the choice inside them.
    west.SourceCombo->box.selected = 0;
    // West showed column 2, but East has only 0 and 1, so the choice becomes 1. Only this section
    // is written; the other keeps its unknown names.
    EXPECT_TRUE(geo.CheckJSEvents());
    EXPECT_EQ(west.Columns, (std::vector<std::string>{"A: a", "B: b"}));
    EXPECT_EQ(west.ColumnCombo->box.selected, 1);
    EXPECT_EQ(geo.Options.EventSrc, (std::vector<std::string>{"East", "Gone"}));
    EXPECT_EQ(geo.Options.EventCol, (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(geo.Options.EventAct, (std::vector<std::string>{"ClickFile", "Nothing"}));
    // The change has been taken over into the options, so asking again finds none.
    EXPECT_FALSE(geo.CheckJSEvents());
    // Unlike the check, this writes every section as it is shown, so "Gone" and "Nothing" give way
    // to the first entries, East and "ClickCell".
    geo.UpdateJSEvents();
    EXPECT_EQ(geo.Options.EventSrc, (std::vector<std::string>{"East", "East"}));
    EXPECT_EQ(geo.Options.EventAct, (std::vector<std::string>{"ClickFile", "ClickCell"}));
}

} // namespace
} // namespace pages_test
