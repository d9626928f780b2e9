// The "Edit Scatter Plot" page: the series a new chart starts with, its
// section inputs, the copy of the sections into the chart, live editing of
// 2-D and 3-D scatter chart sheets, its messages and "Create".
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "pages/chart/ScatterPlotPage.h"
#include "pages/chart/SeriesEditorFixture.h"
#include "ui/context/UIComboBox.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormLabeled.h"

namespace pages_test {
namespace {

using ScatterLinks = std::vector<std::vector<std::string>>;

// Checks how selected cells or columns become scatter series, and how an open page carries its
// sections into the chart and the chart sheet. Section texts, in the order name, labels, x values,
// y values, are the state the tests change; CopySeriesInputToData moves them into the series, and
// a committed frame stores them. The fixture tests follow one path: make "Dots" if an existing
// chart is needed, open the page, change its data, trigger the commit, then read the sheet back.
// Draw has to run between a change and its check, because the page reacts during a frame.
ScatterLinks ScatterTexts(const std::vector<ScatterPlotData>& series)
{
    ScatterLinks out;
    for (const ScatterPlotData& s : series)
        out.push_back({s.Name, s.Labels, s.XValues, s.YValues});
    return out;
}

TEST(ScatterSeriesProposal, TheFirstColumnGivesTheXValuesOfEverySeries)
{
    struct Case {
        long c0, r0, c1, r1;
        ScatterLinks want;
    };
    // Columns count from 0 and rows from 1. The first column is the shared x range and every
    // further one makes a series, so A1:C10 gives two. The corners may come in either order: {2,
    // 10, 0, 1} means the same cells. One column leaves no y values, and one row yields nothing
    // even across six columns.
    const Case cases[] = {
        // A1:C10 on S.
        {0, 1, 2, 10,
         {{"Series1", "", "=S!A1:A10", "=S!B1:B10"}, {"Series2", "", "=S!A1:A10", "=S!C1:C10"}}},
        // Dragged from the bottom right corner.
        {2, 10, 0, 1,
         {{"Series1", "", "=S!A1:A10", "=S!B1:B10"}, {"Series2", "", "=S!A1:A10", "=S!C1:C10"}}},
        {3, 2, 4, 9, {{"Series1", "", "=S!D2:D9", "=S!E2:E9"}}},
        {0, 1, 0, 10, {}}, // one column: x values only
        {0, 4, 5, 4, {}},  // one row
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScatterTexts(Blocks::ProposeScatterSeriesFromCells("S", c.c0, c.r0, c.c1, c.r1)), c.want)
            << c.c0 << ":" << c.c1 << " rows " << c.r0 << ":" << c.r1;

    // Data sheet D with B, C and D selected, in one range or picked apart.
    const ScatterLinks bcd = {{"Series1", "", "=D!B:B", "=D!C:C"}, {"Series2", "", "=D!B:B", "=D!D:D"}};
    // Each range is a first and last column, in either order, and the union is used in sheet
    // order. {3, 3} with {2, 1} is D plus C to B, read as B, C, D. In {1, 2} with {2, 3} column C
    // occurs twice but makes one series.
    for (const auto& ranges : {std::vector<std::array<long, 2>>{{1, 3}},
                               std::vector<std::array<long, 2>>{{3, 3}, {2, 1}},
                               std::vector<std::array<long, 2>>{{1, 2}, {2, 3}}})
        EXPECT_EQ(ScatterTexts(Blocks::ProposeScatterSeriesFromColumns("D", ranges)), bcd);
    // Column E alone would be x values with nothing to plot against them, so no series is
    // proposed.
    EXPECT_TRUE(Blocks::ProposeScatterSeriesFromColumns("D", {{4, 4}}).empty());
    EXPECT_TRUE(Blocks::ProposeScatterSeriesFromColumns("D", {}).empty());
}

ScatterPlotData StyledPoints(const std::string& name, const std::string& y, int shape, int colour)
{
    ScatterPlotData s;
    s.Name = name;
    s.XValues = "=Sheet9!A1:A5";
    s.YValues = y;
    // The page has no input for z values. They are filled in so that a test can tell whether a
    // save keeps fields the page does not show.
    s.ZValues = "=Sheet9!Z1:Z5";
    s.Marker.Shape = shape;
    s.Marker.Color = colour;
    // Shape 2 gets a line and shape 1 does not, which makes the two series of MakeDots differ in
    // the line flag as well as in marker and colour.
    s.HasLine = shape == 2;
    return s;
}

class ScatterPlotPageTest : public SeriesEditorTest {
protected:
    // Opens the page and runs one frame so that its forms exist before a test reaches into them.
    // Null means that no page with this subject is open.
    Blocks::PropertyPage* Open(const std::string& sheet)
    {
        Blocks::OpenScatterPlotPPG(sheet);
        Draw();
        return Editor("Edit Scatter Plot", sheet);
    }
    static Blocks::ScatterPlotPPGData& Data(Blocks::PropertyPage& page)
    {
        // Nothing checks the cast; it holds for pages of "Edit Scatter Plot" alone.
        return *static_cast<Blocks::ScatterPlotPPGData*>(page.dataStack.back());
    }
    // A click on a button of the list's header row: its icons run right to
    // left as add, remove, up, down. The page is made tall enough first.
    enum ListButton { Down = 0, Up = 1, Remove = 2, Add = 3 };
    void Press(const std::string& subject, ListButton button)
    {
        Blocks::PropertyPage* page = Editor("Edit Scatter Plot", subject);
        ASSERT_NE(page, nullptr);
        // The new place and size take effect in the frame that follows, and the click position is
        // computed from the result.
        page->pos = {100.0f, 0.0f};
        page->size = {375.0f, H};
        Draw();
        page = Editor("Edit Scatter Plot", subject); // records move when pages are raised
        UILib::UIForm* header = Data(*page).SeriesList.HeaderForm;
        // The icon row is expected as the third item of the header form. A change in the order of
        // the header's items breaks this cast and the click below.
        auto* icons = static_cast<UILib::UIForm*>(header->items[2]);
        // The path names each nested form from the page down to the button, so that the button's
        // centre can be found on the screen.
        Click(Centre(*page, {page->form, header, icons, icons->items[size_t(button)]}));
        Draw();
    }
    // Marks the input as holding the focus last frame; the next frame sees it let go.
    void Commit(Blocks::ScatterPlotPPGData& d, size_t section, size_t input)
    {
        // The flag has the same index as the text, so input 3 commits the y values. Set the text
        // first: the frame drawn next is the one that saves it.
        d.SeriesList.Sections[section]->HadFocus[input] = true;
        Draw();
    }
    // Two styled series on the chart sheet "Dots", of type "ScatterPlot" or "ScatterPlot3D".
    template <class F>
    void MakeDots(const std::string& type, const F& format)
    {
        // The type text and the type of the format have to agree: ScatterPlotFormat goes with
        // "ScatterPlot" and ScatterPlot3DFormat with "ScatterPlot3D". Nothing here checks the
        // pair.
        MakeChart("Dots", "Canvas", ChartBase(type, "Heights"),
                  std::vector<ScatterPlotData>{StyledPoints("North", "=Sheet9!B1:B5", 1, 0x112233),
                                               StyledPoints("South", "=Sheet9!C1:C5", 2, 0x445566)},
                  format);
    }
};

TEST_F(ScatterPlotPageTest, ANewSectionHasFourNamedInputsWithDistinctFocusNames)
{
    EXPECT_EQ(Blocks::ScatterPlotPPGData::SeriesData::Options,
              (std::vector<std::string>{"Name", "Labels", "X Values", "Y Values"}));
    Blocks::ScatterPlotPPGData::SeriesData blank;
    // The three lists of a section run in parallel, one entry for each of the four options, so an
    // index means the same input in all of them.
    EXPECT_EQ(blank.Texts, std::vector<std::string>(4));
    EXPECT_EQ(blank.Inputs, std::vector<UILib::UIFormTextInput*>(4, nullptr));
    EXPECT_EQ(blank.HadFocus, std::vector<bool>(4, false));

    Blocks::PropertyPage* page = Open("");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->nameSuffix, "");
    Blocks::ScatterPlotPPGData& d = Data(*page);
    EXPECT_EQ(d.Chart.Type, "ScatterPlot");
    EXPECT_TRUE(d.Chart.Layout.HasChartBorder);
    // The title at its default place ends above the plot's top.
    const float titleBottom = d.Chart.TitlePos[1] * d.Chart.Layout.Height + 0.5f * d.Chart.TitleFont.Size;
    EXPECT_LE(titleBottom, d.Chart.Layout.TPadding);
    EXPECT_FALSE(d.Format.GridlineX.PreferZero);
    EXPECT_FALSE(d.Format.GridlineY.PreferZero);
    ASSERT_EQ(d.SeriesList.Sections.size(), 1u);
    EXPECT_EQ(d.SeriesList.Sections[0]->Texts, (std::vector<std::string>{"Series1", "", "", ""}));

