// The chart option records: their JSON text, the defaults a JSON object
// falls back to, what the byte-stream form keeps, and round trips of both.
#include "data/records/CoreChartTypes.h"

#include "core/basics/JsonReader.h"
#include "core/basics/JsonWriter.h"

#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// {"R":<record>} as the chart files write it.
template <class R>
std::string OptionJson(R record)
{
    std::ostringstream out;
    {
        JsonWriter writer(out);
        // The inner block ends the writer's life before the text is taken, so anything it still
        // writes on destruction is in the string.
        writer.make_pair("R", record);
    }
    return out.str();
}

// The record read from the "R" member of a document into start.
template <class R>
R ReadOption(const std::string& json, R start)
{
    // Each call writes the same file name, so the file only serves the reader made right after it.
    const auto path = tarvo::test::WriteFile(tarvo::test::ScratchDir("options") / "o.json", json);
    JsonReader reader(path.string());
    EXPECT_TRUE(reader.valid) << json;
    // Start was passed by value and plays the target that already holds values. What the read
    // leaves alone therefore comes back as the caller set it.
    reader.make_pair("R", start);
    return start;
}

// Packs record and unpacks it over a copy of start. A field the stream doesn't carry shows start's
// value in the result, which is how the tests tell sent fields from unsent ones.
template <class R>
R ThroughStream(const R& record, R start)
{
    start.FromByteStream(record.ToByteStream());
    return start;
}

TEST(ChartOptionJson, DefaultRecordsWriteTheirFieldsInOrder)
{
    // Whole texts are compared, so a renamed, added or reordered field fails here even if reading
    // still works.
    EXPECT_EQ(OptionJson(LineOptions{}), R"({"R":{"Color":0,"Size":1,"Alpha":1}})");
    EXPECT_EQ(OptionJson(FontOptions{}),
              R"({"R":{"Font":0,"Size":20,"Color":0,"Bold":false,"Italic":false,"Underline":false,"Alpha":1}})");
    // 16777215 is 0xFFFFFF, as colours are written as plain decimal numbers.
    EXPECT_EQ(OptionJson(FillOptions{}), R"({"R":{"Color":16777215,"Alpha":1}})");
    EXPECT_EQ(OptionJson(MarkerOptions{}), R"({"R":{"Shape":0,"Size":10,"Alpha":1,"Color":-1,"HasFill":true}})");
    EXPECT_EQ(OptionJson(AnimateOptions{}), R"({"R":{"Style":"","HasTimeSeries":false,"TimeValues":"","Frames":300,)"
                                            R"("FPS":30,"CurrentFrame":0,"Mode":0,"Smooth":false}})");
    const std::string legend = OptionJson(LegendOptions{});
    // Only the start of the long record is compared. The float 0.755f must appear as 0.755,
    // without the extra digits its conversion to double would show.
    EXPECT_TRUE(legend.starts_with(R"({"R":{"Show":false,"Pos":[0.755,0.15],"Dim":[100,100],"HasBorder":true,)"))
        << legend;
    // Empty lists leave no key; a char is its byte value.
    AxisOptions axis;
    axis.TitlePos.clear();
    EXPECT_EQ(OptionJson(axis).find("TitlePos"), std::string::npos);
    GridOptions grid;
    grid.GridBase = 'M';
    // 'M' is written as 77 and an unset base as 0.
    EXPECT_NE(OptionJson(grid).find(R"("GridBase":77,"MajorBase":0,"MinorBase":0)"), std::string::npos);
    EXPECT_NE(OptionJson(grid).find(R"("MajorLine":{"Color":14013909,"Size":1,"Alpha":1})"), std::string::npos);
    EquationOptions fit;
    // Only an empty outer list drops its key. An empty list inside Coeff is written as [], which
    // keeps the later entries at their index.
    fit.Coeff = {{1.5, 2}, {}};
    EXPECT_NE(OptionJson(fit).find(R"("Coeff":[[1.5,2],[]],"RegressionL")"), std::string::npos);
}

