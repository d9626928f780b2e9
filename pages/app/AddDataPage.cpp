// The "Add To Dashboard" page.
#include "pages/app/AddDataPage.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <glm/common.hpp>

#include "app/user_AppDataIO.h"
#include "core/system/ch_FileSystem.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/app/DashboardSamples.h"
#include "pages/frame/PageData.h"
#include "pages/frame/PageFrame.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormGrid.h"
#include "ui/forms/UIFormLabeled.h"

namespace Blocks {

// Serves both to create the page and to find one already open, so the two uses must share this
// constant.
const char* const kAddDataPageName = "AddData";

namespace {

constexpr glm::vec2 kAddDataPageSize{890.0f, 550.0f};
constexpr glm::vec2 kKindButtonMax{450.0f, 450.0f};
constexpr float kKindGridGap = 20.0f;

std::string SpriteSheetPath()
{
    // Without the application data object the folder is empty and the path becomes relative.
    const std::filesystem::path folder = AppCore::ADIO ? AppCore::ADIO->AppFolder : std::filesystem::path();
    return FSFormattedPath(folder / "Data" / "Sprites_AddData.png");
}

// Keeps the grid's shape in step with the page width.
void ShapeKindGrid(const PropertyPage& page, AddDataPPGData& d)
{
    if (!d.KindGrid)
        return;
    // Runs before each draw, but the work below happens only when the width has changed enough to
    // alter the number of rows or columns.
    const AddDataGridShape shape = AddDataGridShapeFor(page.size.x, d.ButtonSize.x, static_cast<int>(d.Kinds.size()));
    if (d.KindGrid->rows != shape.Rows || d.KindGrid->columns != shape.Columns) {
        d.KindGrid->rows = shape.Rows;
        d.KindGrid->columns = shape.Columns;
        // The grid lays its cells out again only when its size changes.
        d.KindGrid->dim = {0.0f, 0.0f};
        if (page.form) {
            page.form->updateRequested = true;
            // The grid sits inside a nested form, so the direct sub-forms are flagged as well as
            // the page's own form.
            for (UILib::UIFormItem* item : page.form->items)
                if (auto* sub = dynamic_cast<UILib::UIForm*>(item))
                    sub->updateRequested = true;
        }
    }
}

// Builds one picture button with its caption. A click is reported through pressed, which
// DrawAddDataPPG polls, so the flag must live at least as long as the button.
UILib::UIFormLabeledImageButton* MakeKindButton(const AddDataKind& kind, bool& pressed, const glm::vec2 minSize)
{
    auto* button = new UILib::UIFormLabeledImageButton(kind.KindLabel, pressed, SpriteSheetPath(),
                                                       glm::vec2{2000.0f, 1200.0f},
                                                       AddDataSpriteRect(kind.SpriteRow, kind.SpriteCol));
    button->fillWeight = 1.0f;
    button->minDim = minSize;
    button->maxDim = kKindButtonMax;
    button->placement = UILib::UIFormLabeledItem::LabelBelow;
    UILib::UIFormImageButton& inner = button->inner;
    inner.widthText = "100%";
    inner.heightText = "100%";
    inner.format.fillColour = 0xFFFFFF;
    inner.format.fillAlpha = 1.0f;
    inner.format.outlineColour = 0xA5D3FA;
    inner.format.outlineWidth = 0.0f;
    inner.hoverFormat.outlineWidth = 1.5f;
    inner.pressedFormat.outlineWidth = 2.0f;
    inner.format.shadowSize = 13.0f;
    inner.format.shadowAlpha = 0.07f;
    inner.format.shadowOffsetX = 2.0f;
    inner.format.shadowOffsetY = 2.0f;
    // The fill is opaque white: the picture goes over it, under the outline.
    inner.imageOnTop = 1;
    inner.image.scale = 0.5f;
    inner.image.fitMode = UILib::UIFormImage::FitScale;
    inner.image.align = {0.5f, 0.23f};
    inner.image.clip = true;
    UILib::UIFormText& label = button->label;
    label.widthText = "100%";
    label.heightText = "30";
    label.posYText = "75%";
    int font = 0;
    float scale = 1.0f;
    GetFontIndAndScale(0, 24.0f, true, false, font, scale);
    label.format.fontIndex = font;
    label.align = {0.5f, 0.0f};
    return button;
}

} // namespace

// The two numbers are the row and column of the picture on the sprite sheet, not the place in the
// grid: "Tab" comes first here but its picture is at row 2, column 5. The label is more than a
// caption, since the chosen one is passed to RunAddDataKind; changing it here means changing it
// there. The list is built once, so the returned reference stays valid.
const std::vector<AddDataKind>& AddDataKinds()
{
    static const std::vector<AddDataKind> kinds{
        {"Tab", 2, 5},     {"Data", 2, 3},    {"Spreadsheet", 2, 4}, {"Text", 0, 0},        {"Formula", 0, 1},
        {"Image", 0, 2},   {"Scatter", 0, 3}, {"Bubble", 0, 4},      {"Line", 1, 0},        {"Bar", 1, 1},
        {"Pie", 1, 2},     {"Geo", 1, 3},     {"Venn", 1, 4},        {"Word", 2, 0},        {"Slider", 2, 1},
        {"Combo", 2, 2},   {"Text Search", 0, 5}, {"Date Range", 1, 5}};
    return kinds;
}

// Pictures sit in 200-pixel cells with 15 pixels trimmed from each side, which leaves 170. Row 2,
// column 5 starts at x = 1015 and y = 415.
glm::vec4 AddDataSpriteRect(int row, int column)
{
    return {float(column) * 200.0f + 15.0f, float(row) * 200.0f + 15.0f, 170.0f, 170.0f};
}

// Fits as many columns as the width allows and rounds the rows up. For a page 890 wide, buttons
// 115 wide and 18 kinds, the pitch is 135 and (890 - 40) / 135 is about 6.3, so there are 6
// columns and (18 + 5) / 6 = 3 rows. A count of zero or less is treated as one, so neither
// dimension is ever zero.
AddDataGridShape AddDataGridShapeFor(float pageWidth, float buttonWidth, int kinds)
{
    const int n = std::max(kinds, 1);
    const float pitch = buttonWidth + kKindGridGap;
    const float fit = pitch > 0.0f ? (pageWidth - 40.0f) / pitch : 0.0f;
    // The value is limited to n before the cast, because converting a float too large for int is
    // undefined. A width that is not finite, or too small for one button, gives 0 and so a single
    // column.
    const int c = std::isfinite(fit) && fit >= 1.0f ? static_cast<int>(std::min(fit, float(n))) : 0;
    if (c == 0)
        return {n, 1};
    const int columns = std::min(n, c);
    return {(n + columns - 1) / columns, columns};
}

// The page's name is only its key: the title bar shows what its header says,
// then the dashboard it fills.
static std::string AddDataTitle(const std::string& sheet) { return "Add To Dashboard: " + sheet; }

// At most one such page is opened. If it is already there it is only raised and keeps the
// dashboard it was opened for, even when another sheet is passed.
void OpenAddDataPPG(std::string sheet)
{
    PPGManager* manager = PPGM();
    if (!manager)
        return;
    if (const int open = GetPpgIndex(kAddDataPageName); open >= 0) {
        manager->MovePPGToTop(open);
        return;
    }
    const glm::vec2 window = PageWindowSize();
    // Centres the page but keeps it at least 50 pixels from the left and top: in a window 800
    // wide, centring would give -45, so 50 is used.
    const glm::vec2 at = glm::max((window - kAddDataPageSize) * 0.5f, glm::vec2{50.0f, 50.0f});
    PropertyPage& page = manager->AddPPG(kAddDataPageName, true, at, kAddDataPageSize);
    page.subject = sheet;
    page.title = AddDataTitle(sheet);
    page.InitFunction = &InitAddDataPPG;
    page.ExitFunction = &ExitAddDataPPG;
    page.DrawFunction = &DrawAddDataPPG;
    page.UpdateFunction = &UpdateAddDataPPG;
}

void InitAddDataPPG(PropertyPage& page)
{
    auto* d = new AddDataPPGData;
    page.dataStack.push_back(d);
    d->DashboardSheet = page.subject;
    d->ButtonSize = {115.0f, 125.0f};

    UILib::UIForm* form = page.MakeNewForm(0);
    form->paddingBottomText = "15";
    UILib::AddSpacer(*form, "15");
    UILib::UIForm* head = form->AddForm(0);
    head->marginLeftText = head->marginRightText = "15";
    UILib::UIFormHeader* header = UILib::AddHeader(*head, "Add To Dashboard");
    int font = 0;
    float scale = 1.0f;
    GetFontIndAndScale(0, 32.0f, true, false, font, scale);
    header->format.fontIndex = font;
    header->align = {0.5f, 0.0f};
    header->widthText = "100%";
    UILib::AddSpacer(*head, "7");

    UILib::UIForm* body = form->AddForm(0);
    body->paddingLeftText = body->paddingRightText = "30";
    body->paddingTopText = body->paddingBottomText = "15";
    const AddDataGridShape shape = AddDataGridShapeFor(page.size.x, d->ButtonSize.x, static_cast<int>(d->Kinds.size()));
    d->KindGrid = body->AddGrid(shape.Rows, shape.Columns);
    d->KindGrid->columnGap = d->KindGrid->rowGap = kKindGridGap;
    for (const AddDataKind& kind : d->Kinds) {
        // Each flag is allocated on its own because the buttons refer to it: its address must not
        // move while Pressed grows. ExitAddDataPPG deletes them. Flags are added in the order of
        // Kinds, which lets a flag's position identify its kind.
        d->Pressed.push_back(new bool(false));
        d->KindGrid->AddItem(MakeKindButton(kind, *d->Pressed.back(), d->ButtonSize));
    }
    d->KindGrid->minDim = {d->ButtonSize.x, d->KindGrid->GetAutoDim().y};
    // The height can be taken only now that all the buttons are in the form. It replaces the
    // height given on opening, so the page is centred vertically again.
    page.size.y = form->GetAutoDim().y + 20.0f;
    page.pos.y = (PageWindowSize().y - page.size.y) * 0.5f;
}

// Fits the grid to the page, draws the form and then checks whether a button was pressed. The
// flags are read after drawing, so a click handled while the form is drawn takes effect in the
// same call.
void DrawAddDataPPG(PropertyPage& page, float, float)
{
    auto* d = TopPageData<AddDataPPGData>(page);
    if (!d || !page.form)
        return;
    ShapeKindGrid(page, *d);
    // Repeated after the reshaping, since a different number of rows changes the height the grid
    // needs.
    if (d->KindGrid)
        d->KindGrid->minDim = {d->ButtonSize.x, d->KindGrid->GetAutoDim().y};
    DrawPageForm(page, "AddDataPPG");
    // If several flags are set, the first in the order of Kinds wins.
    const auto chosen = std::find_if(d->Pressed.begin(), d->Pressed.end(), [](const bool* f) { return *f; });
    if (chosen == d->Pressed.end())
        return;
    const std::string kind = d->Kinds[size_t(chosen - d->Pressed.begin())].KindLabel;
    if (PPGManager* manager = PPGM()) {
        manager->RemovePPG(page.index);
        CloseSubPages(page);
    }
    RunAddDataKind(d->DashboardSheet, kind);
}

// Ties the page to its dashboard: it closes when another sheet is selected and follows the
// dashboard when that is renamed.
int UpdateAddDataPPG(PropertyPage& page, std::string message, std::vector<std::string> args)
{
    auto* d = TopPageData<AddDataPPGData>(page);
    if (!d)
        return 0;
    if (message == "DispatchSheetSelection" && !args.empty()) {
        if (args[0] != d->DashboardSheet)
            if (PPGManager* manager = PPGM()) {
                CloseSubPages(page);
                manager->RemovePPG(page.index);
            }
        // Returned whether or not the page was closed; a rename falls through and returns 0.
        return 1;
    }
    // Both names change together: the title is what the user sees, and DashboardSheet is what
    // later selections are compared with and what a chosen kind is added to.
    if (message == "RenameSheet" && args.size() >= 2 && args[0] == d->DashboardSheet) {
        page.title = AddDataTitle(args[1]);
        d->DashboardSheet = args[1];
    }
    return 0;
}

void ExitAddDataPPG(PropertyPage& page)
{
    // The form goes first because its buttons refer to the flags deleted below. The flags then go
    // before the data, which holds the only list of them.
    page.DeletePPGForm();
    if (auto* d = TopPageData<AddDataPPGData>(page)) {
        for (bool* flag : d->Pressed)
            delete flag;
        delete d;
        page.dataStack.pop_back();
    }
}

} // namespace Blocks
