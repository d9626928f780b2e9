// The "Edit Line Plot" page: the series a new chart starts with, its
// sections, the copy of the sections into the chart, live editing of a line
// chart sheet, its messages and "Create".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pages/chart/LinePlotPage.h"
#include "pages/chart/SeriesEditorFixture.h"
#include "sheets/tiles/DataSConfig.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormLabeled.h"

namespace pages_test {
namespace {

struct LineProposal {
    std::string name, values, labels;
};

std::vector<LineProposal> Proposed(const std::vector<LinePlotData>& series)
{
    std::vector<LineProposal> out;
    for (const LinePlotData& s : series)
        out.push_back({s.Name, s.Values, s.Labels});
    return out;
}

bool operator==(const LineProposal& a, const LineProposal& b)
{
    return a.name == b.name && a.values == b.values && a.labels == b.labels;
}

void PrintTo(const LineProposal& p, std::ostream* os) { *os << "{" << p.name << ", " << p.values << ", " << p.labels << "}"; }

TEST(LineSeriesProposals, CellsGiveLabelsFromTheFirstColumnAndColumnsFromTheirTypes)
{
    struct CellCase {
        Blocks::WorksheetSelection cells;
        std::vector<LineProposal> expected;
    };
    const CellCase cellCases[] = {
        {{"Sales", 0, 2, 1, 10},
         {{"Series1", "=Sales!B1:B10", "=Sales!A1:A10"}, {"Series2", "=Sales!C1:C10", ""}}},
        {{"Sales", 0, 0, 1, 10}, {{"Series1", "=Sales!A1:A10", ""}}},
        {{"Sales", 3, 3, 4, 4}, {}},                                      // one cell
        {{"Sales", 1, 2, 7, 7}, {{"Series1", "=Sales!C7:C7", "=Sales!B7:B7"}}}, // one row, two columns
        {{"Q 1", 26, 27, 1, 3}, {{"Series1", "=Q 1!AB1:AB3", "=Q 1!AA1:AA3"}}},
    };
    for (const CellCase& c : cellCases)
        EXPECT_EQ(Proposed(Blocks::LineSeriesFromCells(c.cells)), c.expected) << c.cells.c0 << ":" << c.cells.c1;

    Blocks::DataSConfig ticks;
    ticks.ColNames = {"Date", "Price", "Volume"};
    struct ColumnCase {
        std::vector<int> types;
        std::vector<int> order;
        std::vector<std::array<long, 2>> ranges;
        std::vector<LineProposal> expected;
    };
    const ColumnCase columnCases[] = {
        {{20, 9, 9}, {}, {{0, 1}}, {{"Price", "=Ticks!B:B", "=Ticks!A:A"}}},
        {{6, 9, 9}, {}, {{0, 0}, {2, 2}}, {{"Volume", "=Ticks!C:C", "=Ticks!A:A"}}},
        {{4, 9, 9}, {}, {{0, 1}}, {{"Date", "=Ticks!A:A", ""}, {"Price", "=Ticks!B:B", ""}}},
        // Shown in the order Volume, Date, Price: position 1 is the date column.
        {{20, 9, 9}, {2, 0, 1}, {{1, 2}}, {{"Price", "=Ticks!B:B", "=Ticks!A:A"}}},
        {{20, 9, 9}, {2, 0, 1}, {{0, 0}}, {{"Volume", "=Ticks!C:C", ""}}},
    };
    for (const ColumnCase& c : columnCases) {
        ticks.ColTypes = c.types;
        ticks.ColOrder = c.order;
        Blocks::DataSheetSelection columns{"Ticks", &ticks, c.ranges};
        EXPECT_EQ(Proposed(Blocks::LineSeriesFromColumns(columns)), c.expected) << c.types[0];
    }
    EXPECT_TRUE(Blocks::LineSeriesFromColumns({"Ticks", nullptr, {{0, 1}}}).empty()) << "no dataframe";
    EXPECT_TRUE(Blocks::LineSeriesFromColumns({"Ticks", &ticks, {}}).empty()) << "no column selected";
}

TEST(SeriesFieldLists, ALineSectionHasNameLabelsAndValues)
{
    EXPECT_EQ(Blocks::LinePlotPPGData::SeriesData::Options, (std::vector<std::string>{"Name", "Labels", "Values"}));
    Blocks::LinePlotPPGData::SeriesData record;
    EXPECT_EQ(record.Texts.size(), 3u);
    EXPECT_EQ(record.Inputs.size(), 3u);
    EXPECT_EQ(record.HadFocus, std::vector<bool>(3, false));
}

LinePlotData StyledLine(const std::string& name, const std::string& values, int shape, int colour)
{
    LinePlotData s;
    s.Name = name;
    s.Values = values;
    s.Labels = "=Sheet9!A1:A5";
    s.Marker.Shape = shape;
    s.Marker.Color = colour;
    s.Line.Color = colour;
    return s;
}

class LinePlotPageTest : public SeriesEditorTest {
protected:
    Blocks::PropertyPage* Open(const std::string& sheet)
    {
        Blocks::OpenLinePlotPPG(sheet);
        Draw();
        return Editor("Edit Line Plot", sheet);
    }
    static Blocks::LinePlotPPGData& Data(Blocks::PropertyPage& page)
    {
        return *static_cast<Blocks::LinePlotPPGData*>(page.dataStack.back());
    }
    // A click on a button of the list's header row: its icons run right to
    // left as add, remove, up, down. The page is made tall enough first.
    enum ListButton { Down = 0, Up = 1, Remove = 2, Add = 3 };
    void Press(const std::string& subject, ListButton button)
    {
        Blocks::PropertyPage* page = Editor("Edit Line Plot", subject);
        ASSERT_NE(page, nullptr);
        page->pos = {100.0f, 0.0f};
        page->size = {375.0f, H};
        Draw();
        page = Editor("Edit Line Plot", subject); // records move when pages are raised
        UILib::UIForm* header = Data(*page).SeriesList.HeaderForm;
        auto* icons = static_cast<UILib::UIForm*>(header->items[2]);
        Click(Centre(*page, {page->form, header, icons, icons->items[size_t(button)]}));
        Draw();
    }
    static std::vector<std::string> Texts(Blocks::LinePlotPPGData& d, size_t i)
    {
        return d.SeriesList.Sections[i]->Texts;
    }
    // Two styled series on the chart sheet "Lines".
    void MakeLines()
    {
        ChartBase details("LinePlot", "Prices");
        details.Animation.Style = "Dynamic Reveal";
        MakeChart("Lines", "Canvas", details,
                  std::vector<LinePlotData>{StyledLine("North", "=Sheet9!B1:B5", 1, 0x112233),
                                            StyledLine("South", "=Sheet9!C1:C5", 2, 0x445566)},
                  LinePlotFormat());
    }
};

TEST_F(LinePlotPageTest, ANewChartPageHasOneEmptySectionWithThreeDistinctInputs)
{
    Blocks::PropertyPage* page = Open("");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->nameSuffix, "");
    EXPECT_EQ(page->pos, glm::vec2(100.0f, 150.0f));
    EXPECT_EQ(page->size, glm::vec2(375.0f, 405.0f));
    EXPECT_EQ(page->minSize, glm::vec2(170.0f, 65.0f));
    Blocks::LinePlotPPGData& d = Data(*page);
    ASSERT_EQ(d.SeriesList.Count(), 1);
    EXPECT_EQ(Texts(d, 0), (std::vector<std::string>{"Series1", "", ""}));
    EXPECT_EQ(d.Chart.Animation.Style, "Reveal");
    EXPECT_EQ(d.TitleInput->itemName, "LinePlotPPG___Title");
    // The title at its default place ends above the plot's top.
    EXPECT_LE(d.Chart.TitlePos[1] * d.Chart.Layout.Height + 0.5f * d.Chart.TitleFont.Size, d.Chart.Layout.TPadding);