TEST(ChartOptionJson, AnObjectFallsBackToTheRecordDefaultsAMissingKeyKeepsTheTarget)
{
    // Each field differs from its default, so a kept value and a default can be told apart in
    // every check below.
    LineOptions line{0x123456, 5.0f, 0.5f};
    // Color and Alpha go to 0 and 1, not to the target's 0x123456 and 0.5: once the key holds an
    // object, the target's old values no longer count.
    EXPECT_EQ(ReadOption(R"({"R":{"Size":2}})", line), (LineOptions{0, 2.0f, 1.0f}));
    EXPECT_EQ(ReadOption(R"({"Other":{"Size":2}})", line), line);
    // A wrong kind counts as missing; a scalar in place of the object gives pure defaults.
    EXPECT_EQ(ReadOption(R"({"R":{"Size":"2","Color":7}})", line), (LineOptions{7, 1.0f, 1.0f}));
    EXPECT_EQ(ReadOption(R"({"R":3})", line), LineOptions{});

    // Models a target with its own preset, a bold title of size 28. Even an empty object replaces
    // that preset with the record defaults, size 20 and not bold.
    FontOptions title{0, 28.0f, 0, true};
    const FontOptions font = ReadOption(R"({"R":{}})", title);
    EXPECT_EQ(font.Size, 20.0f);
    EXPECT_FALSE(font.Bold);

    MarkerOptions marker;
    marker.Color = 0xFF;
    EXPECT_EQ(ReadOption(R"({"R":{"Shape":2}})", marker).Color, -1);

    AxisOptions axis;
    axis.LabelAlign = 1;
    axis.LabelRotation = 2;
    // An empty list writes no key, so reading it back gives the default {0.5, 0.5}. An empty
    // TitlePos therefore doesn't survive a trip through JSON.
    axis.TitlePos.clear();
    const AxisOptions readAxis = ReadOption(OptionJson(axis), AxisOptions{});
    EXPECT_EQ(readAxis.TitlePos, (std::vector<float>{0.5f, 0.5f}));
    // A number where a list is expected counts as missing, and the two label fields, absent here,
    // fall back to 0 as well.
    const AxisOptions bare = ReadOption(R"({"R":{"TitlePos":7}})", axis);
    EXPECT_EQ(bare.LabelAlign, 0.0f);
    EXPECT_EQ(bare.LabelRotation, 0.0f);
    EXPECT_EQ(bare.TitlePos, (std::vector<float>{0.5f, 0.5f}));

    GridOptions grid;
    grid.GridBase = 'M';
    grid.MajorBase = 'Y';
    EXPECT_EQ(ReadOption(OptionJson(grid), GridOptions{}).GridBase, 'M');
    // A base must be a whole number: the string "Y" and 1.5 both give the default 0. GridBase is
    // absent and returns to 'D', although the target held 'M'.
    const GridOptions noBases = ReadOption(R"({"R":{"MajorBase":"Y","MinorBase":1.5}})", grid);
    EXPECT_EQ(noBases.GridBase, 'D');
    EXPECT_EQ(noBases.MajorBase, 0);
    EXPECT_EQ(noBases.MinorBase, 0);

    LegendOptions legend;
    legend.Pos = {0.1f, 0.2f};
    legend.Fill.Color = 0x00FF00;
    // The fallback also holds one level down: Fill has only Alpha, so its Color becomes 0xFFFFFF
    // and not the target's green.
    const LegendOptions readLegend = ReadOption(R"({"R":{"Pos":"x","Fill":{"Alpha":0.5}}})", legend);
    EXPECT_EQ(readLegend.Pos, (std::vector<float>{0.755f, 0.15f}));
    EXPECT_EQ(readLegend.Fill, (FillOptions{0xFFFFFF, 0.5f}));
}

// Calls serialize directly on the document's top level, so no enclosing record is reset to
// defaults first. Height, absent from the file, stays 300, while the absent ContentRect and
// PaneDim are set back to {0, 0, -1, -1} and {0, 0}. ChartFill is a nested object and follows the
// usual rule: its missing Alpha becomes 1, not 0.25.
TEST(ChartOptionJson, LayoutReadInPlaceRestoresAMissingViewAndKeepsOtherFields)
{
    const auto path = tarvo::test::WriteFile(tarvo::test::ScratchDir("options") / "layout.json",
                                             R"({"Width":640,"Origin":[3,4],"ChartFill":{"Color":255}})");
    JsonReader reader(path.string());
    LayoutOptions layout;
    layout.Height = 300;
    layout.ContentRect = {1, 2, 3, 4};
    layout.PaneDim = {9, 9};
    layout.ChartFill.Alpha = 0.25f;
    layout.serialize(reader);
    EXPECT_EQ(layout.Width, 640.0f);
    EXPECT_EQ(layout.Height, 300.0f);
    EXPECT_EQ(layout.ContentRect, (std::vector<float>{0, 0, -1, -1}));
    EXPECT_EQ(layout.Origin, (std::vector<float>{3, 4}));
    EXPECT_EQ(layout.PaneDim, (std::vector<float>{0, 0}));
    EXPECT_EQ(layout.ChartFill, (FillOptions{255, 1.0f}));
}

// The stream differs from JSON here: reading it resets nothing, so a partial stream works as an
// update of the target. Color and Alpha keep their values where JSON would give defaults.
TEST(ChartOptionStream, AMissingFieldKeepsTheTargetsValue)
{
    ByteStream sizeOnly;
    sizeOnly.AddFloat("Size", 2.0f);
    LineOptions line{0x123456, 5.0f, 0.5f};
    line.FromByteStream(sizeOnly);
    EXPECT_EQ(line, (LineOptions{0x123456, 2.0f, 0.5f}));
    // Another type under the key is no value either.
    ByteStream wrongType;
    wrongType.AddDouble("Size", 3.0);
    line.FromByteStream(wrongType);
    // The value is still the 2 from the first stream, as a double stored under the name doesn't
    // match a float field.
    EXPECT_EQ(line.Size, 2.0f);
}

