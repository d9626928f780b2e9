// The engine as a process without the window runs it: a host of its own in
// place of the program's sheet registry, a pipeline over a stored table, and
// a recalculation graph of worksheet formulas that reads the pipeline's
// result. This executable links the engine library and the folders below the
// window only (tests/headless_check.sh holds it to that).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/system/ch_ThreadPool.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/FradSeams.h"
#include "data/frames/MiniFrad.h"
#include "dataframe/graph/DF_Pipeline.h"
#include "dataframe/graph/DF_PipelineSeams.h"
#include "engine/RecipeCodeCases.h"
#include "formula/parse/Coordinate.h"
#include "formula/loop/DashEvalLoop.h"
#include "formula/eval/DashEvalSeams.h"
#include "sheets/tiles/CellParser.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/EngineHost.h"
#include "sheets/tiles/TileCache.h"
#include "support/TestEnv.h"

namespace {

namespace fs = std::filesystem;
using Rows = std::vector<std::vector<std::string>>;
const std::string Q = "\"";

// The host a data server gives the engine: the document's data sheets in a
// folder of its own, a tile store, and a count of the saves asked for.
class DocumentHost : public Blocks::FolderHost {
public:
    explicit DocumentHost(const fs::path& root) : FolderHost(root / "Sheets_Dataframe"), folder(DataFolder()), tiles(root.string())
    {
        fs::create_directories(folder / "temp");
    }
    int TabType(const std::string& name) override { return DataSheet(name) ? 1 : (name == "S" ? 0 : -1); }
    Blocks::TileCache* Tiles() override { return &tiles; }
    bool SaveProject() override
    {
        ++saves;
        return true;
    }
    int Threads() override { return 2; }

    fs::path folder;
    Blocks::TileCache tiles;
    int saves = 0;
};

DocumentHost* g_host = nullptr;

// The stored-table reader's folders, from the host.
FradHubFields HostFolders()
{
    FradHubFields fields;
    fields.DataframeFolder = g_host->DataFolder().string();
    fields.ProjectTempFolder = g_host->ProjectTempFolder().string();
    return fields;
}

class HeadlessEngine : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousPool = TPOOL;
        SetTPOOL(&pool);
        g_host = &host;
        Blocks::InstallEngineHost(&host);
        FradSeams::SetHubReader(&HostFolders);
    }
    void TearDown() override
    {
        pool.ExecMainQueue();
        FradSeams::SetHubReader(nullptr);
        Blocks::UninstallEngineHost(&host);
        g_host = nullptr;
        SetTPOOL(previousPool);
    }

    // A data sheet whose stored table holds the rows.
    void StoredSheet(const std::string& name, const std::vector<std::string>& columns,
                     const std::vector<int32_t>& types, const Rows& rows)
    {
        host.Add(name, "|Server");
        MiniFrad stored = MiniFrad::GenMiniFrad(name, types, rows, columns).GenerateCopy(name, host.folder.string());
        ASSERT_TRUE(stored.Initialised);
        ImplDF::ReconnectDF(name, &stored, "");
        pool.ExecMainQueue();
    }
    Rows Stored(const std::string& name)
    {
        MiniFrad table;
        table.Load(host.DataSheet(name), host.folder.string(), true);
        return tarvo::test::TableTexts(table);
    }
    int Run(const std::string& sheet, const std::vector<std::pair<std::string, std::vector<std::string>>>& steps)
    {
        std::vector<std::string> names;
        std::vector<std::vector<std::string>> args;
        for (const auto& [name, a] : steps) {
            names.push_back(name);
            args.push_back(a);
        }
        int status = -1, calls = 0;
        tarvo::test::StdoutCapture quiet;
        DF_EvalGraph(sheet, names, args, [&](int s, std::string) {
            status = s;
            ++calls;
        });
        EXPECT_EQ(calls, 1);
        pool.ExecMainQueue();
        return status;
    }

    ch_ThreadPool pool{4};
    ch_ThreadPool* previousPool = nullptr;
    DocumentHost host{tarvo::test::ScratchDir("engine")};
};

TEST_F(HeadlessEngine, APipelineRunsOnTheHostsSheetsAndWritesItsTable)
{
    StoredSheet("Sales", {"Region", "Year", "Amount"}, {TypeText, TypeInt, TypeInt},
                {{"North", "2024", "10"}, {"South", "2024", "5"}, {"North", "2025", "7"}, {"East", "2024", "100"},
                 {"South", "2025", "8"}});
    host.Add("Out", "|Crosslink");
    const int savesBefore = host.saves;

    EXPECT_EQ(Run("Out", {{"CROSSLINK", {Q + "Sales" + Q, "0", "2"}},
                          {"FILTER", {"1", Q + "<50" + Q}},
                          {"SORT", {"0"}}}),
              0);
    EXPECT_EQ(Stored("Out"), (Rows{{"North", "10"}, {"North", "7"}, {"South", "5"}, {"South", "8"}}));
    const Blocks::DataSConfig* out = host.DataSheet("Out");
    EXPECT_EQ(out->ColNames, (std::vector<std::string>{"Region", "Amount"}));
    EXPECT_EQ(out->NbRows, 4u);
    EXPECT_GT(host.saves, savesBefore) << "the run asks the host to save the document";

    // A step naming a sheet the host does not hold fails and keeps the table.
    EXPECT_NE(Run("Out", {{"CROSSLINK", {Q + "Missing" + Q, "0"}}}), 0);
    EXPECT_EQ(Stored("Out").size(), 4u);
}