    // The section's rows read Name, Labels, Values, each on its own input.
    std::vector<std::string> labels;
    for (UILib::UIFormItem* item : d.SeriesList.SectionForms[0]->items)
        if (item->kind == UILib::UIFormKindLabeledTextInput)
            labels.push_back(static_cast<UILib::UIFormLabeledTextInput*>(item)->label.text);
    EXPECT_EQ(labels, Blocks::LinePlotPPGData::SeriesData::Options);
    for (size_t g = 0; g < 3; ++g)
        EXPECT_EQ(d.SeriesList.Sections[0]->Inputs[g]->itemName, "LinePlotPPG__" + std::to_string(g));

    // A second new-chart page raises the first.
    Blocks::OpenLinePlotPPG("");
    EXPECT_EQ(Blocks::GetPpgIndexes("Edit Line Plot").size(), 1u);

    // Three sections; one added after the first is the fourth by name.
    d.SeriesList.AddSection();
    d.SeriesList.AddSection();
    d.SeriesList.SetFocused(0);
    Press("", Add);
    ASSERT_EQ(d.SeriesList.Count(), 4);
    EXPECT_EQ(Texts(d, 1)[0], "Series4");
    EXPECT_EQ(d.SeriesList.Sections[1]->Inputs[2]->itemName, "LinePlotPPG__11");
    // Removing one and adding again reuses the count: two sections may share a name.
    d.SeriesList.SetFocused(3);
    Press("", Remove);
    Press("", Add);
    ASSERT_EQ(d.SeriesList.Count(), 4);
    EXPECT_EQ(Texts(d, 1)[0], "Series4");
    EXPECT_EQ(Texts(d, 3)[0], "Series4");
}

TEST_F(LinePlotPageTest, TheCopyMovesOnlyTheTextsAndRemembersLabelFormats)
{
    MakeLines();
    Blocks::PropertyPage* page = Open("Lines");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->nameSuffix, ": Lines");
    Blocks::LinePlotPPGData& d = Data(*page);
    ASSERT_EQ(d.SeriesList.Count(), 2);
    EXPECT_EQ(Texts(d, 1), (std::vector<std::string>{"South", "=Sheet9!A1:A5", "=Sheet9!C1:C5"}));
    EXPECT_EQ(d.Snapshot.StyleChoice->selected, 1) << "the stored style";

