// The advanced options of spreadsheet, data-frame and map panes and their
// byte-stream forms.
#include "StreamHelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dashboards/panes/DAdvanceOptions.h"
#include "data/values/ByteStream.h"

namespace {

using dashtest::Keys;

// Copies the nested stream out of the record and reads it into a line whose fields all start at
// -5, a value no expected line holds, so a field the nested record fails to supply shows up in the
// caller's comparison. A missing key is a non-fatal failure that names the key; the function still
// returns a line.
LineOptions NestedLine(const ByteStream& stream, const char* key)
{
    ByteStream nested;
    EXPECT_TRUE(stream.GetStream(key, nested)) << key;
    LineOptions line{-5, -5.0f, -5.0f};
    line.FromByteStream(nested);
    return line;
}

} // namespace

TEST(AdvancedOptions, SpreadsheetRecordWritesFiveRecords)
{
    DAdvanceOptions_SS options;
    ByteStream stream = options.ToByteStream();
    // The vectors compare element by element, so this pins the order of the records as well as
    // their names.
    EXPECT_EQ(Keys(stream), (std::vector<std::string>{"Fit", "Zoom", "ShowLines", "OuterLines", "InnerLines"}));
    // Each variable starts at something other than the expected default (0 against 1, false
    // against true), so a getter that leaves it untouched cannot pass.
    uint8_t fit = 0;
    float zoom = 0;
    bool lines = false;
    EXPECT_TRUE(stream.GetUInt8("Fit", fit));
    EXPECT_EQ(fit, 1);
    EXPECT_TRUE(stream.GetFloat("Zoom", zoom));
    EXPECT_EQ(zoom, 1.0f);
    EXPECT_TRUE(stream.GetBool("ShowLines", lines));
    EXPECT_TRUE(lines);
    EXPECT_EQ(NestedLine(stream, "OuterLines"), (LineOptions{0x9D9D9D, 1.0f, 1.0f}));
    EXPECT_EQ(NestedLine(stream, "InnerLines"), (LineOptions{0xD9D9D9, 1.0f, 1.0f}));

    // The round trip changes every field but OuterLines, so a reader that mixed up the two nested
    // line records would fail on one of them.
    DAdvanceOptions_SS changed;
    changed.Fit = 2;
    changed.Zoom = 1.5f;
    changed.ShowLines = false;
    changed.InnerLines = {0x123456, 2.0f, 0.5f};
    ByteStream written = changed.ToByteStream();
    DAdvanceOptions_SS back;
    back.FromByteStream(written);
    EXPECT_EQ(back.Fit, 2);
    EXPECT_EQ(back.Zoom, 1.5f);
    EXPECT_FALSE(back.ShowLines);
    EXPECT_EQ(back.InnerLines, changed.InnerLines);
    EXPECT_EQ(back.OuterLines, (LineOptions{0x9D9D9D, 1.0f, 1.0f}));

    // Missing records, or a line record of another type, leave the fields.
    ByteStream partial;
    // The object is reused because its Fit is 2, not the default 1: a reader that reset absent
    // fields to their defaults would be caught here.
    partial.AddFloat("Zoom", 3.0f);
    partial.AddInt32("OuterLines", 7);
    back.FromByteStream(partial);
    EXPECT_EQ(back.Zoom, 3.0f);
    EXPECT_EQ(back.Fit, 2);
    EXPECT_EQ(back.OuterLines, (LineOptions{0x9D9D9D, 1.0f, 1.0f}));
}

