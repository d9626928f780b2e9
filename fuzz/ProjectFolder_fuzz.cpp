// libFuzzer target for opening a project folder: the input holds the files of
// a project, one after another behind a "#file <path>" line (the settings
// file, the asset list, worksheet tiles, dataframe files). The registry opens
// the folder; what opened is read as the sheets would read it (worksheet
// cells, each data sheet's dataframe through the reader and the in-memory
// table), saved, and must open again.
// Fuzz sources: sheets app ui gpu data core
#include "app/c_LayoutManager.h"
#include "app/user_AppDataIO.h"
#include "data/frames/FradSeams.h"
#include "data/frames/IO_Frad.h"
#include "data/frames/MiniFrad.h"
#include "sheets/tiles/DataSConfig.h"
#include "data/values/FormatCode.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "fuzz/ScratchFolder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct ProjectFuzzWorld {
    fs::path root;
    std::unique_ptr<AppCore::AppDataIO> hub;
    AppCore::LayoutManager layouts;
    Blocks::SheetManager* sheets = nullptr;
};

ProjectFuzzWorld* g_world = nullptr;

// Only these sub-paths are written, so that an input cannot reach outside
// its project folder.
bool ProjectFuzzPathAllowed(std::string_view path)
{
    static const char* const kFolders[] = {"Settings/", "Sheets_Work/", "Sheets_Dataframe/", "Sheets_Chart/"};
    bool inFolder = false;
    for (const char* folder : kFolders)
        inFolder = inFolder || path.starts_with(folder);
    return inFolder && path.find("..") == std::string_view::npos && path.find('\\') == std::string_view::npos &&
           std::count(path.begin(), path.end(), '/') == 1 && path.back() != '/' && path.size() < 100;
}

// Writes the files of the input into folder; paths outside the project's
// own folders are skipped.
void ProjectFuzzWriteFiles(const fs::path& folder, std::string_view input)
{
    static constexpr std::string_view kMarker = "#file ";
    size_t at = input.find(kMarker);
    while (at != std::string_view::npos) {
        const size_t nameStart = at + kMarker.size();
        const size_t nameEnd = input.find('\n', nameStart);
        if (nameEnd == std::string_view::npos)
            return;
        const std::string_view name = input.substr(nameStart, nameEnd - nameStart);
        size_t next = input.find(std::string("\n") + std::string(kMarker), nameEnd);
        const size_t end = next == std::string_view::npos ? input.size() : next;
        const std::string_view bytes = input.substr(nameEnd + 1, end - std::min(end, nameEnd + 1));
        if (ProjectFuzzPathAllowed(name)) {
            const fs::path path = folder / std::string(name);
            std::error_code ec;
            fs::create_directories(path.parent_path(), ec);
            if (std::FILE* f = std::fopen(path.string().c_str(), "wb")) {
                std::fwrite(bytes.data(), 1, bytes.size(), f);
                std::fclose(f);
            }
        }
        at = next == std::string_view::npos ? next : next + 1;
    }
}

// Reads what an open project holds the way its sheets would.
void ProjectFuzzReadSheets(Blocks::SheetManager& sheets)
{
    Blocks::TileCache& tiles = sheets.Tiles();
    for (Blocks::WorkSConfig* config : sheets.WorkSheets) {
        (void)tiles.GetSheetDim(config->Name);
        (void)tiles.GetCells(config->Name, 0, 0, 45, 210);
        (void)tiles.GetMergeList(config->Name);
        (void)config->GetSetAreaA1(true);
    }
    const std::string dataFolder = (sheets.ProjectPath() / "Sheets_Dataframe").string();
    for (Blocks::DataSConfig* config : sheets.DataSheets) {
        const FradSource source = FradSource::From(*config);
        IO_Frad reader(dataFolder, true, 20);
        reader.Connect(&source);
        if (reader.IsConnected()) {
            std::string text;
            int colour = 0;
            const uint64_t rows = std::min<uint64_t>(reader.GetNbRows(), 16);
            for (uint64_t r = 0; r < rows; ++r)
                for (uint64_t c = 0; c < reader.NbCols; ++c)
                    reader.GetFormattedCell(r, c, text, colour);
            for (uint64_t c = 0; c < reader.NbCols; ++c)
                (void)reader.CopyToVectorInternal(0, static_cast<int64_t>(rows), static_cast<int64_t>(c));
        }
        MiniFrad table;
        table.Load(config, dataFolder, true);
        if (table.Initialised && !table.Validate(true))
            std::abort(); // a table that loaded must keep the layout its readers rely on
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!std::freopen("/dev/null", "w", stdout))
        return 0;
    auto* world = new ProjectFuzzWorld;
    world->root = fs::temp_directory_path() / ("tarvo_fuzz_project_" + std::to_string(::getpid()));
    fuzzsupport::RemoveAtExit(world->root);
    fs::create_directories(world->root / "home" / "Documents");
    // The hub keeps its user folder under HOME: a scratch one, not the user's.
    ::setenv("HOME", (world->root / "home").c_str(), 1);
    world->hub = std::make_unique<AppCore::AppDataIO>("tarvo");
    // Cells render through their format codes, as in the program.
    FradSeams::SetCellFormatter([](const std::string& value, const std::string& code, std::string& out, int& colour,
                                   bool& colourSet, bool& applied) {
        static FormatCode formatter;
        formatter.ApplyFormat(value, code, out, colour, colourSet, applied);
    });
    world->sheets = &Blocks::SheetManager::Install(*world->hub);
    world->sheets->SetLayouts(&world->layouts);
    world->sheets->SetProjectFolder(world->root / "Start", "Start");
    world->sheets->CreateProjectFolders();
    g_world = world;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    Blocks::SheetManager& sheets = *g_world->sheets;
    // Two folders: the one written is never the open project.
    const fs::path a = g_world->root / "Project_A";
    const fs::path folder = sheets.ProjectPath() == a ? g_world->root / "Project_B" : a;
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder / "Settings", ec);
    ProjectFuzzWriteFiles(folder, std::string_view(reinterpret_cast<const char*>(data), size));

    if (!sheets.OpenProject(folder.string(), 0))
        return 0;
    ProjectFuzzReadSheets(sheets);
    // What opened is saved in the program's own form, and that must open.
    if (!sheets.SaveProject())
        std::abort();
    const size_t workSheets = sheets.WorkSheets.size(), dataSheets = sheets.DataSheets.size(),
                 chartSheets = sheets.ChartSheets.size();
    if (!sheets.OpenProject(folder.string(), 0))
        std::abort();
    if (sheets.WorkSheets.size() != workSheets || sheets.DataSheets.size() != dataSheets ||
        sheets.ChartSheets.size() != chartSheets)
        std::abort();
    ProjectFuzzReadSheets(sheets);
    return 0;
}