    // Unchanged texts: nothing to write, but the Y divisions go back to automatic.
    d.Format.GridlineY.Divisions = 4.0f;
    EXPECT_FALSE(d.CopySeriesInputToData());
    EXPECT_EQ(d.Format.GridlineY.Divisions, -1.0f);

    // A labels link changed under a custom label format: the format is kept
    // for the old link and comes back with it.
    d.Format.AxisX.LabelFormat = "MMM yy";
    d.SeriesList.Sections[0]->Texts[1] = "=Sheet9!D1:D5";
    EXPECT_TRUE(d.CopySeriesInputToData());
    EXPECT_EQ(d.Format.AxisX.LabelFormat, "");
    EXPECT_EQ(d.LabelFormats.at("=Sheet9!A1:A5"), "MMM yy");
    d.SeriesList.Sections[0]->Texts[1] = "=Sheet9!A1:A5";
    EXPECT_TRUE(d.CopySeriesInputToData());
    EXPECT_EQ(d.Format.AxisX.LabelFormat, "MMM yy");

    // "Dynamic Reveal" copies the hidden time values, "Reveal" empties them.
    d.Snapshot.TimeValuesText = "=Sheet9!E1:E5";
    EXPECT_TRUE(d.CopySeriesInputToData());
    EXPECT_EQ(d.Chart.Animation.TimeValues, "=Sheet9!E1:E5");
    d.Snapshot.StyleChoice->selected = 0;
    EXPECT_TRUE(d.CopySeriesInputToData());
    EXPECT_EQ(d.Chart.Animation.TimeValues, "");
    EXPECT_FALSE(d.CopySeriesInputToData());

    // Moving the first section down swaps the texts; the styles stay put.
    d.SeriesList.SetFocused(0);
    Press("Lines", Down);
    ChartBase details;
    std::vector<LinePlotData> series;
    LinePlotFormat format;
    ReadChart("Lines", details, series, format);
    ASSERT_EQ(series.size(), 2u);
    EXPECT_EQ(series[0].Name, "South");
    EXPECT_EQ(series[0].Marker.Shape, 1);
    EXPECT_EQ(series[0].Line.Color, 0x112233);
    EXPECT_EQ(series[1].Name, "North");

    // Removing the first of two: the second's texts with the first's markers.
    d.SeriesList.SetFocused(0);
    Press("Lines", Remove);
    ReadChart("Lines", details, series, format);
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(series[0].Name, "North");
    EXPECT_EQ(series[0].Values, "=Sheet9!B1:B5");
    EXPECT_EQ(series[0].Marker.Shape, 1);
    EXPECT_EQ(series[0].Marker.Color, 0x112233);
}