// Worksheet formulas in the host's tile store, evaluated by the
// recalculation graph with the host's environment: a change reaches every
// cell that depends on it, and a formula reads a data sheet's stored table.
TEST_F(HeadlessEngine, AFormulaGraphRecalculatesFromTheHostsTilesAndDataSheets)
{
    StoredSheet("Prices", {"Item", "Price"}, {TypeText, TypeInt}, {{"pear", "3"}, {"fig", "5"}, {"plum", "4"}});
    Blocks::TileCache& cache = host.tiles;
    ASSERT_EQ(Blocks::TCACHE(), &cache) << "the tile store is the host's";
    ASSERT_TRUE(cache.Connect("S", 8, 16));
    DASHEVAL::DashEvalLoop loop(&DASHEVAL::InstalledEvalEnvironment());
    loop.tiles = &cache;
    cache.Links.AddToEval = [&](const std::string& s, int64_t c, int64_t r) { loop.AddToEval(DASHEVAL::CellKey{s, c, r}); };
    cache.Links.AddDepToEval = [&](const std::string& s, int64_t c0, int64_t r0, int64_t c1, int64_t r1) {
        loop.AddDepToEval(s, c0, r0, c1, r1);
    };
    cache.Links.RemoveFromCoordMap = [&](const std::string& s, int64_t c, int64_t r) {
        loop.RemoveFromCoordMap(DASHEVAL::CellKey{s, c, r});
    };
    const auto at = [](const std::string& a1) {
        Blocks::Coordinate ref;
        ref.Set(a1);
        return std::pair<int64_t, int64_t>{ref.col0, ref.row0};
    };
    const auto edit = [&](const std::string& a1, const std::string& text) {
        const auto [c, r] = at(a1);
        loop.SetupEval("S", false);
        const std::string cell = text.rfind('=', 0) == 0 ? std::string(1, '\x13') + text.substr(1) : text;
        cache.SetCells("S", c, r, {{cell}}, true);
        loop.RunEval();
    };
    const auto value = [&](const std::string& a1) {
        const auto [c, r] = at(a1);
        return Blocks::CellParser::ParseCell(cache.GetCell("S", c, r).c_str())[Blocks::CellParser::ValuePart];
    };

    edit("A1", "2");
    edit("A2", "3");
    edit("A3", "=SUM(A1:A2)");
    edit("A4", "=A3*10");
    edit("B1", "=SUM(Prices!B:B)+A1");
    EXPECT_EQ(value("A3"), "5");
    EXPECT_EQ(value("A4"), "50");
    EXPECT_EQ(value("B1"), "14");

    edit("A1", "7");
    EXPECT_EQ(value("A3"), "10") << "the sum follows its cell";
    EXPECT_EQ(value("A4"), "100") << "and so does the cell reading the sum";
    EXPECT_EQ(value("B1"), "19");
}

// Without any host the engine answers as a process with no document open.
TEST(HeadlessEngineHost, WithoutAHostNothingIsOpen)
{
    Blocks::EngineHost& none = Blocks::Engine();
    EXPECT_EQ(none.DataSheet("Sales"), nullptr);
    EXPECT_TRUE(none.DataSheets().empty());
    EXPECT_EQ(none.TabType("S"), -1);
    EXPECT_TRUE(none.DataFolder().empty());
    EXPECT_EQ(none.Tiles(), nullptr);
    EXPECT_EQ(Blocks::TCACHE(), nullptr);
    EXPECT_FALSE(none.SaveProject());
    EXPECT_EQ(none.Threads(), 1);
    EXPECT_EQ(DASHEVAL::InstalledEvalEnvironment().DataSheet("Sales"), nullptr);

    // A host uninstalled by another's hand stays installed.
    DocumentHost first(tarvo::test::ScratchDir("engine-a"));
    DocumentHost second(tarvo::test::ScratchDir("engine-b"));
    Blocks::InstallEngineHost(&first);
    Blocks::UninstallEngineHost(&second);
    EXPECT_EQ(&Blocks::Engine(), &first);
    Blocks::UninstallEngineHost(&first);
    EXPECT_EQ(Blocks::Engine().Tiles(), nullptr);
}

} // namespace
