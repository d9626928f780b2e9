// The Column Settings page: the sample cell previewed in a format code (a
// table of column types, cells and codes), and the page over a registered
// data sheet starting from the column's format, clearing it, writing it back
// on OK, and following a renamed sheet.
#include "pages/frame/DataSheetFixture.h"

#include <cstring>

#include "app/c_PipelineManager.h"
#include "pages/sheet/ColumnSettingsPage.h"
#include "ui/context/ColorThemes.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormButtons.h"

namespace pages_test {
namespace {

// Copies the value's bytes as they lie in memory, so the vector's length is sizeof(T) and the
// caller's type sets the cell width: int32_t gives four bytes. memcpy needs a trivially copyable
// T.
template <class T>
std::vector<unsigned char> Bytes(T value)
{
    std::vector<unsigned char> out(sizeof(T));
    std::memcpy(out.data(), &value, sizeof(T));
    return out;
}

TEST(ColumnSettingsPreview, TheSampleCellIsShownInTheCode)
{
    struct Case {
        const char* name;
        int type;
        std::vector<unsigned char> cell;
        const char* code;
        const char* preview;
        int colour;
    };
    // Three bytes with no closing zero, so the text's length has to come from the vector.
    const std::vector<unsigned char> text{'a', 'b', 'c'};
    // INT32_MIN stands for a null INT, so it previews as 123 just like a column with no cell.
    // Under a date pattern the column type decides the scale: INT 5 is five nanoseconds after the
    // start of 1970, while FLOAT 2.0 is day 2 of a count whose day 1 is 1900-01-01. In "0;[Red]0"
    // the second section takes negatives and writes no minus sign, so -7 becomes a red 7.
    const Case cases[] = {
        {"empty INT column", 2, {}, "", "123", 0},
        {"empty BIG INT column", 3, {}, "", "1234567", 0},
        {"empty FLOAT column", 4, {}, "", "123.456", 0},
        {"empty BIG FLOAT column", 5, {}, "", "123.456789", 0},
        {"null INT cell", 2, Bytes(int32_t(INT32_MIN)), "", "123", 0},
        {"INT under a number code", 2, Bytes(int32_t(1234)), "#,##0.00", "1,234.00", 0},
        {"INT under a date pattern counts nanoseconds", 2, Bytes(int32_t(5)), "yyyy-mm-dd", "1970-01-01", 0},
        {"FLOAT trimmed", 4, Bytes(2.5f), "", "2.5", 0},
        {"FLOAT under a date pattern is a serial date", 4, Bytes(2.0f), "yyyy-mm-dd", "1900-01-02", 0},
        {"negative in a red section", 2, Bytes(int32_t(-7)), "0;[Red]0", "7", 0xFF0000},
        {"empty text", 6, {}, "", "Example Text", 0},
        {"text of one zero byte", 6, {0}, "", "Example Text", 0},
        {"text cell", 6, text, "", "abc", 0},
    };
    for (const Case& c : cases) {
        // A new object for each case, because sample text once made would carry over into the next
        // one.
        Blocks::ConditionFormatPPGData d;
        d.SampleType = c.type;
        d.SampleCell = c.cell;
        d.Code = c.code;
        // Set beforehand so that the check for false below shows the update cleared it.
        d.PreviewDirty = true;
        d.UpdateCellPreview();
        EXPECT_EQ(d.PreviewText, c.preview) << c.name;
        EXPECT_EQ(d.PreviewColour, c.colour) << c.name;
        EXPECT_FALSE(d.PreviewDirty) << c.name;
    }
    // The sample is made once; a later code only changes the preview, and a
    // date pattern keeps the colour a red section gave.
    Blocks::ConditionFormatPPGData d;
    d.SampleType = 2;
    d.SampleCell = Bytes(int32_t(-7));
    d.Code = "0;[Red]0";
    d.UpdateCellPreview();
    // This cell must be ignored: the text "-7" is already made, so the code 0.0 gives -7.0 and not
    // 99.0.
    d.SampleCell = Bytes(int32_t(99));
    d.Code = "0.0";
    d.UpdateCellPreview();
    EXPECT_EQ(d.SampleText, "-7");
    EXPECT_EQ(d.PreviewText, "-7.0");
    d.Code = "yyyy-mm-dd";
    d.UpdateCellPreview();
    // Seven nanoseconds before 1970 falls on the last day of 1969, so the day is rounded down, not
    // towards zero.
    EXPECT_EQ(d.PreviewText, "1969-12-31");
}

class ColumnSettings : public DataSheetPagesTest {
protected:
    void SetUp() override
    {
        DataSheetPagesTest::SetUp();
        SetColumns({"Region", "Units"}, {6, 2}, {255, 4});
        // One format per column, which makes index 1, the Units column, valid below.
        config->ColFormat.resize(2);
        // Three colours where the page works with four, so these values can't be shown as they
        // are.
        config->ColFormat[1].Theme = {1, 2, 3};
        config->ColFormat[1].Code = "0.0";
        config->ColFormat[1].Reference = "Ref";
        config->ColFormat[1].DisplayName = "Units shown";
    }
    // Looks the page up on each call and casts its top data without a check, so use it only while
    // a Column Settings page is open.
    Blocks::ConditionFormatPPGData& D()
    {
        return *static_cast<Blocks::ConditionFormatPPGData*>(Page("Column Settings").dataStack.back());
    }
    // Clicks a button of the bottom row: 0 OK, 2 Cancel, 4 Clear Formatting.
    void Press(size_t button)
    {
        Blocks::PropertyPage& page = Page("Column Settings");
        // The button row is the last item of the form, and the cast relies on that.
        auto* row = static_cast<UILib::UIForm*>(page.form->items.back());
        // The list is the path of nested items from the form down to the button.
        Click(Centre(page, {page.form, row, row->items[button]}));
        Draw();
    }
};

TEST_F(ColumnSettings, AThemeOfThreeColoursStartsFromTheDefaultsAndOkWritesTheColumn)
{
    Blocks::OpenConditionFormatPPG("Sales", 1);
    Draw();
    Draw();
    // Columns count from 0, so column 1 is letter B.
    EXPECT_EQ(D().ColumnRef, "Sales!B:B");
    EXPECT_EQ(D().ShownTheme, (std::vector<int>{0xFFFFFF, 0xFBB9BC, 0xF8696B, 0xF73741}));
    EXPECT_EQ(D().ThemeUI.colors, D().ShownTheme);
    EXPECT_EQ(D().Code, "0.0");
    // The INT sample 123 under the column's own code 0.0.
    EXPECT_EQ(D().PreviewText, "123.0");
    EXPECT_EQ(D().ImageOpen, nullptr);
    // The same column raises the page; another column adds one.
    Blocks::OpenConditionFormatPPG("Sales", 1);
    Blocks::OpenConditionFormatPPG("Sales", 0);
    Draw();
    EXPECT_EQ(Blocks::GetPpgIndexes("Column Settings").size(), 2u);
    // The page for column 0 was opened last, so it is the second index. It is removed because
    // Press finds its page by title alone, and OK must reach the page for column 1.
    Blocks::PropertyPage& second = pages()[size_t(Blocks::GetPpgIndexes("Column Settings")[1])];
    ppgm().RemovePPG(second.index);
    Draw();

    Press(0);
    // A negative index means no page of that title is open.
    EXPECT_LT(Blocks::GetPpgIndex("Column Settings"), 0);
    const ColumnFormat& f = config->ColFormat[1];
    EXPECT_EQ(f.Theme, (std::vector<int32_t>{0xFFFFFF, 0xFBB9BC, 0xF8696B, 0xF73741}));
    EXPECT_EQ(f.Code, "0.0");
    // The reference and display name from SetUp must survive OK, which replaces the theme.
    EXPECT_EQ(f.Reference, "Ref");
    EXPECT_EQ(f.DisplayName, "Units shown");
}

TEST_F(ColumnSettings, ClearingThenCancelChangesNothingAndClearingThenOkStoresTheDefaults)
{
    Blocks::OpenConditionFormatPPG("Sales", 1);
    Draw();
    Draw();
    Press(4);
    // Clearing changes the page's own data; the column's stored format waits for OK, which is why
    // Cancel can drop it.
    EXPECT_EQ(D().ThemeUI.colors, Blocks::DefaultChartColorTheme);
    EXPECT_TRUE(D().Code.empty());
    Press(2);
    EXPECT_LT(Blocks::GetPpgIndex("Column Settings"), 0);
    EXPECT_EQ(config->ColFormat[1].Code, "0.0");
    EXPECT_EQ(config->ColFormat[1].Theme, (std::vector<int32_t>{1, 2, 3}));

    Blocks::OpenConditionFormatPPG("Sales", 1);
    Draw();
    Draw();
    Press(4);
    Press(0);
    // The same four colours as DefaultChartColorTheme, written out here.
    EXPECT_EQ(config->ColFormat[1].Theme, (std::vector<int32_t>{0x061B42, 0x225EA8, 0x7FCDBB, 0xFFFFD9}));
    EXPECT_TRUE(config->ColFormat[1].Code.empty());
    EXPECT_TRUE(config->ColFormat[1].Formula.empty());
    EXPECT_EQ(config->ColFormat[1].Reference, "Ref");
}

TEST_F(ColumnSettings, OkIsOneUndoStepThatPutsTheColumnsFormatBack)
{
    // Created before the page opens, so its history is there to receive the step that OK records.
    AppCore::PipelineManager pipelines("Tarvo", *hub);
    Blocks::OpenConditionFormatPPG("Sales", 1);
    Draw();
    Draw();
    Press(4);
    Press(0);
    EXPECT_TRUE(config->ColFormat[1].Code.empty());
    // Clearing and OK together leave a single step. The assert stops the test here otherwise,
    // since the undo below needs that step.
    ASSERT_EQ(pipelines.undoManager.Size(), 1u);
    pipelines.undoManager.Undo();
    EXPECT_EQ(config->ColFormat[1].Code, "0.0");
    // Undo brings back the stored three colours, not the four the page displayed in their place.
    EXPECT_EQ(config->ColFormat[1].Theme, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(config->ColFormat[1].DisplayName, "Units shown");
    pipelines.undoManager.Redo();
    EXPECT_TRUE(config->ColFormat[1].Code.empty());
    EXPECT_EQ(config->ColFormat[1].Theme, Blocks::DefaultChartColorTheme);
}

TEST_F(ColumnSettings, ARenamedSheetKeepsThePageAndADeletedOneClosesIt)
{
    Blocks::OpenConditionFormatPPG("Sales", 1);
    Draw();
    // The old name comes first, then the new one.
    ppgm().SendPPGMessage("RenameSheet", {"Sales", "Revenue"});
    // Deleting a sheet of another name must leave this page open.
    ppgm().SendPPGMessage("DeleteSheet", {"Other"});
    Draw();
    EXPECT_EQ(Page("Column Settings").subject, "Revenue");
    EXPECT_EQ(D().SheetName, "Revenue");
    EXPECT_EQ(D().ColumnRef, "Sales!B:B");
    // The page now answers to the new name, so this deletion closes it.
    ppgm().SendPPGMessage("DeleteSheet", {"Revenue"});
    Draw();
    EXPECT_LT(Blocks::GetPpgIndex("Column Settings"), 0);
}

} // namespace
} // namespace pages_test