    // The inputs from top to bottom, labelled by the field list.
    std::vector<std::string> labels;
    // The form can hold items other than labelled inputs; the cast gives null for those and they
    // are passed over.
    for (UILib::UIFormItem* item : d.SeriesList.SectionForms[0]->items)
        if (auto* row = dynamic_cast<UILib::UIFormLabeledTextInput*>(item))
            labels.push_back(row->label.text);
    EXPECT_EQ(labels, Blocks::ScatterPlotPPGData::SeriesData::Options);
    d.SeriesList.AddSection();
    EXPECT_EQ(d.SeriesList.Sections[1]->Texts[0], "Series2");
    std::vector<std::string> names;
    for (auto& section : d.SeriesList.Sections)
        for (UILib::UIFormTextInput* input : section->Inputs)
            names.push_back(input->itemName);
    // The number runs on across sections, four to each: input 3 of section 1 gets 1 * 4 + 3 = 7.
    // Numbering within a section would give two inputs the same focus name.
    EXPECT_EQ(names.front(), "ScatterPlotPPG__0");
    EXPECT_EQ(names.back(), "ScatterPlotPPG__7");
    EXPECT_EQ(d.TitleInput->itemName, "ScatterPlotPPG___Title");

    // A second new-chart page raises the first.
    Blocks::OpenScatterPlotPPG("");
    Draw();
    EXPECT_EQ(Blocks::GetPpgIndexes("Edit Scatter Plot").size(), 1u);
}

TEST_F(ScatterPlotPageTest, TheCopyMovesTheTextsAndLeavesStylesByPosition)
{
    MakeDots("ScatterPlot", ScatterPlotFormat());
    Blocks::PropertyPage* page = Open("Dots");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->nameSuffix, ": Dots");
    Blocks::ScatterPlotPPGData& d = Data(*page);
    ASSERT_EQ(d.SeriesList.Sections.size(), 2u);
    EXPECT_EQ(d.SeriesList.Sections[1]->Texts,
              (std::vector<std::string>{"South", "", "=Sheet9!A1:A5", "=Sheet9!C1:C5"}));
    // Right after reading, the sections and the chart agree, so the copy reports no change. A true
    // result here would mean that merely opening a page counts as an edit.
    EXPECT_FALSE(d.CopySeriesInputToData());
    EXPECT_EQ(d.Format.GridlineY.Divisions, -1.0f);

