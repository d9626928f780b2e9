// The widget kinds and their starting values, and the "Select Dashboard
// Widget" page: its list, where it opens, and a pick.
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <gtest/gtest.h>

#include "dashboards/panes/WidgetData.h"
#include "pages/frame/PagesFixture.h"
#include "pages/dashboard/PaneEditorPage.h"
#include "pages/dashboard/WidgetPickerPage.h"
#include "pages/dashboard/WidgetSettings.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormStatic.h"

namespace pages_test {
namespace {

using Rows = std::vector<std::vector<std::string>>;

TEST(WidgetKinds, ThePickersListHasSixHeadingsAndTwelveKindsInOrder)
{
    std::vector<std::string> headings, kinds;
    for (const Blocks::DashWidgetEntry& e : Blocks::DashWidgetEntries())
        (e.IsRow ? kinds : headings).push_back(e.Text);
    EXPECT_EQ(headings, (std::vector<std::string>{"Date Selection", "Slider", "Combo", "Checkbox Combo", "Buttons",
                                                  "Text"}));
    EXPECT_EQ(kinds, (std::vector<std::string>{"Date Range", "Date & Time Range", "Date Presets", "Slider",
                                               "Slider - Integer", "Combo - Auto Filter", "Combo - Set Filters",
                                               "Combo - Value Ranges", "Combo - Column Switcher",
                                               "Checkbox Combo - Auto Filter", "Image Button", "Text - Search Box"}));
    // Splitting the entries by IsRow checks the order within each list but loses how headings and
    // kinds alternate. These checks restore that: heading 0 is followed by its three date kinds at
    // 1 to 3, so entry 4 is the next heading and entry 5 its first kind.
    EXPECT_FALSE(Blocks::DashWidgetEntries()[0].IsRow);
    EXPECT_FALSE(Blocks::DashWidgetEntries()[4].IsRow) << "the heading Slider comes before the kind Slider";
    EXPECT_TRUE(Blocks::DashWidgetEntries()[5].IsRow);
}

TEST(WidgetKinds, EachKindStartsWithItsLabelAndGridAndKeepsSheetAndPadding)
{
    struct Case {
        std::string kind;
        std::string label;
        Rows grid;
    };
    const std::vector<Case> cases{
        {"Date Range", "Date Range:", {{"2/6/2023"}, {"=TODAY()"}}},
        {"Date & Time Range", "Date Range:", {{"2/6/2023 12:00 AM"}, {"=TODAY()"}}},
        {"Date Presets", "Date Presets:",
         {{"Last Month", "=EDATE(TODAY(),-1)", "=TODAY()"},
          {"Last 2 Months", "=EDATE(TODAY(),-2)", "=TODAY()"},
          {"Last Year", "=EDATE(TODAY(),-12)", "=TODAY()"},
          {"Last 2 Years", "=EDATE(TODAY(),-24)", "=TODAY()"}}},
        {"Slider", "Select Item:", {{"0"}, {"50"}, {"0"}, {"100"}}},
        {"Slider - Integer", "Select Item:", {{"0"}, {"50"}, {"0"}, {"100"}}},
        {"Combo - Auto Filter", "Select Item:", {}},
        {"Combo - Set Filters", "Select Item:", {{"Item A"}, {"Item B"}, {"Item C"}}},
        {"Combo - Value Ranges", "Select Item:", {{"Item A", "0", "99.9999999"}, {"Item B", "100", "200"}}},
        {"Combo - Column Switcher", "Select Item:", {{"Item A", ""}, {"Item B", ""}}},
        {"Checkbox Combo - Auto Filter", "Select Item:", {}},
        {"Image Button", "", {{"Image", "", ""}, {"None", ""}}},
        {"Text - Search Box", "Search:", {}},
    };
    // The sizes must match so that a kind added to the start table without a case here fails,
    // since the loop below visits only the listed cases.
    ASSERT_EQ(Blocks::WidgetStartTable().size(), cases.size());
    for (const Case& c : cases) {
        WidgetData w;
        // Label, Column and Grid start with values that no case expects, so a field that
        // StartWidgetKind forgets to write is noticed. With a fresh widget, the empty Column and
        // the empty label of "Image Button" would pass even if nothing had been written.
        w.SheetName = "Dash";
        w.Padding = 0.5f;
        w.Column = "Orders!C:C";
        w.Label = "old";
        w.Grid = {{"x", "y"}};
        EXPECT_TRUE(Blocks::StartWidgetKind(w, c.kind)) << c.kind;
        EXPECT_EQ(w.Type, c.kind);
        EXPECT_EQ(w.Label, c.label) << c.kind;
        EXPECT_EQ(w.Column, "") << c.kind;
        EXPECT_EQ(w.Grid, c.grid) << c.kind;
        EXPECT_EQ(w.SheetName, "Dash") << c.kind;
        EXPECT_FLOAT_EQ(w.Padding, 0.5f) << c.kind;
    }
    WidgetData w;
    w.Label = "kept";
    w.Grid = {{"a"}};
    // An unknown kind returns false and leaves Label and Grid alone, yet Type still takes the
    // given text. A caller therefore can't use Type to tell whether the start succeeded.
    EXPECT_FALSE(Blocks::StartWidgetKind(w, "Gauge"));
    EXPECT_EQ(w.Type, "Gauge");
    EXPECT_EQ(w.Label, "kept");
    EXPECT_EQ(w.Grid, (Rows{{"a"}}));
}

TEST(WidgetKinds, GridFirstsSkipEmptyRowsAndActionNumbersAreRead)
{
    WidgetData w;
    w.Grid = {{"2", "x"}, {}, {"50"}, {"0"}};
    // Four rows give three firsts because the empty row adds nothing, not even an empty string. A
    // position in the result is therefore not a row number: "50" is at 1 here but comes from grid
    // row 2.
    EXPECT_EQ(Blocks::WidgetGridFirsts(w), (std::vector<std::string>{"2", "50", "0"}));
    // Reading skips leading blanks and stops at the first character that is not a digit, so " 1x"
    // gives 1. Text without a leading number gives 0, and a number too large for an int is held at
    // 2147483647.
    const std::pair<std::string, int> numbers[] = {{"2", 2}, {" 1x", 1}, {"abc", 0}, {"", 0}, {"-3", -3},
                                                   {"99999999999", 2147483647}};
    for (const auto& [text, value] : numbers)
        EXPECT_EQ(Blocks::LeadingInteger(text), value) << text;
    EXPECT_EQ(Blocks::PathFileName("C:/pics/logo.png"), "logo.png");
    EXPECT_EQ(Blocks::PathFileName("C:\\pics\\logo.png"), "logo.png");
}

class WidgetPicker : public PagesTest {
protected:
    // The cast is unchecked and takes the newest entry of the page's data stack, so the picker
    // must be open when this is called.
    Blocks::DashWidgetsPPGData& Data() { return *static_cast<Blocks::DashWidgetsPPGData*>(Page(Blocks::kDashWidgetsPageName).dataStack.back()); }
    int Open() const { return Blocks::GetPpgIndex(Blocks::kDashWidgetsPageName); }
    glm::vec2 RowCentre(const Blocks::DashWidgetsRowUI* row)
    {
        Blocks::PropertyPage& page = Page(Blocks::kDashWidgetsPageName);
        // The row's position is relative to the form, and the form's to a point 20 below the
        // page's corner. The sum is right only after a draw has laid out the rows.
        return page.pos + glm::vec2{0.0f, 20.0f} + page.form->pos + row->pos + row->dim * 0.5f;
    }
};

TEST_F(WidgetPicker, OpensBesideThePaneEditorOnceAndListsTheKinds)
{
    Record editor;
    // Adding hitMargin to the position puts the corner of the page's hit rectangle at exactly 400,
    // 100, which the assertion below confirms before the picker's place is judged.
    AddRecordedPage(Blocks::kDashPanePageName, {400.0f + ppgm().hitMargin, 100.0f + ppgm().hitMargin}, {340, 305},
                    editor);
    Draw(); // the page manager builds the hit rectangles
    ASSERT_EQ(glm::vec2(ppgm().HitRects()[0].Min.x, ppgm().HitRects()[0].Min.y), glm::vec2(400.0f, 100.0f));
    // The second call must find the picker already open, which the count of one page checks.
    Blocks::OpenDashWidgetsPPG();
    Blocks::OpenDashWidgetsPPG();
    Draw();
    Draw();
    ASSERT_EQ(Blocks::GetPpgIndexes(Blocks::kDashWidgetsPageName).size(), 1u);
    Blocks::PropertyPage& page = Page(Blocks::kDashWidgetsPageName);
    // This is 105 left of and 130 below the corner of the editor's hit rectangle: 400 - 105 = 295
    // and 100 + 130 = 230.
    EXPECT_EQ(page.pos, glm::vec2(295.0f, 230.0f));
    EXPECT_TRUE(page.pinned);
    EXPECT_EQ(page.minSize, glm::vec2(150.0f, 150.0f));
    EXPECT_EQ(Open(), static_cast<int>(pages().size()) - 1) << "the picker is on top";
    // The list grows the page to its natural height, capped at 500 + 20.
    EXPECT_GT(page.size.y, 345.0f);
    EXPECT_LE(page.size.y, 520.0f);
    std::vector<std::string> headers;
    for (UILib::UIFormItem* item : page.form->items)
        if (auto* header = dynamic_cast<UILib::UIFormHeader*>(item)) {
            headers.push_back(header->text);
            EXPECT_EQ(header->format.fillColour, 0xAFD2E7);
        }
    ASSERT_EQ(headers.size(), 6u);
    EXPECT_EQ(headers[0], "  Date Selection");
    // Data().Rows holds the kinds without the headings, so its indexes differ from those of
    // DashWidgetEntries: "Slider" is row 3 here but entry 5 there.
    ASSERT_EQ(Data().Rows.size(), 12u);
    EXPECT_EQ(Data().Rows[3]->RowLabel.text, "Slider");
}

TEST_F(WidgetPicker, WithoutTheEditorItOpensInTheMiddleOfTheWindow)
{
    Blocks::OpenDashWidgetsPPG();
    Draw();
    Blocks::PropertyPage& page = Page(Blocks::kDashWidgetsPageName);
    // The centre is worked out from a size of 320 by 345, not from the greater height the page has
    // once the list has grown it.
    EXPECT_EQ(page.pos, glm::vec2((W - 320.0f) / 2.0f, (H - 345.0f) / 2.0f)) << "centred, on screen";
}

TEST_F(WidgetPicker, HoveringARowShowsItsButtonAndAClickPicksTheKindAndCloses)
{
    Record listener;
    AddRecordedPage("Listener", {700, 500}, {50, 50}, listener);
    Blocks::OpenDashWidgetsPPG();
    Draw();
    Draw();
    // The row belongs to the open page, so this pointer must not be used after the click that
    // closes it. The click point is therefore taken beforehand.
    Blocks::DashWidgetsRowUI* ranges = Data().Rows[7];
    ASSERT_EQ(ranges->RowLabel.text, "Combo - Value Ranges");
    const glm::vec2 at = RowCentre(ranges);
    MoveTo(at);
    Draw();
    EXPECT_TRUE(ranges->StripShown);
    EXPECT_FALSE(Data().Rows[6]->StripShown);
    // The button ends 10 pixels inside the row's right end.
    const float rowRight = ranges->pos.x + ranges->dim.x;
    EXPECT_NEAR(ranges->ButtonStrip.pos.x + ranges->ButtonStrip.dim.x, rowRight - 10.0f, 1.0f);
    MoveTo(RowCentre(Data().Rows[6]));
    EXPECT_FALSE(ranges->StripShown) << "leaving the row hides its button";
    // Messages from opening and hovering are dropped, so the comparison below covers the click
    // alone and also shows that it sends a single message.
    listener.messages.clear();
    Click(at);
    Draw();
    EXPECT_EQ(listener.messages, (std::vector<std::string>{"SelectDashWidget Combo - Value Ranges"}));
    EXPECT_LT(Open(), 0) << "a pick closes the picker";
}

} // namespace
} // namespace pages_test