TEST(ChartOptionStream, TheViewAndTheFitResultsAreNotSent)
{
    LayoutOptions sent;
    sent.Width = 800;
    sent.BkgdFill.Color = 0x102030;
    sent.HasBkgdFill = true;
    sent.ContentRect = {5, 5, 50, 50};
    sent.OriginScale = 3;
    sent.ZoomPanMode = 2;
    // The receiver has a view of its own that differs from both the sender's and the defaults.
    // Equality below then shows that its view was kept, not merely reset.
    LayoutOptions mine;
    mine.ContentRect = {1, 1, 10, 10};
    mine.Origin = {7, 8};
    mine.OriginScale = 2;
    const LayoutOptions got = ThroughStream(sent, mine);
    EXPECT_EQ(got.Width, 800.0f);
    EXPECT_TRUE(got.HasBkgdFill);
    EXPECT_EQ(got.BkgdFill.Color, 0x102030);
    EXPECT_EQ(got.ContentRect, mine.ContentRect);
    EXPECT_EQ(got.Origin, mine.Origin);
    EXPECT_EQ(got.OriginScale, 2.0f);
    // The sender had 2, and the receiver's own 0 remains.
    EXPECT_EQ(got.ZoomPanMode, 0);

    EquationOptions fit;
    fit.Coeff = {{1, 2}};
    fit.RSq = {0.9};
    fit.ShowEq = fit.ShowTrendline = fit.UseNulls = true;
    fit.Type = 3;
    fit.Loc = {0.2f, 0.4f};
    fit.RegressionL.Color = 0xFF0000;
    fit.EquationF.Size = 12;
    // Everything except the computed Coeff and RSq must arrive, so expected is the sent record
    // with just those two emptied.
    EquationOptions expected = fit;
    expected.Coeff.clear();
    expected.RSq.clear();
    EXPECT_EQ(ThroughStream(fit, EquationOptions{}), expected);
}

// Every record with each field away from its default comes back equal
// through both forms.
template <class R>
void ExpectRoundTrips(const R& record)
{
    SCOPED_TRACE(OptionJson(record));
    // A record equal to its defaults would pass both trips even if no field were carried, so such
    // a record is rejected first.
    EXPECT_FALSE(record == R{});
    EXPECT_EQ(ThroughStream(record, R{}), record);
    EXPECT_EQ(ReadOption(OptionJson(record), R{}), record);
}

TEST(ChartOptionForms, ChangedRecordsRoundTripThroughBothForms)
{
    const FontOptions font{3, 13.5f, 0xABCDEF, true, true, true, 0.75f};
    // 0.1 and 0.3 have no exact binary form. Exact equality after the JSON trip needs enough
    // digits in the text to restore the same float.
    const LineOptions line{0x010203, 0.1f, 0.3f};
    const FillOptions fill{0x0A0B0C, 0.2f};
    ExpectRoundTrips(fill);
    ExpectRoundTrips(line);
    ExpectRoundTrips(font);
    // These records are filled by position, so a field inserted or moved in a struct shifts the
    // values here.
    ExpectRoundTrips(LegendOptions{true, {0.1f, 0.9f}, {20, 30}, false, line, false, fill, font, 3, 4});
    ExpectRoundTrips(MarkerOptions{3, 4.5f, 0.5f, 0x00FF00, false});
    ExpectRoundTrips(AnimateOptions{"Fade", true, "=Sheet1!A1:A9", 120, 24, 7, 2, true});
    ExpectRoundTrips(GridOptions{2, false, true, 3, 0.5, false, false, -5, 5, false, false, false, line, 4,
                                 'Y', 'M', 'D', 25569});
    AxisOptions axis;
    axis.ShowAxis = false;
    axis.TickShift = -1;
    axis.Line = line;
    axis.LabelFont = font;
    axis.LabelFormat = "0.00%";
    axis.LabelRotation = 1;
    // The quotes and the line break have to be escaped in the JSON text and restored on reading.
    axis.Title = "Tonnes \"net\"\n";
    axis.TitlePos = {0.25f, 0.75f};
    ExpectRoundTrips(axis);

    LayoutOptions layout;
    layout.RPadding = 1;
    layout.HasChartBorder = true;
    layout.ChartBorder = line;
    layout.ChartFill = fill;
    // Has to run while the view fields still hold their defaults, since the stream doesn't carry
    // them and a changed view would fail that half.
    ExpectRoundTrips(layout);
    layout.ContentRect = {1, 2, 300, 200};
    layout.Origin = {-4, 5};
    layout.PaneDim = {640, 480};
    layout.ZoomPanMode = 1;
    // With the view changed only the JSON form can give back an equal record, so it is checked
    // alone.
    EXPECT_EQ(ReadOption(OptionJson(layout), LayoutOptions{}), layout);

    EquationOptions fit;
    fit.Coeff = {{1, 2}, {}, {0.5}};
    fit.RSq = {0.5, 1};
    fit.ShowR = true;
    fit.Loc = {1, 2};
    EXPECT_EQ(ReadOption(OptionJson(fit), EquationOptions{}), fit);
    // The fit results travel in JSON but not in the stream. They are emptied before the check that
    // uses both forms.
    fit.Coeff.clear();
    fit.RSq.clear();
    ExpectRoundTrips(fit);
}

} // namespace