    // Snapshots copy the time values; Reveal empties them.
    d.Snapshot.TimeValuesText = "=Sheet9!E1:E5";
    d.Snapshot.StyleChoice->selected = 1;
    EXPECT_TRUE(d.CopySeriesInputToData());
    EXPECT_EQ(d.Chart.Animation.TimeValues, "=Sheet9!E1:E5");
    d.Snapshot.StyleChoice->selected = 0;
    EXPECT_TRUE(d.CopySeriesInputToData());
    EXPECT_EQ(d.Chart.Animation.TimeValues, "");

    // Typed text alone writes nothing; letting go of the input writes it.
    ChartBase details;
    std::vector<ScatterPlotData> series;
    ScatterPlotFormat format;
    // Index 3 is the y values. The frame below runs without a released input, so the sheet must
    // still show B1:B5.
    d.SeriesList.Sections[0]->Texts[3] = "=Sheet9!G1:G5";
    Draw();
    ReadChart("Dots", details, series, format);
    EXPECT_EQ(series[0].YValues, "=Sheet9!B1:B5");
    Commit(d, 0, 3);
    ReadChart("Dots", details, series, format);
    EXPECT_EQ(series[0].YValues, "=Sheet9!G1:G5");

    // Moving the second section up swaps names and links; markers and lines stay.
    d.SeriesList.SetFocused(1);
    Press("Dots", Up);
    ReadChart("Dots", details, series, format);
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[0].Name, "South");
    EXPECT_EQ(series[0].YValues, "=Sheet9!C1:C5");
    // Styles belong to the position, not to the name: "South" was made with shape 2 and a line,
    // but in first place it takes shape 1 and no line. Copying whole series along with the move
    // would break this.
    EXPECT_EQ(series[0].Marker.Shape, 1);
    EXPECT_EQ(series[0].Marker.Color, 0x112233);
    EXPECT_FALSE(series[0].HasLine);
    EXPECT_EQ(series[1].Name, "North");
    EXPECT_EQ(series[1].YValues, "=Sheet9!G1:G5");
    EXPECT_EQ(series[1].Marker.Color, 0x445566);
    EXPECT_TRUE(series[1].HasLine);
    EXPECT_EQ(series[1].ZValues, "=Sheet9!Z1:Z5") << "fields the page does not edit stay";
}

