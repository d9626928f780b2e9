// The gridlines section of the chart pages: typed bounds and units checked
// on leaving the input, "Auto" toggles, unit combos and dates of a date axis, and a
// closed section applying nothing.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "data/records/CoreChartTypes.h"
#include "pages/settings/ChartSettingsGrid.h"
#include "pages/settings/ChartSectionFixture.h"
#include "ui/widgets/UICalendar.h"
#include "ui/forms/UIFormCombo.h"
#include "ui/forms/UIFormDate.h"

namespace pages_test {
namespace {

// Follows a gridline edit from text to the stored options. The first test checks the number parser
// alone; the others build a section for axis type 0 (category), 1 (value) or 2 (date) and run one
// frame with each Check. Controls change only their own text, flag or selection, and CheckEvents
// turns that into options, changed and gridChanged. SyncValues goes the other way and shows what
// the chart computed. Typed text is taken when the input is left, so a typed edit needs one frame
// with the input active and another after it.
TEST(GridValueInput, AcceptsOnlyNumbersStrictlyInsideTheRange)
{
    const double low = std::numeric_limits<double>::lowest(), high = std::numeric_limits<double>::max();
    struct Case {
        std::string text;
        double low, high;
        bool accepted;
        double value;
    };
    const Case cases[] = {
        {"12.5", low, high, true, 12.5},   {"-3", low, high, true, -3.0}, {"abc", low, high, false, 7.0},
        {"", low, high, false, 7.0},       {"0", 0.0, high, false, 7.0},  {"0.25", 0.0, high, true, 0.25},
        {"-1", 0.0, high, false, 7.0},     {"1e400", low, high, false, 7.0}, {"1.5.2", low, high, false, 7.0},
    };
    for (const Case& c : cases) {
        // A marker value: refused text must leave it at 7. The limits themselves are excluded, so
        // "0" fails when low is 0 while "0.25" passes, and "1e400" fails because it overflows a
        // double.
        double value = 7.0;
        EXPECT_EQ(Blocks::AcceptGridValue(c.text, c.low, c.high, value), c.accepted) << c.text;
        EXPECT_EQ(value, c.value) << c.text;
    }
    // The sum is really 0.30000000000000004 in a double; the text is rounded so that such noise
    // does not show.
    EXPECT_EQ(Blocks::GridValueText(0.1 + 0.2), "0.3");
    EXPECT_EQ(Blocks::GridValueText(-3.0), "-3");
}

class GridSectionTest : public ChartSectionTest {
protected:
    GridOptions options;
    Blocks::GridLinesSectionData grid;
    // -1 means that nothing was applied. In these tests a bound, unit, date or Auto edit gives 1,
    // and the base unit combo gives 0.
    int gridChanged = -1;