TEST(AdvancedOptions, DataFrameEventsAreWrittenOnlyWhenOn)
{
    DAdvanceOptions_DF options;
    options.Title = "Orders";
    // Both lists are filled while Events is still off, so their absence from the keys below comes
    // from the switch and not from empty lists.
    options.EventCol = {1, 2};
    options.EventAct = {"ClickCell", "ClickFile"};
    ByteStream off = options.ToByteStream();
    EXPECT_EQ(Keys(off), (std::vector<std::string>{"Zoom", "ShowTitle", "Title", "TitleFont", "TitleAlignX",
                                                   "ShowRowLabel", "AllowCSVDownload", "Events"}));
    ByteStream font;
    ASSERT_TRUE(off.GetStream("TitleFont", font));
    FontOptions title;
    title.FromByteStream(font);
    EXPECT_EQ(title, (FontOptions{0, 16.0f, 0, true, false, false, 1.0f}));

    DAdvanceOptions_DF reader;
    // These entries differ from the writer's {1, 2}, which tells a list that was kept from one
    // that was read.
    reader.EventCol = {9};
    reader.EventAct = {"ClickFile"};
    reader.FromByteStream(off);
    EXPECT_EQ(reader.Title, "Orders");
    EXPECT_EQ(reader.EventCol, (std::vector<int32_t>{9})) << "lists that were not written stay";
    EXPECT_EQ(reader.EventAct, (std::vector<std::string>{"ClickFile"}));

    options.Events = true;
    options.AllowCSVDownload = true;
    options.TitleAlignX = 0.5f;
    ByteStream on = options.ToByteStream();
    // The eight records from before plus EventCol and EventAct.
    EXPECT_EQ(on.GetRecordCount(), 10u);
    DAdvanceOptions_DF back;
    back.FromByteStream(on);
    EXPECT_TRUE(back.Events);
    EXPECT_TRUE(back.AllowCSVDownload);
    EXPECT_EQ(back.TitleAlignX, 0.5f);
    EXPECT_EQ(back.EventCol, options.EventCol);
    EXPECT_EQ(back.EventAct, options.EventAct);

    // Columns and actions pair up by index, so the reader cuts both to the shorter length: three
    // columns against two actions leave {4, 5}, and 6 is dropped.
    ByteStream ragged;
    ragged.AddInt32Vector("EventCol", {4, 5, 6});
    ragged.AddStringVector("EventAct", {"ClickCell", "ClickFile"});
    DAdvanceOptions_DF cut;
    cut.FromByteStream(ragged);
    EXPECT_EQ(cut.EventCol, (std::vector<int32_t>{4, 5}));
    EXPECT_EQ(cut.EventAct.size(), 2u);
    EXPECT_FALSE(cut.Events) << "the lists are read whatever the switch says";

    ByteStream empty;
    DAdvanceOptions_DF unchanged = back;
    unchanged.FromByteStream(empty);
    EXPECT_EQ(unchanged.Title, "Orders");
    EXPECT_TRUE(unchanged.Events);
    EXPECT_EQ(unchanged.EventCol, options.EventCol);
}

TEST(AdvancedOptions, MapRecordWritesOnlyWhatIsSet)
{
    DAdvanceOptions_Geo2D none;
    EXPECT_EQ(none.ToByteStream().GetRecordCount(), 0u);

    DAdvanceOptions_Geo2D selection;
    selection.EventCS = true;
    // A filled source list alone is not written: with EventCS as the only flag on, the flag's
    // record is all that appears.
    selection.EventSrc = {"Stores"};
    EXPECT_EQ(Keys(selection.ToByteStream()), (std::vector<std::string>{"EventCS"}));

    DAdvanceOptions_Geo2D drill;
    drill.EventCC = true;
    drill.EventDF = true;
    drill.EventSrc = {"Stores", "Regions"};
    drill.EventCol = {0, 3};
    drill.EventAct = {"Open", "Filter"};
    ByteStream written = drill.ToByteStream();
    EXPECT_EQ(Keys(written),
              (std::vector<std::string>{"EventCC", "EventDF", "EventSrc", "EventCol", "EventAct"}));
    DAdvanceOptions_Geo2D back;
    // Set beforehand because a flag that is off has no record: the reader must take absence as
    // off, or a reused object would keep a stale flag.
    back.EventCD = true;
    back.FromByteStream(written);
    EXPECT_TRUE(back.EventCC);
    EXPECT_FALSE(back.EventCD) << "a flag that is not written is off";
    EXPECT_TRUE(back.EventDF);
    EXPECT_EQ(back.EventSrc, drill.EventSrc);
    EXPECT_EQ(back.EventCol, drill.EventCol);
    EXPECT_EQ(back.EventAct, drill.EventAct);

    ByteStream empty;
    DAdvanceOptions_Geo2D clicked;
    // Unlike the data-frame options, where an empty stream changes nothing, here it clears the
    // flag.
    clicked.EventCC = true;
    clicked.FromByteStream(empty);
    EXPECT_FALSE(clicked.EventCC);

    ByteStream ragged;
    // Lengths 2, 3 and 1: all three lists are cut to the shortest, leaving one complete entry of
    // source, column and action.
    ragged.AddStringVector("EventSrc", {"A", "B"});
    ragged.AddInt32Vector("EventCol", {1, 2, 3});
    ragged.AddStringVector("EventAct", {"Open"});
    DAdvanceOptions_Geo2D cut;
    cut.FromByteStream(ragged);
    EXPECT_EQ(cut.EventSrc, (std::vector<std::string>{"A"}));
    EXPECT_EQ(cut.EventCol, (std::vector<int32_t>{1}));
    EXPECT_EQ(cut.EventAct, (std::vector<std::string>{"Open"}));
}
