// The Edit Column page in the headless harness over a registered data sheet:
// the current values it shows, the size input locked or editable with the
// chosen type, the finished size edit clamped or refused, a kept type that
// is not offered, rebuilding for another column, and closing.
#include "pages/frame/DataSheetFixture.h"

#include "pages/sheet/EditColumnPage.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormCombo.h"
#include "ui/forms/UIFormInputs.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/forms/UIFormStatic.h"

namespace pages_test {
namespace {

using Blocks::EditColumnPPGData;

TEST(EditColumnSize, AFinishedSizeEditIsCutClampedOrRefused)
{
    const std::pair<const char*, const char*> cases[] = {
        {"123456", "12345"}, {"70000", "65535"}, {"200", "200"}, {"  42x", "42"}, {"+7", "7"},
        {"abc", "9"},        {"", "9"},          {"-3", "9"},    {"0", "9"},     {"12.5", "12"},
    };
    for (const auto& [typed, kept] : cases)
        EXPECT_EQ(Blocks::ClampColumnSizeText(typed, "9"), kept) << typed;
}

class EditColumn : public DataSheetPagesTest {
protected:
    void SetUp() override
    {
        DataSheetPagesTest::SetUp();
        SetColumns({"Region", "Units", "Photo"}, {6, 2, 7}, {200, 4, 255});
    }
    EditColumnPPGData& D()
    {
        return *static_cast<EditColumnPPGData*>(Page("Edit Column").dataStack.back());
    }
    void Open(int column)
    {
        Blocks::OpenEditColumnPPG("Sales", column);
        Draw();
    }
    // The text of the current-values column's row (0 name, 1 type, 2 size).
    std::string Current(int row)
    {
        UILib::UIForm* columns = static_cast<UILib::UIForm*>(Page("Edit Column").form->items[2]);
        UILib::UIForm* current = static_cast<UILib::UIForm*>(columns->items[0]);
        return static_cast<UILib::UIFormLabeledText*>(current->items[size_t(1 + 2 * row)])->inner.text;
    }
};

TEST_F(EditColumn, ATextColumnsSizeIsEditableAndComesBackAfterAFixedType)
{
    Open(0);
    EXPECT_EQ(Page("Edit Column").size, glm::vec2(560, 215));
    EXPECT_EQ(Page("Edit Column").pos, glm::vec2((W - 560) / 2, (H - 215) / 2));
    EXPECT_EQ(static_cast<UILib::UIFormHeader*>(Page("Edit Column").form->items[0])->text, "Sales, Column A");
    // Before OK the page says that what it does cannot be undone.
    UILib::UIForm* buttons = static_cast<UILib::UIForm*>(Page("Edit Column").form->items.back());
    ASSERT_FALSE(buttons->items.empty());
    EXPECT_EQ(static_cast<UILib::UIFormText*>(buttons->items[0])->text, "This change cannot be undone.");
    EXPECT_EQ(Current(0), "Region");
    EXPECT_EQ(Current(1), "TEXT");
    EXPECT_EQ(Current(2), "200");
    EXPECT_EQ(D().NewName, "Region");
    EXPECT_EQ(D().NewSize, "200");
    EXPECT_FALSE(D().SizeInput->locked);
    EXPECT_EQ(D().TypeNames[size_t(D().TypeCombo->box.selected)], "TEXT");

    D().TypeCombo->box.selected = 0; // INT
    Draw();
    EXPECT_EQ(D().NewSize, "4");
    EXPECT_TRUE(D().SizeInput->locked);
    D().TypeCombo->box.selected = 4; // TEXT again
    Draw();
    EXPECT_EQ(D().NewSize, "200");
    EXPECT_FALSE(D().SizeInput->locked);

    // Leaving the size input clamps what was typed; letters keep the size.
    for (const auto& [typed, kept] : {std::pair{"123456", "12345"}, {"70000", "65535"}, {"abc", "65535"}}) {
        D().NewSize = typed;
        D().ExitSizeInputFocus(true);
        Draw();
        EXPECT_EQ(D().NewSize, kept) << typed;
    }
}

TEST_F(EditColumn, AnIntColumnStartsLockedAndATypeNotOfferedIsKept)
{
    Open(1);
    EXPECT_EQ(D().NewSize, "4");
    EXPECT_TRUE(D().SizeInput->locked);
    D().TypeCombo->box.selected = 4; // TEXT
    Draw();
    EXPECT_EQ(D().NewSize, "4");
    EXPECT_FALSE(D().SizeInput->locked);

    // Another column while open: one page, rebuilt for it.
    Open(2);
    EXPECT_EQ(Blocks::GetPpgIndexes("Edit Column").size(), 1u);
    EXPECT_EQ(Current(1), "IMAGE");
    EXPECT_EQ(D().TypeNames[size_t(D().TypeCombo->box.selected)], "IMAGE");
    EXPECT_EQ(D().SelectedType(), 7);
    EXPECT_EQ(D().NewSize, "255");
    EXPECT_TRUE(D().SizeInput->locked);
}

TEST_F(EditColumn, MissingColumnsCloseAndOtherSheetsSelectionClosesThePage)
{
    Open(3);
    Draw();
    EXPECT_LT(Blocks::GetPpgIndex("Edit Column"), 0);

    Open(0);
    ppgm().SendPPGMessage("DispatchSheetSelection", {"Sales", "Data"});
    Draw();
    EXPECT_GE(Blocks::GetPpgIndex("Edit Column"), 0);
    ppgm().SendPPGMessage("DispatchSheetSelection", {"Other", "Data"});
    Draw();
    EXPECT_LT(Blocks::GetPpgIndex("Edit Column"), 0);

    // OK without a pane for the sheet changes nothing and closes.
    Open(0);
    D().NewName = "Area";
    Blocks::PropertyPage& page = Page("Edit Column");
    UILib::UIForm* buttons = static_cast<UILib::UIForm*>(page.form->items[4]);
    Click(Centre(page, {page.form, buttons, buttons->items[1]})); // after the note
    Draw();
    EXPECT_LT(Blocks::GetPpgIndex("Edit Column"), 0);
    EXPECT_EQ(sheets->GetDSheetP("Sales")->ColNames[0], "Region");
}

} // namespace
} // namespace pages_test
