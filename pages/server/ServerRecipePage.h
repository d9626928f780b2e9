// The "Data Functions" page: the server recipes of the current recipe
// folder, grouped by category, for the data sheet shown in the selected
// pane. A click on a recipe inserts its text into the sheet's code; on a
// cross-link sheet the rows also offer "Run" (insert, then re-run the
// sheet's node of the data graph) and the sub-folders show as tiles.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "pages/dashboard/WidgetPickerPage.h"

namespace UILib {
class UIFormGrid;
}

namespace Blocks {

class PropertyPage;

// A recipe row: the bullet and name, a red bar when the recipe is not valid,
// and "Run" at its right end while the pointer is over it (unless hideRun).
// Its click is the base's RowClicked; a "Run" click also gives
// PressedButtonText.
class ServerRecipeRowUI : public DashWidgetsRowUI {
public:
    ServerRecipeRowUI(const std::string& name, const std::string& rowHeight, const std::string& runHeight,
                      bool invalid, bool hideRun);
    void Draw(float x, float y, bool blocked) override;

    bool invalid = false;
    bool hideRun = false;
};

struct ServerRecipePPGData {
    struct ThumbData {
        std::string name;
        std::string sheetPath;
        int32_t childIndex = 0;
        int32_t x = 0, y = 0, width = 0, height = 0;
        bool clicked = false;
    };
    struct RecipeData {
        std::string name;
        int32_t recipeIndex = -1;
    };

    ServerRecipePPGData() = default;
    ~ServerRecipePPGData();
    ServerRecipePPGData(const ServerRecipePPGData&) = delete;
    ServerRecipePPGData& operator=(const ServerRecipePPGData&) = delete;

    std::vector<ThumbData> thumbs;
    std::vector<RecipeData> rowRecipes;
    std::vector<std::string> categories;
    std::vector<std::vector<int32_t>> categoryRecipes;
    std::vector<ServerRecipeRowUI*> rows; // owned here, not by the form
    UILib::UIFormGrid* thumbGrid = nullptr;
    glm::vec2 cellSize{97.0f, 90.0f};
    glm::vec2 maxTileSize{150.0f, 150.0f};
    std::vector<int32_t> childFolders;
    // The last recipe a click inserted: its sheet, its index and the code it
    // left. "Run" on that row while the code is unchanged runs it without
    // inserting it a second time.
    struct Inserted {
        std::string sheet;
        int32_t recipeIndex = -1;
        std::string code;
    };
    Inserted lastInserted;

    // The recipe folder shown: 0 is the root. Every opening starts there; it
    // outlives the page's rebuilds.
    static int32_t selectedFolder;
};

// Columns and rows of the folder tiles for a page width.
glm::ivec2 RecipeTileGrid(int tiles, float pageWidth);

void OpenServerRecipePPG(int kind);
void InitServerRecipePPG(PropertyPage& page);
void DrawServerRecipePPG(PropertyPage& page, float x, float y);
int UpdateServerRecipePPG(PropertyPage& page, std::string message, std::vector<std::string> arguments);
void ExitServerRecipePPG(PropertyPage& page);

} // namespace Blocks