TEST_F(ScatterPlotPageTest, AThreeDimensionalChartKeepsItsZRecordsThroughAnEdit)
{
    ScatterPlot3DFormat format3D;
    // These three values are set so that they can be told apart from a fresh format; if the save
    // went through the 2-D records they would be lost.
    format3D.AxisZ.Title = "Depth";
    format3D.GridlineZ.MajorLine.Color = 0x123456;
    format3D.GridlineZ.Divisions = 7.0f;
    MakeDots("ScatterPlot3D", format3D);
    Blocks::PropertyPage* page = Open("Dots");
    ASSERT_NE(page, nullptr);
    Blocks::ScatterPlotPPGData& d = Data(*page);
    EXPECT_TRUE(d.ThreeD);
    EXPECT_EQ(d.Format3D.AxisZ.Title, "Depth");

    d.SeriesList.Sections[1]->Texts[0] = "Southern";
    Commit(d, 1, 0);
    ChartBase details;
    std::vector<ScatterPlotData> series;
    ScatterPlot3DFormat read;
    ReadChart("Dots", details, series, read);
    EXPECT_EQ(details.Type, "ScatterPlot3D");
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[1].Name, "Southern");
    EXPECT_EQ(series[1].ZValues, "=Sheet9!Z1:Z5");
    EXPECT_EQ(read.AxisZ.Title, "Depth");
    EXPECT_EQ(read.GridlineZ.MajorLine.Color, 0x123456);
    EXPECT_EQ(read.GridlineZ.Divisions, 7.0f);
    // The y gridline reads back as -1 while the z gridline keeps its 7, so the two settings are
    // stored apart.
    EXPECT_EQ(read.GridlineY.Divisions, -1.0f);
    EXPECT_EQ(sheets->GetHSheetP("Dots")->Type, "ScatterPlot3D");

    // Read again on "UpdateChart", still through the 3-D records.
    d.Format3D.AxisZ.Title.clear();
    EXPECT_EQ(page->UpdateFunction(*page, "UpdateChart", {"TUI", "Dots"}), 2);
    EXPECT_EQ(d.Format3D.AxisZ.Title, "Depth");
}

// A committed edit of the scatter chart is one undo step giving back the
// exact file; the page shows each state again.
TEST_F(ScatterPlotPageTest, ACommittedEditIsOneUndoStepOfTheExactFile)
{
    MakeDots("ScatterPlot", ScatterPlotFormat());
    AppCore::UndoManager& history = KeepUndoHistory();
    Blocks::PropertyPage* page = Open("Dots");
    ASSERT_NE(page, nullptr);
    const std::string before = ChartBytes("Dots");
    // This is the y link before the edit, which the page has to show again after undo.
    const std::string shown = Data(*page).SeriesList.Sections[0]->Texts[3];
    Data(*page).SeriesList.Sections[0]->Texts[3] = "=Sheet9!F1:F5";
    // The edit and its commit come after the bytes were taken, and they are meant to be the single
    // step in the history.
    Commit(Data(*page), 0, 3);
    const auto reads = [&](const std::string& values) {
        // The page is found anew each time, so the check works on whatever page is open after the
        // undo or redo.
        Blocks::PropertyPage* now = Editor("Edit Scatter Plot", "Dots");
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(Data(*now).SeriesList.Sections[0]->Texts[3], values) << "the page reads the file again";
    };
    ExpectOneExactUndoStep(history, "Dots", before, [&] { reads(shown); }, [&] { reads("=Sheet9!F1:F5"); });
}

