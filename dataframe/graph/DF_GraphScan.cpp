// The data graph's rebuild reads each sheet's code with the recipe scan.
#include "dataframe/graph/DF_GraphScan.h"

#include <string>

#include "dataframe/graph/DF_Graph.h"
#include "server/ServerRecipeBlocks.h"

namespace ImplDF {

namespace {

// One scan for the whole rebuild, as the code editor's scan reads the code.
class RecipeCodeScan : public GraphCodeScan {
public:
    explicit RecipeCodeScan(GlobalGraph& graph) : m_scan(&graph) { m_scan.Registry = graph.Recipes; }
    void ScanSheet(const std::string& sheet, bool live, const std::string& code) override
    {
        m_scan.SheetName = sheet;
        m_scan.Type = live ? Blocks::ServerRecipe::LIVE : Blocks::ServerRecipe::CROSSLINK;
        m_scan.ScanText(code);
    }

private:
    Blocks::ServerRecipeBlocks m_scan;
};

} // namespace

std::unique_ptr<GraphCodeScan> MakeRecipeCodeScan(GlobalGraph& graph) { return std::make_unique<RecipeCodeScan>(graph); }

void InstallRecipeCodeScan() { InstallGraphCodeScan(&MakeRecipeCodeScan); }

} // namespace ImplDF