    void Build(int type)
    {
        // The type has to be set before the section is made, as it decides whether there are rows
        // for bounds and dates.
        options.Type = type;
        Opened(grid.MakeSection(NewForm(), "Y Grid", options, "15"));
    }
    bool Check()
    {
        // Both outputs are reset, so each check speaks for this frame alone.
        changed = false;
        gridChanged = -1;
        return grid.CheckEvents(page, changed, gridChanged, options);
    }
    // Focus the row's input, type text, leave it.
    void Type(Blocks::GridUnitsInput& row, const std::string& text)
    {
        *row.EditFlag = true;
        // This frame lets the section see the input being edited. Without it the lowered flag
        // would not count as leaving, and the text would never be parsed.
        Check();
        row.ValueText = text;
        *row.EditFlag = false;
        Check();
    }
};

TEST_F(GridSectionTest, TypedBoundsAndUnitsAreCheckedOnLeavingTheInput)
{
    options.MaxBound = 40.0;
    options.MajorUnit = 5.0;
    Build(1);
    ASSERT_TRUE(grid.HasBounds);

    // Refused text has three effects to check: the bound stays 40, the input is rewritten from it,
    // and Auto stays on.
    Type(grid.MaxInput, "letters");
    EXPECT_EQ(options.MaxBound, 40.0);
    EXPECT_EQ(grid.MaxInput.ValueText, "40");
    EXPECT_TRUE(options.AutoMax);

    Type(grid.MaxInput, "12.5");
    EXPECT_EQ(options.MaxBound, 12.5);
    EXPECT_FALSE(options.AutoMax);
    EXPECT_FALSE(*grid.MaxInput.AutoState);
    EXPECT_TRUE(changed);
    EXPECT_EQ(gridChanged, 1);

    // Zero is refused because a unit must be greater than zero, while a bound may be negative, as
    // the -3 below shows.
    Type(grid.MajorInput, "0");
    EXPECT_EQ(options.MajorUnit, 5.0);
    EXPECT_EQ(grid.MajorInput.ValueText, "5");
    EXPECT_TRUE(options.AutoMajor);

    Type(grid.MinInput, "-3");
    EXPECT_EQ(options.MinBound, -3.0);
    EXPECT_FALSE(options.AutoMin);
}

TEST_F(GridSectionTest, AutoToggleSetsTheFlagWithoutTouchingTheValue)
{
    options.MinBound = 2.0;
    options.AutoMin = false;
    Build(1);
    *grid.MinInput.AutoState = true; // the button toggles itself when clicked
    grid.MinInput.AutoClicked = true;
    EXPECT_TRUE(Check());
    EXPECT_TRUE(options.AutoMin);
    EXPECT_EQ(gridChanged, 1);
    // Only the flag changes here; the old 2 stays until the chart writes its own result.
    EXPECT_EQ(options.MinBound, 2.0);

    // The chart's automatic result shows in the input after the sync.
    options.MinBound = -10.0;
    grid.SyncValues(options);
    EXPECT_EQ(grid.MinInput.ValueText, "-10");
}

TEST_F(GridSectionTest, DateAxisUnitCombosSetTheUnitCodes)
{
    // Days come first in the combo, so choosing index 1 is a real change from 'D' to 'M'. Choosing
    // a unit by hand also turns Auto off, just as typing a number does.
    options.MajorBase = 'D';
    Build(2);
    ASSERT_TRUE(grid.HasDates);
    ASSERT_NE(grid.MajorInput.UnitCombo, nullptr);
    grid.MajorInput.UnitCombo->box.selected = 1; // "Months"
    EXPECT_TRUE(Check());
    EXPECT_EQ(options.MajorBase, 'M');
    EXPECT_FALSE(options.AutoMajor);
    EXPECT_EQ(gridChanged, 1);

    grid.BaseCombo->box.selected = 2; // "Years"
    EXPECT_TRUE(Check());
    EXPECT_EQ(options.GridBase, 'Y');
    EXPECT_TRUE(changed);
    EXPECT_EQ(gridChanged, 0);

    // An unknown code shows as the first unit.
    options.MinorBase = 'Q';
    grid.SyncValues(options);
    EXPECT_EQ(grid.MinorInput.UnitCombo->box.selected, 0);
}

TEST_F(GridSectionTest, DateAxisRowsTakeTheTypedOrPickedDayAsASerial)
{
    // Serial dates: 45292 is 1 January 2024, 45358 is 7 March 2024.
    options.MinBound = 45292.0;
    // 45292 plus 31 days of January, 29 of February and 6 more is 45358. The leap day counts, and
    // the 29 February picked below is 45351.
    options.MaxBound = 45358.0;
    options.MajorStart = 45292.0;
    Build(2);
    ASSERT_TRUE(grid.HasBounds);
    ASSERT_NE(grid.MinInput.DateInput, nullptr);
    ASSERT_NE(grid.MaxInput.DateInput, nullptr);
    ASSERT_NE(grid.BaseDateInput, nullptr);
    // Held as a reference and read again after SyncValues, so the calendar must be updated in
    // place and not replaced.
    const UILib::UIDataCalendar& shown = grid.MaxInput.DateInput->calendar;
    EXPECT_EQ((std::vector<int>{shown.year, shown.month, shown.day}), (std::vector<int>{2024, 3, 7}));
    EXPECT_EQ(grid.BaseDateInput->calendar.month, 1);

    struct Case {
        const char* row;
        UILib::UIFormDateInput* input;
        std::string* text;   // typed into; null: a day picked in the calendar
        int year, month, day; // the picked day
        const char* typed;
        double* bound;
        // The base date has no flag of its own and shares AutoMajor with the major unit.
        bool* autoFlag;
        double serial;
    };
    const Case cases[] = {
        {"Start Date", grid.MinInput.DateInput, nullptr, 2024, 2, 29, "", &options.MinBound, &options.AutoMin,
         45351.0},
        {"End Date", grid.MaxInput.DateInput, &grid.MaxInput.ValueText, 0, 0, 0, "12/25/2024", &options.MaxBound,
         &options.AutoMax, 45651.0},
        {"Base Date", grid.BaseDateInput, &grid.BaseDateText, 0, 0, 0, "7/4/2025", &options.MajorStart,
         &options.AutoMajor, 45842.0},
    };
    for (const Case& c : cases) {
        *c.autoFlag = true;
        if (c.text) {
            c.input->focus = true;
            // The result only says that the section is busy; changed stays false until a date is
            // really taken.
            EXPECT_TRUE(Check()) << c.row << ": busy while typing";
            EXPECT_FALSE(changed) << c.row;
            *c.text = c.typed;
            c.input->focus = false;
        } else {
            // As the calendar does: the day and the input's text.
            c.input->calendar.SetDate(c.year, c.month, c.day, 0, 0, 0);
            c.input->TimeDataToText();
            c.input->calendar.event = UILib::UICalDayPicked;
        }
        EXPECT_TRUE(Check()) << c.row;
        // The pick lasts one frame. Left standing, it would be taken again in the frames below,
        // which expect no change.
        c.input->calendar.event = UILib::UICalNone;
        EXPECT_EQ(*c.bound, c.serial) << c.row;
        EXPECT_TRUE(changed) << c.row;
        EXPECT_EQ(gridChanged, 1) << c.row;
        EXPECT_FALSE(*c.autoFlag) << c.row << ": a chosen date is no longer automatic";

        // Entering and leaving without a new date changes nothing.
        c.input->focus = true;
        Check();
        c.input->focus = false;
        Check();
        EXPECT_FALSE(changed) << c.row;
        EXPECT_EQ(*c.bound, c.serial) << c.row;
    }
    EXPECT_FALSE(*grid.MajorInput.AutoState) << "the base date turns the major unit's Auto off";

    // Dates the chart computed show after the sync.
    options.MaxBound = 45292.0;
    options.MajorStart = 45358.0;
    grid.SyncValues(options);
    EXPECT_EQ((std::vector<int>{shown.year, shown.month, shown.day}), (std::vector<int>{2024, 1, 1}));
    EXPECT_EQ(grid.BaseDateInput->calendar.month, 3);
    EXPECT_EQ(grid.BaseDateInput->calendar.day, 7);
}

TEST_F(GridSectionTest, CategoryAxisHasNoBoundsAndAClosedSectionAppliesNothing)
{
    options.MajorUnit = 2.0;
    Build(0);
    EXPECT_FALSE(grid.HasBounds);
    EXPECT_TRUE(grid.HasUnits);
    EXPECT_FALSE(grid.HasDates);

    *grid.MajorInput.EditFlag = true;
    Check();
    grid.MajorInput.ValueText = "4";
    *grid.MajorInput.EditFlag = false;
    // Closed before the frame that would notice the input being left, so the typed 4 is pending
    // but must not reach the options.
    header->SetState(false, false);
    EXPECT_FALSE(Check());
    EXPECT_EQ(gridChanged, -1);
    EXPECT_EQ(options.MajorUnit, 2.0);
}

} // namespace
} // namespace pages_test