TEST_F(ScatterPlotPageTest, MessagesFollowTheSheetsAndShortOnesAreIgnored)
{
    MakeDots("ScatterPlot", ScatterPlotFormat());
    Blocks::PropertyPage* page = Open("Dots");
    ASSERT_NE(page, nullptr);
    Blocks::ScatterPlotPPGData& d = Data(*page);
    // A time link to the same source sheet is added so that the rename below is checked outside
    // the sections too.
    d.Snapshot.TimeValuesText = "=Sheet9!F1:F5";
    EXPECT_EQ(page->UpdateFunction(*page, "UpdateChart", {}), 0);
    EXPECT_EQ(page->UpdateFunction(*page, "UpdateChart", {"ScatterPlotPPG", "Dots"}), 0);
    EXPECT_EQ(page->UpdateFunction(*page, "UpdateChart", {"TUI"}), 1);
    // A rename needs the old and the new name. With one argument the message gives 1 and the links
    // stay untouched.
    EXPECT_EQ(page->UpdateFunction(*page, "RenameSheet", {"Sheet9"}), 1);
    EXPECT_EQ(d.SeriesList.Sections[0]->Texts[2], "=Sheet9!A1:A5");
    EXPECT_EQ(page->UpdateFunction(*page, "RenameSheet", {"Sheet9", "Points"}), 1);
    EXPECT_EQ(d.SeriesList.Sections[1]->Texts[3], "=Points!C1:C5");
    EXPECT_EQ(d.Snapshot.TimeValuesText, "=Points!F1:F5");
    // The links already name "Points" after the rename, so that is the sheet to delete. The whole
    // link turns into "#REF!", not just its sheet part.
    EXPECT_EQ(page->UpdateFunction(*page, "DeleteSheet", {"Points"}), 1);
    EXPECT_EQ(d.SeriesList.Sections[0]->Texts[2], "=#REF!");
    EXPECT_EQ(page->UpdateFunction(*page, "SomethingElse", {"TUI"}), 0);

    // Renaming the chart sheet itself: later saves go to the new name.
    {
        tarvo::test::StdoutCapture quiet;
        // The sheet is renamed in the model before the page hears of it, so that the later save
        // under "Spots" finds a sheet.
        ASSERT_TRUE(sheets->RenameSheet("Dots", "Spots"));
    }
    EXPECT_EQ(page->UpdateFunction(*page, "RenameSheet", {"Dots", "Spots"}), 1);
    EXPECT_EQ(page->subject, "Spots");
    d.SeriesList.Sections[0]->Texts[0] = "First";
    Commit(d, 0, 0);
    ChartBase details;
    std::vector<ScatterPlotData> series;
    ScatterPlotFormat format;
    ReadChart("Spots", details, series, format);
    ASSERT_FALSE(series.empty());
    EXPECT_EQ(series[0].Name, "First");

    // Deleting the page's own sheet closes the page in the next frame; page and d are not used
    // after that.
    EXPECT_EQ(page->UpdateFunction(*page, "DeleteSheet", {"Spots"}), 1);
    Draw();
    EXPECT_EQ(Editor("Edit Scatter Plot", "Spots"), nullptr);
}

TEST_F(ScatterPlotPageTest, CreateMakesTheChartAndThreeProposedSeriesChangeTheTheme)
{
    struct Case {
        size_t proposed, sections;
        bool replaced;
    };
    // Both cases end with three sections and differ in the number of proposed series. Three
    // proposed replace the colour theme; two do not, even with a third section added by hand, so
    // the section count is not what decides.
    for (const Case& c : {Case{3, 3, true}, Case{2, 3, false}}) {
        Blocks::PropertyPage* page = Open("");
        ASSERT_NE(page, nullptr);
        Blocks::ScatterPlotPPGData& d = Data(*page);
        d.Series.resize(c.proposed);
        while (d.SeriesList.Sections.size() < c.sections)
            d.SeriesList.AddSection();
        d.SeriesList.Sections[0]->Texts[2] = "=S!A1:A4";
        // Action 0 stands for "Create" and has to be set before ExitFunction runs, since no button
        // is clicked here.
        d.ExitAction = 0;
        const size_t before = sheets->ChartSheets.size();
        {
            tarvo::test::StdoutCapture quiet;
            page->ExitFunction(*page);
        }
        // ExitFunction is called directly, so the page is taken out of the list by hand. Left in
        // place, it would be raised by the Open of the next round with its old sections. Neither
        // page nor d may be used below.
        pages().erase(pages().begin() + page->index);
        ASSERT_EQ(sheets->ChartSheets.size(), before + 1);
        Blocks::ChartSConfig* made = sheets->ChartSheets.back();
        EXPECT_EQ(made->Category, "Canvas");
        EXPECT_EQ(made->Type, "ScatterPlot");
        ChartBase chart;
        std::vector<ScatterPlotData> series;
        ScatterPlotFormat format;
        ReadChart(made->Name, chart, series, format);
        ASSERT_EQ(series.size(), c.sections);
        EXPECT_EQ(series[0].XValues, "=S!A1:A4");
        EXPECT_TRUE(chart.Legend.Show);
        // The comparison itself is matched with the flag, so one line covers both the replaced
        // theme and the kept one.
        EXPECT_EQ(chart.ColorTheme == std::vector<int>({0x111111, 0x00FF76, 0x00B4FF, 0xF20082}), c.replaced)
            << c.proposed;
    }
}

} // namespace
} // namespace pages_test
