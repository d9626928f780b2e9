/*
 * Shows the recipes of one folder as clickable rows under category headers and puts a clicked
 * recipe's text into the visible data sheet. Init builds a fresh record and form from the current
 * ServerRecipeManager, Draw reads the click flags after drawing, and Update reacts to going back,
 * reloaded recipes and a changed sheet selection. A change of folder, kind or recipe list runs
 * Exit and then Init, so the record and pointers into it last only until the next rebuild. What
 * must survive is kept elsewhere: the folder in the static selectedFolder, the kind in
 * page.intValues.
 */
#include "pages/server/ServerRecipePage.h"

#include "app/user_AppDataIO.h"
#include "dataframe/graph/DF_Graph.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/frame/PageFrame.h"
#include "panes/datasheet/DataSheet.h"
#include "server/ServerRecipeManager.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UIImages.h"
#include "ui/context/UIGeometry.h"
#include "ui/draw/UIShapes.h"
#include "ui/forms/UIForm.h"
#include "ui/forms/UIFormBuilders.h"
#include "ui/forms/UIFormGrid.h"
#include "ui/forms/UIFormLabeled.h"
#include "ui/text/UITextMap.h"

#include <algorithm>
#include <cmath>

namespace Blocks {

namespace {

constexpr const char* kRecipePage = "Server Recipes";
constexpr const char* kRecipeFocus = "ServerRecipePPG";

ServerRecipePPGData* RecipeDataOf(PropertyPage& page)
{
    return page.dataStack.empty() ? nullptr : static_cast<ServerRecipePPGData*>(page.dataStack.back());
}

// The data sheet pane shown in the selected slot, else in the other one.
AppCore::DataSheet* TargetDataSheet()
{
    SheetManager* sheets = SMGR();
    if (!sheets)
        return nullptr;
    const int selected = AppCore::ADIO ? AppCore::ADIO->SavedSettings.SelectedSheet : 0;
    for (const int slot : {selected, 1 - selected})
        if (AppCore::TUI_PaneBase* pane = sheets->GetVisibleDataSheet(slot))
            if (auto* sheet = dynamic_cast<AppCore::DataSheet*>(pane))
                return sheet;
    return nullptr;
}

// 0 for a live or joined sheet, 1 for a cross-link sheet, -1 for any other.
int RecipeKindOf(const std::string& sheetName)
{
    SheetManager* sheets = SMGR();
    const DataSConfig* config = sheets ? sheets->GetDSheetP(sheetName) : nullptr;
    if (!config)
        return -1;
    // rfind with position 0 matches only at the start of the path; a path that merely contains one
    // of these words further in does not count.
    const std::string& source = config->SourcePath;
    if (source.rfind("|Crosslink", 0) == 0)
        return 1;
    if (source.rfind("|Server", 0) == 0 || source.rfind("|Join", 0) == 0)
        return 0;
    return -1;
}

// Exit deletes the ServerRecipePPGData and Init makes a new one, so a caller must not use its old
// pointer afterwards. lastInserted goes with it, and the next "Run" inserts again.
void RebuildRecipePage(PropertyPage& page)
{
    ExitServerRecipePPG(page);
    InitServerRecipePPG(page);
}

// Fits the tile grid to the page width. Draw calls it every time, so a new layout is requested
// only when the shape changes: with 7 tiles, narrowing the page from 337 to 240 turns 3 columns by
// 3 rows into 2 by 4.
void ShapeTileGrid(ServerRecipePPGData& d, float pageWidth, UILib::UIForm* form)
{
    if (!d.thumbGrid || d.thumbGrid->items.empty())
        return;
    const glm::ivec2 shape = RecipeTileGrid(int(d.thumbGrid->items.size()), pageWidth);
    if (d.thumbGrid->columns != shape.x || d.thumbGrid->rows != shape.y) {
        d.thumbGrid->columns = shape.x;
        d.thumbGrid->rows = shape.y;
        d.thumbGrid->dim = {-1.0f, -1.0f}; // the grid lays out again only for a new size
        if (form)
            form->RequestUpdate();
    }
    d.thumbGrid->minDim = {d.cellSize.x, d.thumbGrid->GetAutoDim().y};
}

void AddFolderTiles(UILib::UIForm& form, ServerRecipePPGData& d, const ServerRecipeManager& recipes)
{
    const int32_t folder = ServerRecipePPGData::selectedFolder;
    if (folder < 0 || folder >= int32_t(recipes.Folders.size()))
        return;
    d.childFolders = recipes.Folders[size_t(folder)].Children;
    for (size_t i = 0; i < d.childFolders.size(); ++i) {
        const int32_t child = d.childFolders[i];
        if (child < 0 || child >= int32_t(recipes.Folders.size()))
            continue;
        const ServerRecipeManager::FolderNode& node = recipes.Folders[size_t(child)];
        // A child without a picture gets no thumb but keeps its place in childFolders, which is
        // why the thumb stores i and not its own position. With children {4, 7, 9} and no picture
        // for 7, the second thumb has childIndex 2 and opens folder 9.
        if (node.SpriteW > 0 && node.SpriteH > 0)
            d.thumbs.push_back({node.Name, node.SheetPath, int32_t(i), node.SpriteX, node.SpriteY, node.SpriteW,
                                node.SpriteH, false});
    }
    if (d.childFolders.empty())
        return;
    d.thumbGrid = form.AddGrid(1, 1);
    // Tiles are made only once thumbs is complete: each is given the clicked flag of an element in
    // the vector, and a later push_back could move the elements.
    for (ServerRecipePPGData::ThumbData& thumb : d.thumbs) {
        int width = 0, height = 0;
        // A thumb whose image size is not available stays in the list without a tile, so its
        // clicked flag stays false.
        if (!UILib::GetImageSize(thumb.sheetPath, width, height))
            continue;
        auto* tile = new UILib::UIFormLabeledImageButton(
            thumb.name, thumb.clicked, thumb.sheetPath, glm::vec2(float(width), float(height)),
            glm::vec4(float(thumb.x), float(thumb.y), float(thumb.width), float(thumb.height)));
        tile->placement = UILib::UIFormLabeledItem::LabelBelow;
        // The picture takes what the label below leaves: a height of 100 %
        // would push the label into the next row of tiles.
        tile->inner.widthText = "100%";
        tile->inner.fillWeight = 1.0f;
        tile->inner.image.scale = 0.5f;
        tile->inner.image.align = {0.5f, 0.3f};
        tile->inner.format.outlineWidth = -1.0f;
        tile->inner.hoverFormat.outlineWidth = 1.5f;
        tile->inner.hoverFormat.outlineColour = 0xDFDFDF;
        tile->inner.pressedFormat.outlineWidth = 2.0f;
        tile->inner.pressedFormat.outlineColour = 0xACACAC;
        tile->label.heightText = "25";
        tile->label.align = {0.5f, 0.5f};
        tile->label.format.fontIndex = BaseFontB();
        tile->minDim = d.cellSize;
        tile->maxDim = d.maxTileSize;
        tile->fillWeight = 1.0f;
        d.thumbGrid->AddItem(tile);
    }
    if (d.thumbGrid->items.empty()) {
        d.thumbGrid->collapse = true;
        return;
    }
    d.thumbGrid->columns = int32_t(d.thumbGrid->items.size());
    d.thumbGrid->minDim = {d.cellSize.x, d.thumbGrid->GetAutoDim().y};
}

// Inserts the recipe's text into the shown sheet's code; "Run" then
// re-runs the sheet's cross-link node. "Run" on the recipe just inserted
// (the row picked a moment before, the code untouched since) only runs.
void UseRecipe(ServerRecipePPGData& d, int32_t recipeIndex, bool run)
{
    AppCore::DataSheet* sheet = TargetDataSheet();
    const ServerRecipeManager& recipes = ServerRecipeManager::Current();
    if (!sheet || recipeIndex < 0 || recipeIndex >= int32_t(recipes.Recipes.size()))
        return;
    UILib::UITextMap& code = sheet->DFEditors.Editor1.CodeMap;
    const ServerRecipePPGData::Inserted& last = d.lastInserted;
    const bool justInserted = run && last.recipeIndex == recipeIndex && last.sheet == sheet->GetSheetName() &&
                              last.code == code.GetText();
    if (!justInserted) {
        sheet->DFEditors.SetFormulaCode(recipes.Recipes[size_t(recipeIndex)].Insert, true);
        // The text is read back from the editor, not taken from the recipe, so the later
        // comparison is with what the insertion really left there.
        d.lastInserted = {sheet->GetSheetName(), recipeIndex, code.GetText()};
    }
    if (!run)
        return;
    if (GlobalGraph* graph = DataGraph()) {
        const int32_t node = graph->IndexFromNameType(sheet->GetSheetName(), 4);
        if (node >= 0)
            graph->EvalNode(node);
    }
}

} // namespace

int32_t ServerRecipePPGData::selectedFolder = 0;

ServerRecipePPGData::~ServerRecipePPGData()
{
    // The form must be gone by now, as these rows were added to it; ExitServerRecipePPG keeps that
    // order.
    for (ServerRecipeRowUI* row : rows)
        delete row;
}

// ---- A recipe row ----------------------------------------------------------------

namespace {

std::vector<std::pair<std::string, std::string>> RunButton(bool hideRun)
{
    if (hideRun)
        return {};
    return {{"Run", "60"}};
}

} // namespace

// The button list is built from the noRun argument because the base is constructed before the
// member hideRun has its value.
ServerRecipeRowUI::ServerRecipeRowUI(const std::string& name, const std::string& rowHeight,
                                     const std::string& runHeight, bool invalidRecipe, bool noRun)
    : DashWidgetsRowUI(name, rowHeight, runHeight, RunButton(noRun)), invalid(invalidRecipe), hideRun(noRun)
{
    kind = UILib::UIFormKindProgramItem;
    RowLabel.format.fontIndex = 0;
    RowLabel.format.textColour = 0x000000;
}

void ServerRecipeRowUI::Draw(float x, float y, bool blocked)
{
    // The base draws first so that the bar lies on top of the row.
    DashWidgetsRowUI::Draw(x, y, blocked);
    if (invalid && dim.x > 0.0f && dim.y > 0.0f)
        UILib::UIDrawBB(UILib::GetBB(x + pos.x, y + pos.y, 10.0f, dim.y), 0xFA0F4C);
}

// ---- The page ----------------------------------------------------------------------

glm::ivec2 RecipeTileGrid(int tiles, float pageWidth)
{
    if (tiles <= 0)
        return {1, 1};
    // Each column needs 97, the same as cellSize.x, after 40 is taken off the width: 337 leaves
    // 297, which gives 3 columns. The outer max keeps one column on a narrow page, where fit can
    // be 0 or negative.
    const int fit = int(std::floor((pageWidth - 40.0f) / 97.0f));
    const int columns = std::max(1, std::min(fit, tiles));
    // Division rounded up: 7 tiles in 3 columns give (7 + 2) / 3 = 3 rows.
    return {columns, (tiles + columns - 1) / columns};
}

// Places the page near the right edge: with debug mode off, a window 1280 wide puts it at x = 1280
// - 337 - 5 = 938. If the page is already open the call changes nothing, not even the kind.
void OpenServerRecipePPG(int kind)
{
    PPGManager* manager = PPGM();
    if (!manager || GetPpgIndex(kRecipePage) >= 0)
        return;
    const float width = AppCore::ADIO && AppCore::ADIO->DebugMode != 0 ? 420.0f : 337.0f;
    const glm::vec2 window = PageWindowSize();
    PropertyPage& page = manager->AddPPG(kRecipePage, true, {std::max(50.0f, window.x - width - 5.0f), 61.0f},
                                         {width, window.y - 91.0f});
    page.minSize = {150.0f, 150.0f};
    page.InitFunction = &InitServerRecipePPG;
    page.ExitFunction = &ExitServerRecipePPG;
    page.DrawFunction = &DrawServerRecipePPG;
    page.UpdateFunction = &UpdateServerRecipePPG;
    page.intValues = {kind};
    page.title = "Data Functions";
    ServerRecipePPGData::selectedFolder = 0;
}

void InitServerRecipePPG(PropertyPage& page)
{
    auto* d = new ServerRecipePPGData;
    page.dataStack.push_back(d);
    UILib::UIForm* form = page.MakeNewForm(0);
    // Kind 1 lists cross-link recipes and adds the folder tiles; any other value lists live
    // recipes without tiles.
    const int kind = page.intValues.empty() ? 1 : page.intValues.front();
    const ServerRecipeManager& recipes = ServerRecipeManager::Current();
    if (kind == 1)
        AddFolderTiles(*form, *d, recipes);

    const int32_t folder = ServerRecipePPGData::selectedFolder;
    const ServerRecipe::RecipeType type = kind == 1 ? ServerRecipe::CROSSLINK : ServerRecipe::LIVE;
    auto listed = [&](const ServerRecipe& r) { return r.FolderIndex == folder && r.Type == type; };
    for (const ServerRecipe& r : recipes.Recipes)
        if (listed(r))
            d->categories.push_back(r.Category);
    // Sorted and free of duplicates, as the lower_bound below needs: recipes in "B", "A", "B" give
    // {"A", "B"}, and both "B" recipes land in slot 1. The two loops share one filter, so the
    // category is always found.
    std::sort(d->categories.begin(), d->categories.end());
    d->categories.erase(std::unique(d->categories.begin(), d->categories.end()), d->categories.end());
    d->categoryRecipes.resize(d->categories.size());
    for (size_t i = 0; i < recipes.Recipes.size(); ++i) {
        const ServerRecipe& r = recipes.Recipes[i];
        if (!listed(r))
            continue;
        const auto at = std::lower_bound(d->categories.begin(), d->categories.end(), r.Category);
        d->categoryRecipes[size_t(at - d->categories.begin())].push_back(int32_t(i));
    }
    for (size_t c = 0; c < d->categories.size(); ++c) {
        UILib::UIFormHeader* header = UILib::AddHeader(*form, "  " + d->categories[c]);
        header->widthText = "100%";
        header->heightText = "20";
        header->format.fillColour = 0xAFD2E7;
        header->format.fillAlpha = 1.0f;
        header->format.fontIndex = BaseFontB();
        header->align = {0.0f, 0.5f};
        for (const int32_t i : d->categoryRecipes[c]) {
            const ServerRecipe& r = recipes.Recipes[size_t(i)];
            auto* row = new ServerRecipeRowUI(r.Name, "23.5", "18", !r.Valid, kind == 0);
            // Replaces the kind set by the row's constructor, so that the form leaves the row to
            // d->rows, whose owner deletes it.
            row->kind = UILib::UIFormKindCreatorOwned;
            form->AddCustomItem(row);
            // rowRecipes and rows grow together; Draw uses one index for both.
            d->rowRecipes.push_back({r.Name, i});
            d->rows.push_back(row);
        }
    }
    ShapeTileGrid(*d, page.size.x, page.form);
    form->RequestUpdate();
}

void DrawServerRecipePPG(PropertyPage& page, float, float)
{
    ServerRecipePPGData* d = RecipeDataOf(page);
    if (!d || !page.form || page.closing)
        return;
    ShapeTileGrid(*d, page.size.x, page.form);
    DrawPageForm(page, kRecipeFocus);
    for (const ServerRecipePPGData::ThumbData& thumb : d->thumbs) {
        if (!thumb.clicked || thumb.childIndex < 0 || thumb.childIndex >= int32_t(d->childFolders.size()))
            continue;
        // The rebuild deletes d and with it the vector being walked, so the folder is stored first
        // and the function returns straight after.
        ServerRecipePPGData::selectedFolder = d->childFolders[size_t(thumb.childIndex)];
        page.backLink = kRecipePage;
        RebuildRecipePage(page);
        return;
    }
    for (size_t i = 0; i < d->rows.size(); ++i)
        if (d->rows[i]->RowClicked)
            UseRecipe(*d, d->rowRecipes[i].recipeIndex,
                      d->rows[i]->PressedButtonText == "Run" && d->rows[i]->PressedButton >= 0);
}

int UpdateServerRecipePPG(PropertyPage& page, std::string message, std::vector<std::string>)
{
    if (message == "BackLink") {
        const ServerRecipeManager& recipes = ServerRecipeManager::Current();
        const int32_t folder = ServerRecipePPGData::selectedFolder;
        if (folder <= 0 || folder >= int32_t(recipes.Folders.size()))
            return 0;
        // A parent below 0 counts as the root. From a folder whose parent is 2 the back link stays
        // for another step; on reaching 0 it is cleared.
        const int32_t parent = std::max(0, recipes.Folders[size_t(folder)].Parent);
        ServerRecipePPGData::selectedFolder = parent;
        page.backLink = parent > 0 ? kRecipePage : "";
        RebuildRecipePage(page);
        return 2;
    }
    if (message == "RecipeBootupDone" || message == "RecipeManager_Rebuild") {
        RebuildRecipePage(page);
        return 2;
    }
    if (message == "DispatchSheetSelection") {
        AppCore::DataSheet* sheet = TargetDataSheet();
        const int kind = sheet ? RecipeKindOf(sheet->GetSheetName()) : -1;
        // Without a sheet that takes recipes the page removes itself. Moving between sheets of the
        // same kind needs no rebuild, because UseRecipe looks up the target sheet at each click.
        if (kind < 0) {
            if (PPGManager* manager = PPGM())
                if (const int open = GetPpgIndex(kRecipePage); open >= 0)
                    manager->RemovePPG(open);
            return 1;
        }
        if (page.intValues.empty() || page.intValues.front() != kind) {
            page.intValues = {kind};
            RebuildRecipePage(page);
        }
        return 1;
    }
    return 0;
}

void ExitServerRecipePPG(PropertyPage& page)
{
    // The form goes first because it refers to rows and click flags held in the record. Popping
    // the entry leaves the stack ready for the record that a following Init pushes.
    page.DeletePPGForm();
    if (ServerRecipePPGData* d = RecipeDataOf(page)) {
        delete d;
        page.dataStack.pop_back();
    }
}

} // namespace Blocks