// The inputs are edited through the application's chart input, which the
// headless harness has not: an input that held the focus in the last frame
// is marked as such, and the frame sees it let go.
TEST_F(LinePlotPageTest, AnInputLettingGoOfTheFocusWritesTheChartOnce)
{
    MakeLines();
    Blocks::PropertyPage* page = Open("Lines");
    ASSERT_NE(page, nullptr);
    Blocks::LinePlotPPGData& d = Data(*page);
    ChartBase details;
    std::vector<LinePlotData> series;
    LinePlotFormat format;

    // Typed text alone writes nothing.
    d.SeriesList.Sections[1]->Texts[2] = "=Sheet9!G1:G5";
    Draw();
    ReadChart("Lines", details, series, format);
    EXPECT_EQ(series[1].Values, "=Sheet9!C1:C5");
    // The values input lets go: the edit is committed and written.
    d.SeriesList.Sections[1]->HadFocus[2] = true;
    Draw();
    EXPECT_FALSE(d.SeriesList.Sections[1]->HadFocus[2]);
    ReadChart("Lines", details, series, format);
    EXPECT_EQ(series[1].Values, "=Sheet9!G1:G5");
    EXPECT_EQ(d.Series[1].Values, "=Sheet9!G1:G5");

    // The title is announced when its input lets go, and reaches the file
    // with the next committed edit.
    d.Chart.Title = "Renamed";
    d.TitleHadFocus = true;
    Draw();
    EXPECT_EQ(d.LastTitle, "Renamed");
    EXPECT_FALSE(d.TitleHadFocus);
    ReadChart("Lines", details, series, format);
    EXPECT_EQ(details.Title, "Prices");
    d.SeriesList.Sections[0]->Texts[0] = "Northern";
    d.SeriesList.Sections[0]->HadFocus[0] = true;
    Draw();
    ReadChart("Lines", details, series, format);
    EXPECT_EQ(details.Title, "Renamed");
    EXPECT_EQ(series[0].Name, "Northern");
}

// A committed edit is one undo step: undo gives the chart file back byte for
// byte and the page shows it again; redo gives the edited file back.
TEST_F(LinePlotPageTest, ACommittedEditIsOneUndoStepOfTheExactFile)
{
    MakeLines();
    AppCore::UndoManager& history = KeepUndoHistory();
    Blocks::PropertyPage* page = Open("Lines");
    ASSERT_NE(page, nullptr);
    const std::string before = ChartBytes("Lines");
    Data(*page).SeriesList.Sections[1]->Texts[2] = "=Sheet9!G1:G5";
    Data(*page).SeriesList.Sections[1]->HadFocus[2] = true;
    Draw();
    const auto shown = [&](const char* values) {
        Blocks::PropertyPage* now = Editor("Edit Line Plot", "Lines");
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(Texts(Data(*now), 1)[2], values) << "the page reads the file again";
    };
    ExpectOneExactUndoStep(history, "Lines", before, [&] { shown("=Sheet9!C1:C5"); }, [&] { shown("=Sheet9!G1:G5"); });
}

