// Widget settings and the widget kinds' rules: the settings' stream form, the
// kind a type names, each kind's reading of its grid, the values WIDGET reads,
// edits through the slider's box and the date range's calendar, the image
// button's picture and link, and the sheet-reference upkeep.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <unistd.h>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/dashboards/panes/StreamHelpers.h"
#include "tests/dashboards/panes/WidgetTestFixture.h"
#include "core/system/FileLib.h"
#include "core/basics/StringLib.h"
#include "dashboards/panes/DPaneNode.h"
#include "dashboards/panes/WidgetCard.h"
#include "dashboards/panes/WidgetCombo.h"
#include "dashboards/panes/WidgetDateRange.h"
#include "dashboards/panes/WidgetInputs.h"
#include "dashboards/panes/WidgetSlider.h"
#include "data/frames/ComboList.h"
#include "data/values/ColumnTypes.h"
#include "formula/eval/DashEvalSeams.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/SConfig.h"
#include "support/FradTestWriter.h"
#include "support/Patience.h"
#include "support/TestPool.h"
#include "ui/widgets/UICalendar.h"

// The widget tests' own names first.
namespace widgettest {

// Drives dashboard widgets without a window. A pane gets its settings as WidgetData in its stream;
// its WidgetCard reads them, builds the kind of widget the type text names and lets it interpret
// the grid. GetValue then answers what a formula would read, Refresh reads a list again, SyncCard
// rebuilds the widget, and the sheet upkeep rewrites the stored settings. Tests that need sheets
// or a fixed clock create a WidgetEnvironment before their panes. User input is imitated by
// setting widget fields or calling their event methods.
TEST(WidgetData, StreamFormRoundTripsAndMissingKeysKeepFields)
{
    // The rows differ in length on purpose: an empty row and one with an extra cell must come back
    // as they were, since a row's position carries its meaning.
    WidgetData data = Settings("Slider", {{"1"}, {"12.5"}, {}, {"200", "extra"}}, "Orders!C:C");
    data.Padding = 0.4f;
    WidgetData back;
    back.FromByteStream(data.ToByteStream());
    EXPECT_EQ(back.SheetName, "Dash");
    EXPECT_EQ(back.Type, "Slider");
    EXPECT_EQ(back.Label, "Pick");
    EXPECT_EQ(back.Column, "Orders!C:C");
    EXPECT_FLOAT_EQ(back.Padding, 0.4f);
    EXPECT_EQ(back.Grid, data.Grid);

    ByteStream partial;
    partial.AddString("Type", "Slider");
    partial.AddInt32("Padding", 3); // another record type: ignored
    // Label is set beforehand and Padding is left at its default of 0.23, so the reads below tell
    // a kept value from an overwritten one.
    WidgetData kept;
    kept.Label = "kept";
    kept.FromByteStream(partial);
    EXPECT_EQ(kept.Type, "Slider");
    EXPECT_EQ(kept.Label, "kept");
    EXPECT_FLOAT_EQ(kept.Padding, 0.23f);
}

TEST(WidgetCard, TheTypeTextChoosesTheKindExactly)
{
    struct Case {
        const char* type;
        const char* kind; // "" for no widget
    };
    // The text must match in full: "slider" fails on case and "Slider " on its trailing blank.
    // Several texts share one class, so the stored type still tells the variants of a kind apart.
    const Case cases[] = {
        {"Slider", "slider"},
        {"Slider - Integer", "slider"},
        {"Date Presets", "combo"},
        {"Combo - Set Filters", "combo"},
        {"Combo - Value Ranges", "combo"},
        {"Combo - Auto Filter", "combo"},
        {"Checkbox Combo - Auto Filter", "combo"},
        {"Combo - Column Switcher", "combo"},
        {"Date Range", "date"},
        {"Date & Time Range", "date"},
        {"Image Button", "button"},
        {"Text - Search Box", "input"},
        {"slider", ""},
        {"Slider ", ""},
        {"Gauge", ""},
        {"", ""},
    };
    WidgetEnvironment environment;
    for (const Case& c : cases) {
        DPaneNode pane = WidgetPane(Settings(c.type));
        WidgetCard& card = CardOf(pane);
        WidgetObj* w = card.Widget.get();
        // Null is tested first, as a card without a widget would otherwise pass through all the
        // casts and end as "other".
        std::string kind = !w                                       ? ""
                           : dynamic_cast<WidgetSlider*>(w)         ? "slider"
                           : dynamic_cast<WidgetCombo*>(w)          ? "combo"
                           : dynamic_cast<WidgetDateRange*>(w)      ? "date"
                           : dynamic_cast<WidgetButton*>(w)         ? "button"
                           : dynamic_cast<WidgetInput*>(w)          ? "input"
                                                                    : "other";
        EXPECT_EQ(kind, c.kind) << c.type;
        EXPECT_EQ(card.Ready, kind != "") << c.type;
    }
}

TEST(WidgetCard, NoTypeRecordGivesAnInertCard)
{
    DPaneNode pane("Widget_1", "*", "*", "", 0);
    // The stream is not empty but has no Type record. The pane still gets a widget card, because
    // SetType goes by the pane's type, while the widget inside depends on the stream.
    pane.Stream.AddString("Label", "Orphan");
    ASSERT_TRUE(pane.SetType("Widget"));
    WidgetCard& card = CardOf(pane);
    EXPECT_FALSE(card.Ready);
    EXPECT_EQ(card.Widget, nullptr);
    long whole = 0;
    double real = 0;
    std::string text;
    EXPECT_EQ(card.GetValue(whole, real, text), 0);
    std::vector<std::string> files;
    card.GetAssets(files);
    EXPECT_TRUE(files.empty());
    EXPECT_FALSE(card.RenameSheetRefs(pane, "Dash", "Board"));
    card.DrawCard(ImRect(0, 0, 100, 100), 1.0f); // draws nothing, needs no frame
}

TEST(WidgetSlider, SettingsFromTheGrid)
{
    struct Case {
        const char* name;
        const char* type;
        Grid grid;
        int32_t filter;
        float position, minimum, maximum, edit;
    };
    // The first cells of rows 0 to 3 are filter mode, position, minimum and maximum, with 0, 50, 0
    // and 100 as defaults. The mode is held to 0 to 2 and swapped bounds are put in order, but a
    // position outside them is kept. For an integer slider only the edit value is rounded: 2.5
    // stays the position while 3 is shown for editing.
    const Case cases[] = {
        {"empty grid", "Slider", {}, 0, 50, 0, 100, 50},
        {"swapped bounds", "Slider", {{"1"}, {"20"}, {"100"}, {"0"}}, 1, 20, 0, 100, 20},
        {"filter above 2", "Slider", {{"7"}}, 2, 50, 0, 100, 50},
        {"filter below 0", "Slider", {{"-1"}}, 0, 50, 0, 100, 50},
        {"filter letters", "Slider", {{"abc"}}, 0, 50, 0, 100, 50},
        {"position out of range kept", "Slider", {{"0"}, {"150"}, {"0"}, {"100"}}, 0, 150, 0, 100, 150},
        {"integer rounds the edit value", "Slider - Integer", {{"0"}, {"2.5"}}, 0, 2.5f, 0, 100, 3},
        {"negative integer rounds away from zero", "Slider - Integer", {{"0"}, {"-2.5"}, {"-10"}}, 0, -2.5f, -10,
         100, -3},
        {"empty cells keep defaults", "Slider", {{""}, {}, {""}, {"40"}}, 0, 50, 0, 40, 50},
    };
    for (const Case& c : cases) {
        DPaneNode pane = WidgetPane(Settings(c.type, c.grid));
        WidgetSlider& s = WidgetOf<WidgetSlider>(pane);
        EXPECT_EQ(s.FilterMode, c.filter) << c.name;
        EXPECT_FLOAT_EQ(s.Values[0], c.position) << c.name;
        EXPECT_FLOAT_EQ(s.Values[1], c.minimum) << c.name;
        EXPECT_FLOAT_EQ(s.Values[2], c.maximum) << c.name;
        EXPECT_FLOAT_EQ(s.EditValue, c.edit) << c.name;
        // A short grid is filled up when the widget is built, so even an empty one has at least
        // three rows afterwards.
        EXPECT_GE(CardOf(pane).Data.Grid.size(), 3u) << c.name;
        // Empty cells and a filter mode that is no number fall back silently; only unreadable
        // numbers in the other rows are reported.
        EXPECT_TRUE(CardOf(pane).Errors.empty()) << c.name;
    }
}

TEST(WidgetSlider, BadSavedValuesAreReportedAndKept)
{
    // Position and maximum are both unreadable. Each falls back to its own default, 50 and 100,
    // and adds one error in row order, which is why the messages can be checked by index.
    DPaneNode pane = WidgetPane(Settings("Slider", {{"0"}, {"12x"}, {"0"}, {"1e3"}}));
    WidgetCard& card = CardOf(pane);
    WidgetSlider& s = WidgetOf<WidgetSlider>(pane);
    EXPECT_FLOAT_EQ(s.Values[0], 50.0f);
    EXPECT_FLOAT_EQ(s.Values[2], 100.0f) << "an exponent is no plain number";
    ASSERT_EQ(card.Errors.size(), 2u);
    EXPECT_NE(card.Errors[0].find("\"12x\""), std::string::npos) << card.Errors[0];
    EXPECT_NE(card.Errors[0].find("position"), std::string::npos) << card.Errors[0];
    EXPECT_NE(card.Errors[1].find("maximum"), std::string::npos) << card.Errors[1];
    // Nothing is lost: the stored settings still hold the texts.
    WidgetData stored;
    stored.FromByteStream(pane.Stream);
    EXPECT_EQ(stored.Grid[1][0], "12x");
    EXPECT_EQ(stored.Grid[3][0], "1e3");
}

TEST(WidgetSlider, ValuesPrintedAndRead)
{
    struct Case {
        const char* type;
        float position;
        const char* printed;
        int32_t kind;
        long whole;
        double real;
        const char* text;
    };
    // An integer slider prints a rounded number but hands out a truncated one: 2.7 prints "3" and
    // gives 2, and -2.7 prints "-3" and gives -2. For the plain slider, 1.005f is slightly below
    // 1.005, but its six-decimal text is 1.005000, and rounding that gives 1.01.
    const Case cases[] = {
        {"Slider - Integer", 2.7f, "3", 1, 2, 0, "2"},
        {"Slider - Integer", -2.7f, "-3", 1, -2, 0, "-2"},
        {"Slider - Integer", 50.0f, "50", 1, 50, 0, "50"},
        {"Slider", 0.333333f, "0.33", 2, 0, 0.333333f, nullptr},
        {"Slider", 12.5f, "12.50", 2, 0, 12.5, nullptr},
        // Rounded half up on the six-decimal text of the float.
        {"Slider", 1.005f, "1.01", 2, 0, 0, nullptr},
        {"Slider", 99.995f, "100.00", 2, 0, 0, nullptr},
        {"Slider", -0.125f, "-0.13", 2, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        // Bounds of -100 and 100 keep the negative cases within range.
        DPaneNode pane = WidgetPane(Settings(c.type, {{"0"}, {"0"}, {"-100"}, {"100"}}));
        WidgetSlider& s = WidgetOf<WidgetSlider>(pane);
        s.Values[0] = c.position; // as a drag leaves it
        EXPECT_EQ(s.ValueText(s.Values[0]), c.printed) << c.type << " " << c.position;
        long whole = 0;
        double real = 0;
        std::string text;
        // The returned number tells which output counts: 1 for the whole number, 2 for the real
        // one. The text is filled in both cases.
        ASSERT_EQ(CardOf(pane).GetValue(whole, real, text), c.kind) << c.type;
        if (c.kind == 1) {
            EXPECT_EQ(whole, c.whole);
            EXPECT_EQ(text, c.text);
        }
        else {
            // The expected value is the float widened to double, not the decimal literal:
            // 0.333333f and 0.333333 differ as doubles.
            EXPECT_DOUBLE_EQ(real, static_cast<double>(c.position));
            EXPECT_EQ(text, SLib::STR_FromNum(real));
        }
    }
}

TEST(WidgetSlider, TheEditBoxTakesPlainNumbersInRange)
{
    struct Case {
        const char* type;
        const char* typed;
        bool taken;
        float position, edit;
    };
    // A number out of range is taken and held to 0 to 100, while text that is no number leaves
    // position and edit value alone. With 7.6 an integer slider keeps the fraction as its position
    // and rounds only the edit value, to 8.
    const Case cases[] = {
        {"Slider", "250", true, 100, 100},
        {"Slider", "-5", true, 0, 0},
        {"Slider", "12x", false, 50, 50},
        {"Slider", "", false, 50, 50},
        {"Slider - Integer", "7.6", true, 7.6f, 8},
    };
    for (const Case& c : cases) {
        DPaneNode pane = WidgetPane(Settings(c.type));
        WidgetSlider& s = WidgetOf<WidgetSlider>(pane);
        s.OpenEdit(ImRect(100, 10, 130, 30));
        ASSERT_EQ(CardOf(pane).OverlayRects.size(), 1u);
        // The box is 100 wide and centred under the given rectangle, whose middle is x = 115, so
        // it starts at 115 - 50 = 65. Its top is 5 below the rectangle's bottom edge: 30 + 5 = 35.
        const ImRect box = CardOf(pane).OverlayRects[0];
        EXPECT_FLOAT_EQ(box.Min.x, 65.0f);
        EXPECT_FLOAT_EQ(box.Min.y, 35.0f);
        EXPECT_FLOAT_EQ(box.GetWidth(), 100.0f);
        EXPECT_EQ(s.ConfirmEdit(c.typed), c.taken) << c.typed;
        EXPECT_FLOAT_EQ(s.Values[0], c.position) << c.typed;
        EXPECT_FLOAT_EQ(s.EditValue, c.edit) << c.typed;
        EXPECT_TRUE(CardOf(pane).OverlayRects.empty()) << "the box closes either way";
    }
}

TEST(WidgetSlider, SearchBoxesAndSlidersShareConsecutiveNames)
{
    // The counter is static and shared by both kinds of widget, so it is set here to make the
    // names independent of tests that ran earlier. It rises by one for each widget and wraps:
    // 65534 is followed by 0, not 65535.
    WidgetSlider::GlobalInputID = 65533;
    DPaneNode a = WidgetPane(Settings("Text - Search Box"));
    DPaneNode b = WidgetPane(Settings("Slider"));
    DPaneNode c = WidgetPane(Settings("Text - Search Box"));
    EXPECT_EQ(WidgetOf<WidgetInput>(a).Name, "WidgetInput_65534");
    EXPECT_EQ(WidgetOf<WidgetSlider>(b).Name, "WidgetInput_0");
    EXPECT_EQ(WidgetOf<WidgetInput>(c).Name, "WidgetInput_1");
}

TEST(WidgetCombo, ListsFromTheGrid)
{
    const Grid three = {{"North", "A1"}, {"South"}, {"East", "x", "y"}};
    struct Case {
        const char* name;
        const char* type;
        Grid grid;
        const char* column;
        std::vector<std::string> items;
        int32_t selected;
    };
    // The first cell of each row is an item, even when empty; further cells are not listed. A
    // bound column adds "All" at the end, a column switcher adds "None" whether bound or not, and
    // an empty grid gives numbered defaults. The last item starts selected, so three rows plus
    // "All" give index 3.
    const Case cases[] = {
        {"set filters bound", "Combo - Set Filters", three, "Orders!C:C", {"North", "South", "East", "All"}, 3},
        {"set filters unbound", "Combo - Set Filters", three, "", {"North", "South", "East"}, 2},
        {"value ranges empty grid", "Combo - Value Ranges", {}, "", {"Item 1", "Item 2", "Item 3", "Item 4", "Item 5"},
         4},
        {"date presets with an empty row", "Date Presets", {{}, {"Today", "=TODAY()"}}, "Orders!A:A",
         {"", "Today", "All"}, 2},
        {"column switcher", "Combo - Column Switcher", {}, "", {"Item 1", "Item 2", "Item 3", "None"}, 3},
        {"column switcher bound", "Combo - Column Switcher", {}, "Orders!C:C", {"Item 1", "Item 2", "Item 3", "None"},
         3},
        {"column switcher rows", "Combo - Column Switcher", three, "", {"North", "South", "East", "None"}, 3},
    };
    for (const Case& c : cases) {
        DPaneNode pane = WidgetPane(Settings(c.type, c.grid, c.column));
        WidgetCombo& combo = WidgetOf<WidgetCombo>(pane);
        EXPECT_EQ(combo.Items, c.items) << c.name;
        EXPECT_EQ(combo.Selected, c.selected) << c.name;
        // Before its first draw a combo gives its first item.
        long whole = 0;
        double real = 0;
        std::string text;
        // A return of 3 means the value is text. Selected already points at the last item here, so
        // the value does not come from it yet.
        EXPECT_EQ(CardOf(pane).GetValue(whole, real, text), 3) << c.name;
        EXPECT_EQ(text, c.items[0]) << c.name;
    }
}

TEST(WidgetCombo, AutoFiltersListTheDistinctValuesOfALiveColumn)
{
    using tarvo::test::FradTestColumn;
    using tarvo::test::FradTestTable;
    WidgetEnvironment environment;
    FradTestTable orders;
    orders.Columns = {FradTestColumn{"n", TypeInt, {"3", "1", "3", "2"}, {}, 0},
                      FradTestColumn{"city", TypeText, {"Oslo", "Bergen", "Oslo", ""}, {}, 0},
                      FradTestColumn{"price", TypeBigFloat, {"2.5", "0.125", "2.5", "-1"}, {}, 0},
                      FradTestColumn{"rate", TypeBigFloat, {"1.5", std::nullopt, std::nullopt, "1.5"}, {}, 0}};
    environment.AddSheet("Orders", orders);
    // The same data as Orders in a sheet that is not live. Its column cannot be listed, which
    // shows that the kind of sheet decides, not the data.
    environment.AddSheet("Local", orders, false);
    FradTestTable empty;
    empty.Columns = {FradTestColumn{"n", TypeInt, {}, {}, 0}};
    environment.AddSheet("Empty", empty);

    const std::vector<std::string> defaults = {"Item 1", "Item 2", "Item 3", "Item 4", "Item 5"};
    // The list is taken by value, so adding the extra item leaves the shared defaults unchanged
    // for the next case.
    auto with = [](std::vector<std::string> items, const char* extra) {
        items.push_back(extra);
        return items;
    };
    struct Case {
        const char* column;
        std::vector<std::string> items;
    };
    // Only a whole column of a live sheet is listed: the cell range A1:A9, the absent column F and
    // the unknown sheet give the defaults. Numbers are sorted by value and shown with at least two
    // decimals, so 2.5 becomes "2.50" while 0.125 keeps its third. A readable column without rows
    // differs from an unreadable one: it gives "All" alone.
    const Case cases[] = {
        {"Orders!A:A", {"1", "2", "3", "All"}},
        {"Orders!B:B", {"", "Bergen", "Oslo", "All"}},
        {"Orders!C:C", {"-1.00", "0.125", "2.50", "All"}},
        {"Local!A:A", with(defaults, "All")},
        {"Orders!A1:A9", with(defaults, "All")},
        {"Orders!F:F", with(defaults, "All")},
        {"Missing!A:A", with(defaults, "All")},
        {"Empty!A:A", {"All"}},
    };
    for (const Case& c : cases) {
        DPaneNode pane = WidgetPane(Settings("Combo - Auto Filter", {}, c.column));
        WidgetCombo& combo = WidgetOf<WidgetCombo>(pane);
        EXPECT_EQ(combo.Items, c.items) << c.column;
        EXPECT_EQ(combo.Selected, static_cast<int32_t>(c.items.size()) - 1) << c.column;
    }

    struct CheckCase {
        const char* column;
        std::vector<std::string> items;
    };
    // Empty cells of a float column give one item together, after the numbers.
    DPaneNode rates = WidgetPane(Settings("Combo - Auto Filter", {}, "Orders!D:D"));
    const std::vector<std::string>& rateItems = WidgetOf<WidgetCombo>(rates).Items;
    // Four cells make three items: both 1.5 values merge, the two empty cells share one item, and
    // "All" ends the list. The size is asserted before items are read by index.
    ASSERT_EQ(rateItems.size(), 3u);
    EXPECT_EQ(rateItems[0], "1.50");
    EXPECT_EQ(rateItems[2], "All");

    // A check-box list has no "All" item, and an empty column gives the defaults here, unlike in
    // the plain auto filter. Each item starts ticked, with one mark per item.
    const CheckCase checkCases[] = {
        {"Orders!A:A", {"1", "2", "3"}},
        {"Empty!A:A", defaults},
        {"Local!A:A", defaults},
    };
    for (const CheckCase& c : checkCases) {
        DPaneNode pane = WidgetPane(Settings("Checkbox Combo - Auto Filter", {}, c.column));
        WidgetCombo& combo = WidgetOf<WidgetCombo>(pane);
        EXPECT_EQ(combo.Items, c.items) << c.column;
        EXPECT_EQ(combo.Checks, std::vector<int32_t>(c.items.size(), 1)) << c.column;
        long whole = 0;
        double real = 0;
        std::string text;
        EXPECT_EQ(CardOf(pane).GetValue(whole, real, text), 0) << "a check-box list gives no value";
    }
}

// Uploads over the bound table shrink and regrow the list; each read of
// the list is a refresh of the card. Marks follow their items by text.
TEST(WidgetCombo, CheckMarksFollowTheirItemsAcrossListReads)
{
    WidgetEnvironment environment;
    const auto upload = [&](std::vector<std::optional<std::string>> cities) { environment.UploadCities(std::move(cities)); };
    upload({"Oslo", "Bergen", "Tromso", "Alta"});
    DPaneNode pane = WidgetPane(Settings("Checkbox Combo - Auto Filter", {}, "Orders!A:A"));
    WidgetCombo& combo = WidgetOf<WidgetCombo>(pane);
    ASSERT_EQ(combo.Items, (std::vector<std::string>{"Alta", "Bergen", "Oslo", "Tromso"}));
    // Marks go by position in the sorted list: Alta 1, Bergen 0, Oslo 1, Tromso 0.
    combo.Checks = {1, 0, 1, 0}; // the user unticks Bergen and Tromso

    struct Step {
        const char* upload;
        std::vector<std::optional<std::string>> cities;
        std::vector<std::string> items;
        std::vector<int32_t> checks;
        int32_t summary;
    };
    // A mark is remembered while its item is away. After the shrink both remaining items are
    // ticked, so the summary is 1; on regrowth Bergen and Tromso return unticked and the new
    // Narvik starts ticked, giving {1, 0, 1, 1, 0} and the summary 2 for a mixed list. The third
    // step changes only the order of the rows, which sorting undoes.
    const Step steps[] = {
        {"shrunk past both unticked items", {"Oslo", "Alta"}, {"Alta", "Oslo"}, {1, 1}, 1},
        {"regrown with them and a new item", {"Oslo", "Bergen", "Tromso", "Alta", "Narvik"},
         {"Alta", "Bergen", "Narvik", "Oslo", "Tromso"}, {1, 0, 1, 1, 0}, 2},
        {"the same list again", {"Narvik", "Oslo", "Bergen", "Tromso", "Alta"},
         {"Alta", "Bergen", "Narvik", "Oslo", "Tromso"}, {1, 0, 1, 1, 0}, 2},
    };
    for (const Step& step : steps) {
        // The upload changes only the table; the combo takes the new list when its card is
        // refreshed, so the two calls belong in this order.
        upload(step.cities);
        CardOf(pane).Refresh(pane);
        WidgetCombo& now = WidgetOf<WidgetCombo>(pane);
        EXPECT_EQ(now.Items, step.items) << step.upload;
        EXPECT_EQ(now.Checks, step.checks) << step.upload;
        EXPECT_EQ(ComboCheckSummary(now.Checks), step.summary) << step.upload;
    }

    // Ticked again by the user, an item stays ticked through the next shrink and regrowth.
    WidgetOf<WidgetCombo>(pane).Checks = {1, 1, 0, 1, 0}; // Bergen ticked, Narvik unticked
    upload({"Alta"});
    CardOf(pane).Refresh(pane);
    upload({"Oslo", "Bergen", "Tromso", "Alta", "Narvik"});
    CardOf(pane).Refresh(pane);
    EXPECT_EQ(WidgetOf<WidgetCombo>(pane).Checks, (std::vector<int32_t>{1, 1, 0, 1, 0}));
}

// With a thread pool the items of a list over a live sheet are read on a
// worker and taken in a main-queue pass: the frame that builds or refreshes
// the combo loads nothing, the combo shows the items it had until the read
// comes ("All" alone for a new one, the auto list's own start), the pick
// and the marks follow their texts, the newest of two reads wins, and an
// answer for a widget gone is dropped.
TEST(WidgetCombo, AListOverALiveSheetIsReadOffTheFrameAndTheComboKeepsItsItemsTillThen)
{
    WidgetEnvironment environment;
    const auto upload = [&](std::vector<std::optional<std::string>> cities) { environment.UploadCities(std::move(cities)); };
    // From here on a pool exists, so list reads go to a worker. The scope is declared after the
    // environment and is therefore destroyed before it, ahead of the sheets the reads use.
    tarvo::test::PoolScope scope(2);
    // A finished read reaches the combo only in a main-queue pass, so waiting alone would never
    // end it: the second function runs that queue between checks of Reading.
    const auto settle = [&](WidgetCombo& combo) {
        return tarvo::test::PollUntil([&] { return !combo.Reading(); }, [&] { scope.Pool().ExecMainQueue(); });
    };
    const auto value = [](DPaneNode& pane) {
        long whole = 0;
        double real = 0;
        std::string text;
        return CardOf(pane).GetValue(whole, real, text) == 3 ? text : std::string("none");
    };

    upload({"Oslo", "Bergen", "Oslo"});
    DPaneNode pane = WidgetPane(Settings("Combo - Auto Filter", {}, "Orders!A:A"));
    WidgetCombo& combo = WidgetOf<WidgetCombo>(pane);
    // This cannot race with the worker: however fast the read is, its answer is taken over only by
    // ExecMainQueue, which has not run since the pane was built.
    EXPECT_TRUE(combo.Reading());
    EXPECT_EQ(combo.Items, (std::vector<std::string>{"All"}));
    EXPECT_EQ(value(pane), "All") << "the value the list starts on";
    ASSERT_TRUE(settle(combo));
    EXPECT_EQ(combo.Items, (std::vector<std::string>{"Bergen", "Oslo", "All"}));
    EXPECT_EQ(combo.Selected, 2);

    // A refresh after an upload keeps the list until its read comes; two
    // uploads in a row give the second's items, the pick kept by its text.
    combo.Selected = 1; // Oslo
    upload({"Alta", "Oslo"});
    CardOf(pane).Refresh(pane);
    EXPECT_TRUE(combo.Reading());
    EXPECT_EQ(combo.Items, (std::vector<std::string>{"Bergen", "Oslo", "All"})) << "the previous items meanwhile";
    EXPECT_EQ(value(pane), "Bergen") << "no draw yet: the first item";
    // Sent while the read for the first upload is still to be taken over, so two answers compete.
    // If the older one won, the list would show Alta, which the second upload no longer has.
    upload({"Narvik", "Oslo", "Tromso"});
    CardOf(pane).Refresh(pane);
    ASSERT_TRUE(settle(combo));
    EXPECT_EQ(combo.Items, (std::vector<std::string>{"Narvik", "Oslo", "Tromso", "All"}));
    EXPECT_EQ(combo.Selected, 1) << "Oslo";

    // A column the table does not have reads as unreadable: the defaults.
    DPaneNode beyond = WidgetPane(Settings("Combo - Auto Filter", {}, "Orders!F:F"));
    ASSERT_TRUE(settle(WidgetOf<WidgetCombo>(beyond)));
    EXPECT_EQ(WidgetOf<WidgetCombo>(beyond).Items,
              (std::vector<std::string>{"Item 1", "Item 2", "Item 3", "Item 4", "Item 5", "All"}));

    // A check-box list starts with no item and keeps an unticked mark.
    DPaneNode marks = WidgetPane(Settings("Checkbox Combo - Auto Filter", {}, "Orders!A:A"));
    WidgetCombo& checks = WidgetOf<WidgetCombo>(marks);
    EXPECT_TRUE(checks.Items.empty());
    ASSERT_TRUE(settle(checks));
    ASSERT_EQ(checks.Items, (std::vector<std::string>{"Narvik", "Oslo", "Tromso"}));
    // Only Oslo is unticked. Items and marks stay as they are until the read comes; then Alta,
    // which is new, starts ticked and Oslo brings its 0 along to index 1.
    checks.Checks = {1, 0, 1};
    upload({"Oslo", "Alta"});
    CardOf(marks).Refresh(marks);
    EXPECT_EQ(checks.Checks, (std::vector<int32_t>{1, 0, 1}));
    ASSERT_TRUE(settle(checks));
    EXPECT_EQ(checks.Items, (std::vector<std::string>{"Alta", "Oslo"}));
    EXPECT_EQ(checks.Checks, (std::vector<int32_t>{1, 0}));

    // A widget rebuilt or gone before its read comes takes nothing from it.
    CardOf(marks).SyncCard(marks);
    CardOf(pane).Clear();
    WidgetCombo& rebuilt = WidgetOf<WidgetCombo>(marks);
    ASSERT_TRUE(settle(rebuilt));
    // The rebuilt widget has the same items but none of the old marks: Oslo, unticked before, is
    // ticked again. Remembered marks belong to the widget, not to the stored settings.
    EXPECT_EQ(rebuilt.Checks, (std::vector<int32_t>{1, 1})) << "a new widget starts all checked";
    // A layout made only to answer WIDGET reads no column: its list stays
    // at its start.
    {
        // The guard works for as long as it lives, so it has to exist before the pane is built and
        // ends with this block.
        WidgetCombo::NoListReads starts;
        DPaneNode answer = WidgetPane(Settings("Combo - Auto Filter", {}, "Orders!A:A"));
        EXPECT_FALSE(WidgetOf<WidgetCombo>(answer).Reading());
        // The queue is run to show that no answer was on its way: the list still holds its
        // starting item afterwards.
        scope.Pool().ExecMainQueue();
        EXPECT_EQ(WidgetOf<WidgetCombo>(answer).Items, (std::vector<std::string>{"All"}));
    }
    // The workers finish first and the queue runs after them, so answers meant for widgets already
    // gone are delivered, and dropped, while the environment still exists.
    ASSERT_TRUE(scope.WaitIdle(2));
    scope.Pool().ExecMainQueue();
}

TEST(WidgetDateRange, FieldsShowTheStoredDates)
{
    // The environment fixes the clock at noon on 2/6/2023. That makes TODAY and NOW predictable:
    // TODAY()+1 is 2/7/2023, and an empty timed field shows 12:00 PM.
    WidgetEnvironment environment;
    struct Case {
        const char* name;
        const char* type;
        Grid grid;
        std::string start, end;
    };
    // Row 0 is the start and row 1 the end, each a date or a formula. A cell whose result is no
    // date, such as a text or a division by zero, leaves its field empty without affecting the
    // other one.
    const Case cases[] = {
        {"empty grid", "Date Range", {}, "2/6/2023", "2/6/2023"},
        {"a date and time cut to the date", "Date Range", {{"2/6/2023 12:00 AM"}, {"3/1/2024"}}, "2/6/2023",
         "3/1/2024"},
        {"text formula, failing formula", "Date Range", {{"=\"abc\""}, {"=1/0"}}, "", ""},
        {"not a date", "Date Range", {{"soon"}, {"=TODAY()+1"}}, "", "2/7/2023"},
        {"date and time", "Date & Time Range", {{"2/6/2023 3:05 PM"}, {}}, "2/6/2023 3:05 PM", "2/6/2023 12:00 PM"},
    };
    for (const Case& c : cases) {
        DPaneNode pane = WidgetPane(Settings(c.type, c.grid));
        WidgetDateRange& range = WidgetOf<WidgetDateRange>(pane);
        EXPECT_EQ(range.Texts[0], c.start) << c.name;
        EXPECT_EQ(range.Texts[1], c.end) << c.name;
        // Texts holds four entries: 0 and 1 are the fields as displayed, 2 and 3 the accepted
        // dates that a cancelled calendar goes back to. After loading, both pairs agree.
        EXPECT_EQ(range.Texts[2], c.start) << c.name;
        const Grid& grid = CardOf(pane).Data.Grid;
        ASSERT_EQ(grid.size(), 2u) << c.name;
        // Each comparison counts as 0 or 1, so two empty fields need exactly two errors.
        EXPECT_EQ(CardOf(pane).Errors.size(), size_t(c.start.empty()) + size_t(c.end.empty()))
            << "each field without a date is reported: " << c.name;
        long whole = 0;
        double real = 0;
        std::string text;
        EXPECT_EQ(CardOf(pane).GetValue(whole, real, text), 0) << "a date range gives no value";
    }
    DPaneNode pane = WidgetPane(Settings("Date Range"));
    // The defaults go into the grid as formulas, not as the dates they give, so an untouched range
    // follows the current day.
    EXPECT_EQ(CardOf(pane).Data.Grid, (Grid{{"=TODAY()"}, {"=TODAY()"}}));
    DPaneNode timed = WidgetPane(Settings("Date & Time Range"));
    EXPECT_EQ(CardOf(timed).Data.Grid, (Grid{{"=NOW()"}, {"=NOW()"}}));
}

TEST(WidgetDateRange, CalendarPicksCommitsAndCancels)
{
    WidgetEnvironment environment;
    const ImRect field(10, 10, 110, 30);

    DPaneNode pane = WidgetPane(Settings("Date Range"));
    WidgetDateRange& range = WidgetOf<WidgetDateRange>(pane);
    WidgetCard& card = CardOf(pane);
    // The first argument is the field, 0 for start and 1 for end; OpenField keeps it while the
    // calendar is open and is -1 otherwise.
    range.OpenCalendar(1, field, 1.0f);
    EXPECT_EQ(range.OpenField, 1);
    ASSERT_EQ(card.OverlayRects.size(), 1u);
    EXPECT_FLOAT_EQ(card.OverlayRects[0].GetHeight(), 200.0f);
    EXPECT_EQ(range.Calendar->year, 2023);
    EXPECT_EQ(range.Calendar->day, 6) << "the calendar opens at the field's date";
    // Stands in for a click: the calendar's date is changed first and the event is sent after it,
    // because ApplyCalendarEvent takes the date the calendar holds at that moment.
    range.Calendar->SetDate(2023, 3, 9, 0, 0, 0);
    // Without a time to choose, picking a day finishes the edit: the displayed text and the
    // accepted one at index 1 + 2 both change, and the calendar closes.
    range.ApplyCalendarEvent(UILib::UICalDayPicked);
    EXPECT_EQ(range.Texts[1], "3/9/2023");
    EXPECT_EQ(range.Texts[3], "3/9/2023");
    EXPECT_EQ(range.OpenField, -1);
    EXPECT_TRUE(card.OverlayRects.empty());
    range.OpenCalendar(1, field, 1.0f);
    EXPECT_EQ(range.Calendar->month, 3) << "reopening shows the picked date";

    // Both fields are run through the same steps, with k for the displayed text and k + 2 for its
    // accepted one, so a mix-up of start and end would show.
    for (int k = 0; k < 2; ++k) {
        DPaneNode timed = WidgetPane(Settings("Date & Time Range", {{"2/6/2023 9:30 AM"}, {"2/8/2023 4:00 PM"}}));
        WidgetDateRange& t = WidgetOf<WidgetDateRange>(timed);
        WidgetCard& tc = CardOf(timed);
        const std::string before = t.Texts[k];
        t.OpenCalendar(k, field, 2.0f);
        EXPECT_FLOAT_EQ(tc.OverlayRects[0].GetHeight(), 522.0f);
        t.Calendar->SetDate(2023, 5, 1, 10, 15, 0);
        // In the timed calendar a picked day is only a preview: the displayed text changes while
        // the accepted one stays, which is what Cancel restores below.
        t.ApplyCalendarEvent(UILib::UICalDayPicked);
        EXPECT_EQ(t.Texts[k], "5/1/2023 10:15 AM");
        EXPECT_EQ(t.OpenField, k) << "a picked day leaves a timed calendar open";
        // A time list opens and closes a few times: only the calendar stays.
        for (int i = 0; i < 3; ++i) {
            // An open time list adds a second overlay rectangle and closing it removes that one.
            // Doing this three times shows that none pile up; a leftover would keep catching the
            // mouse where nothing is open.
            t.ApplyCalendarEvent(UILib::UICalListOpened);
            EXPECT_EQ(tc.OverlayRects.size(), 2u);
            t.ApplyCalendarEvent(UILib::UICalListClosed);
        }
        EXPECT_EQ(tc.OverlayRects.size(), 1u);
        t.ApplyCalendarEvent(UILib::UICalCancel);
        EXPECT_EQ(t.Texts[k], before) << "Cancel restores field " << k;
        EXPECT_EQ(t.OpenField, -1);

        t.OpenCalendar(k, field, 1.0f);
        t.Calendar->SetDate(2024, 1, 2, 13, 5, 0);
        // OK accepts the date, so both texts change. Hour 13 is written as 1:05 PM.
        t.ApplyCalendarEvent(UILib::UICalOk);
        EXPECT_EQ(t.Texts[k], "1/2/2024 1:05 PM");
        EXPECT_EQ(t.Texts[k + 2], "1/2/2024 1:05 PM");
        t.OpenCalendar(k, field, 1.0f);
        t.Calendar->SetDate(2025, 1, 2, 13, 5, 0);
        t.ApplyCalendarEvent(UILib::UICalDayPicked);
        // Closing with true undoes like Cancel, but goes back to the date last accepted: the
        // picked 2025 is dropped and the 2024 confirmed above returns, not the date from the grid.
        t.CloseCalendar(true); // a press outside the calendar
        EXPECT_EQ(t.Texts[k], "1/2/2024 1:05 PM");
    }
}

TEST(WidgetButton, SettingsAssetsAndLinks)
{
    struct Case {
        const char* name;
        Grid grid;
        std::string kind, path, action, url;
        std::vector<std::string> assets;
    };
    // Row 0 holds the kind and the picture's path, row 1 the action and the address. The path is
    // taken only for the kind "Image": with "Text" the cell is ignored and no asset is listed, and
    // an empty path is not listed either.
    const Case cases[] = {
        {"one row", {{"Image", "logo.png"}}, "Image", "logo.png", "", "", {"logo.png"}},
        {"link", {{"Image", "a.png", "a.png"}, {"Link", "https://example.com"}}, "Image", "a.png", "Link",
         "https://example.com", {"a.png"}},
        {"no picture", {{"Image", ""}, {"Link"}}, "Image", "", "Link", "", {}},
        {"another kind", {{"Text", "a.png"}}, "Text", "", "", "", {}},
    };
    for (const Case& c : cases) {
        DPaneNode pane = WidgetPane(Settings("Image Button", c.grid));
        WidgetButton& b = WidgetOf<WidgetButton>(pane);
        EXPECT_EQ(b.Kind, c.kind) << c.name;
        EXPECT_EQ(b.ImagePath, c.path) << c.name;
        EXPECT_EQ(b.Action, c.action) << c.name;
        EXPECT_EQ(b.Url, c.url) << c.name;
        const Grid& grid = CardOf(pane).Data.Grid;
        ASSERT_GE(grid.size(), 2u) << c.name;
        // Short rows are padded, the first to three cells and the second to two, while longer ones
        // keep their length. Code using these cells by index can rely on them after the widget is
        // built.
        EXPECT_EQ(grid[0].size(), c.grid[0].size() < 3 ? 3u : c.grid[0].size()) << c.name;
        EXPECT_GE(grid[1].size(), 2u) << c.name;
        std::vector<std::string> files;
        CardOf(pane).GetAssets(files);
        EXPECT_EQ(files, c.assets) << c.name;
    }

    std::vector<std::vector<std::string>> launched;
    // The replacement records the arguments and starts no program. It refers to the local list, so
    // the previous launcher has to be put back before that list goes out of scope.
    const AppCore::ProgramLauncher previous = FLib::SetLauncher([&](const std::vector<std::string>& argv) {
        launched.push_back(argv);
        return 0;
    });
    struct LinkCase {
        const char* action;
        const char* url;
        bool opened;
    };
    // Press opens an address only if the action is "Link" and the address starts with http or
    // https; otherwise it returns false and the launcher is not called.
    const LinkCase links[] = {
        {"Link", "https://example.com/a b", true},
        {"Link", "http://example.com", true},
        {"Link", "file:///etc/passwd", false},
        {"Link", "javascript:alert(1)", false},
        {"Link", "", false},
        {"Open", "https://example.com", false},
    };
    for (const LinkCase& c : links) {
        launched.clear();
        DPaneNode pane = WidgetPane(Settings("Image Button", {{"Image", "a.png"}, {c.action, c.url}}));
        EXPECT_EQ(WidgetOf<WidgetButton>(pane).Press(), c.opened) << c.url;
        // Asserted before the first launch is read, as the list is empty when nothing was opened.
        ASSERT_EQ(launched.size(), c.opened ? 1u : 0u) << c.url;
        if (c.opened)
            EXPECT_EQ(launched[0].back(), c.url) << "the address travels as one argument";
    }
    FLib::SetLauncher(previous);
}

TEST(WidgetButton, OnlyAReadablePictureIsLoaded)
{
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tarvo_button_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string notPicture = (folder / "fake.png").string();
    // The temporary stream is destroyed at the end of the statement, so the file is written and
    // closed before the button opens it.
    std::ofstream(notPicture) << "not a picture";
    // A 1 by 1 grey PNG.
    const unsigned char png[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
                                 0x44, 0x52, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x00, 0x00, 0x00,
                                 0x00, 0x5B, 0xBE, 0x46, 0x97, 0x00, 0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78,
                                 0x9C, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x48, 0xAF, 0xA4, 0x71, 0x00,
                                 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    const std::string picture = (folder / "real.png").string();
    std::ofstream(picture, std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);

    DPaneNode fake = WidgetPane(Settings("Image Button", {{"Image", notPicture}}));
    // The file exists and is named .png, but its content is no picture. LoadImage must report that
    // and leave Loaded false, so the name alone decides nothing.
    EXPECT_FALSE(WidgetOf<WidgetButton>(fake).LoadImage());
    EXPECT_FALSE(WidgetOf<WidgetButton>(fake).Loaded);
    DPaneNode real = WidgetPane(Settings("Image Button", {{"Image", picture}}));
    WidgetButton& b = WidgetOf<WidgetButton>(real);
    ASSERT_TRUE(b.LoadImage());
    EXPECT_FLOAT_EQ(b.ImageWidth, 3.0f);
    EXPECT_FLOAT_EQ(b.ImageHeight, 2.0f);
    std::error_code error;
    // With an error code argument a failed clean-up does not throw, so it cannot fail the test.
    std::filesystem::remove_all(folder, error);
}

TEST(WidgetCard, SheetReferenceUpkeepWorksOnTheStoredSettings)
{
    struct Case {
        const char* name;
        const char* type;
        bool rename; // otherwise delete "Orders"
        bool changed;
        std::string column;
        std::string sheetName;
        Grid grid;
    };
    // The same sheet name stands in first cells, later cells and a formula. First cells are labels
    // and stay even if they look like references; later cells are updated, and a formula keeps its
    // "=". For a slider the grid holds plain values, so only the bound column changes.
    const Grid presets = {{"Orders!A1", "Orders!B:B", "=Orders!C1"}, {"Orders!D:D"}};
    const Case cases[] = {
        {"rename the bound sheet", "Date Presets", true, true, "Sales!C:C", "Dash",
         {{"Orders!A1", "Sales!B:B", "=Sales!C1"}, {"Orders!D:D"}}},
        {"slider grid untouched", "Slider", true, true, "Sales!C:C", "Dash", presets},
        {"delete", "Combo - Column Switcher", false, true, "#REF!", "Dash", {{"Orders!A1", "#REF!", "=#REF!"}, {"Orders!D:D"}}},
    };
    WidgetEnvironment environment;
    for (const Case& c : cases) {
        DPaneNode pane = WidgetPane(Settings(c.type, presets, "Orders!C:C"));
        WidgetCard& card = CardOf(pane);
        // Both calls get the pane as well as the card, because the result has to be written back
        // to the pane's stream. A deletion replaces the whole reference, not just the sheet name:
        // "=Orders!C1" becomes "=#REF!".
        const bool changed = c.rename ? card.RenameSheetRefs(pane, "Orders", "Sales") : card.DeleteSheetRefs(pane, "Orders");
        EXPECT_EQ(changed, c.changed) << c.name;
        // Read back from the stream rather than from the card, as the stream is what a later
        // rebuild or save starts from.
        WidgetData stored;
        stored.FromByteStream(pane.Stream);
        EXPECT_EQ(stored.Column, c.column) << c.name;
        EXPECT_EQ(stored.SheetName, c.sheetName) << c.name;
        EXPECT_EQ(stored.Grid, c.grid) << c.name;
    }

    DPaneNode dash = WidgetPane(Settings("Slider"));
    WidgetCard& card = CardOf(dash);
    // The dashboard's own name is stored in the settings as SheetName, so renaming the dashboard
    // counts as a change even though this slider has no column or grid reference.
    EXPECT_TRUE(card.RenameSheetRefs(dash, "Dash", "Board"));
    EXPECT_EQ(card.Data.SheetName, "Board") << "the widget is rebuilt from the new settings";
    EXPECT_FALSE(card.DeleteSheetRefs(dash, "Board")) << "a deletion never changes the owner";
    // A sheet that the settings do not mention gives false, which tells the caller that nothing
    // was changed.
    EXPECT_FALSE(card.RenameSheetRefs(dash, "Other", "Else"));
}

} // namespace widgettest