TEST_F(LinePlotPageTest, MessagesRereadRenameRewriteAndClose)
{
    MakeLines();
    Blocks::PropertyPage* page = Open("Lines");
    ASSERT_NE(page, nullptr);
    Blocks::LinePlotPPGData& d = Data(*page);
    d.SeriesList.Sections[0]->Texts[0] = "Typed";
    d.Snapshot.TimeValuesText = "=Sheet9!F1:F5";

    struct Case {
        std::string message;
        std::vector<std::string> args;
        int result;
    };
    const Case ignored[] = {
        {"UpdateChart", {}, 0},                       {"UpdateChart", {"LinePlotPPG", "Lines"}, 0},
        {"UpdateChart", {"CLO_LinePlot"}, 0},         {"UpdateChart", {"CLO_LinePlot", "Other"}, 1},
        {"RenameSheet", {"Lines"}, 0},                {"Close", {"x"}, 1},
        {"Unknown", {"Lines"}, 0},
    };
    for (const Case& c : ignored)
        EXPECT_EQ(Blocks::UpdateLinePlotPPG(*page, c.message, c.args), c.result) << c.message << c.args.size();

    // Another writer changed the file: the model is read again, the typed texts stay.
    ChartBase details("LinePlot", "Rewritten");
    ASSERT_TRUE(Blocks::SheetChart().WriteChartFile(
        ChartPath("Lines"), details, std::vector<LinePlotData>{StyledLine("Only", "=Sheet9!B1:B5", 3, 1)},
        LinePlotFormat()));
    EXPECT_EQ(Blocks::UpdateLinePlotPPG(*page, "UpdateChart", {"CLO_LinePlot", "Lines"}), 2);
    EXPECT_EQ(d.Chart.Title, "Rewritten");
    ASSERT_EQ(d.Series.size(), 1u);
    EXPECT_EQ(Texts(d, 0)[0], "Typed");

    EXPECT_EQ(Blocks::UpdateLinePlotPPG(*page, "RenameSheet", {"Sheet9", "Prices"}), 1);
    EXPECT_EQ(Texts(d, 1)[2], "=Prices!C1:C5");
    EXPECT_EQ(d.Snapshot.TimeValuesText, "=Prices!F1:F5");
    EXPECT_EQ(Blocks::UpdateLinePlotPPG(*page, "DeleteSheet", {"Prices"}), 1);
    EXPECT_EQ(Texts(d, 1)[2].find("Prices"), std::string::npos) << Texts(d, 1)[2];
    EXPECT_EQ(Blocks::UpdateLinePlotPPG(*page, "RenameSheet", {"Lines", "Trend"}), 1);
    EXPECT_EQ(page->subject, "Trend");
    EXPECT_EQ(d.SheetName, "Trend");
    EXPECT_EQ(page->nameSuffix, ": Lines") << "the suffix keeps the old name";
    EXPECT_EQ(Blocks::UpdateLinePlotPPG(*page, "DeleteSheet", {"Trend"}), 1);
    Draw();
    EXPECT_TRUE(Blocks::GetPpgIndexes("Edit Line Plot").empty());
}

TEST_F(LinePlotPageTest, CreateMakesTheChartSheetWithItsThemeAndCloseDiscardsIt)
{
    struct Case {
        size_t series;
        std::vector<int> theme;
    };
    const Case cases[] = {{4, {0x111111, 0x00FF76, 0x00B4FF, 0xF20082}}, {3, {0xEF1A30, 0x517FFF, 0x0073FF, 0x0196AA}}};
    for (const Case& c : cases) {
        Blocks::PropertyPage* page = Open("");
        ASSERT_NE(page, nullptr);
        Blocks::LinePlotPPGData& d = Data(*page);
        // The list Init made from a selection of c.series value columns.
        d.Series.resize(c.series);
        for (size_t i = 1; i < c.series; ++i)
            d.SeriesList.AddSection();
        d.SeriesList.Sections[0]->Texts[2] = "=Sales!A:A";
        const size_t before = sheets->ChartSheets.size();
        Click(ButtonCentre(*page, true));
        Draw();
        EXPECT_EQ(Editor("Edit Line Plot", ""), nullptr);
        ASSERT_EQ(sheets->ChartSheets.size(), before + 1);
        ChartBase details;
        std::vector<LinePlotData> series;
        LinePlotFormat format;
        ReadChart(sheets->ChartSheets.back()->Name, details, series, format);
        EXPECT_EQ(details.Type, "LinePlot");
        EXPECT_EQ(details.ColorTheme, c.theme) << c.series;
        EXPECT_TRUE(details.Legend.Show);
        ASSERT_EQ(series.size(), c.series);
        EXPECT_EQ(series[0].Values, "=Sales!A:A");
        EXPECT_EQ(series[c.series - 1].Name, "Series" + std::to_string(c.series));
    }

    // Closed any other way, a new chart is dropped; "Cancel" makes nothing either.
    const size_t before = sheets->ChartSheets.size();
    Blocks::PropertyPage* page = Open("");
    ASSERT_NE(page, nullptr);
    Click(ButtonCentre(*page, false));
    Draw();
    EXPECT_EQ(Editor("Edit Line Plot", ""), nullptr);
    page = Open("");
    ASSERT_NE(page, nullptr);
    ppgm().RemovePPG(page->index);
    Draw();
    EXPECT_EQ(sheets->ChartSheets.size(), before);
}

} // namespace
} // namespace pages_test
