// Pieces the fuzz targets share: whole-file reads and writes, a scratch
// project with a sheet registry, and the check that a data sheet's stored
// table opens the way its pane and its formulas open it.
#pragma once

#include "app/user_AppDataIO.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/FradSeams.h"
#include "data/frames/IO_Frad.h"
#include "data/frames/MiniFrad.h"
#include "fuzz/ScratchFolder.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace fuzzsupport {

namespace fs = std::filesystem;

using Cells = std::vector<std::vector<std::string>>;

// A hub and a sheet registry over project "Proj" in a scratch folder of the
// temp folder (name and process id), removed when the run ends; the hub's
// user folder is under a scratch HOME, never the user's. Standard output
// goes to /dev/null.
struct ScratchProject {
    fs::path root;
    std::unique_ptr<AppCore::AppDataIO> hub;
    Blocks::SheetManager* sheets = nullptr;

    explicit ScratchProject(const std::string& name)
    {
        if (!std::freopen("/dev/null", "w", stdout))
            std::abort();
        root = fs::temp_directory_path() / ("tarvo_fuzz_" + name + "_" + std::to_string(::getpid()));
        RemoveAtExit(root);
        fs::create_directories(root / "home" / "Documents");
        ::setenv("HOME", (root / "home").c_str(), 1);
        hub = std::make_unique<AppCore::AppDataIO>("tarvo");
        sheets = &Blocks::SheetManager::Install(*hub);
        sheets->SetProjectFolder(root / "Proj", "Proj");
        sheets->CreateProjectFolders();
        sheets->SyncProjectPaths();
        // The stored-dataframe copies read the project's folders from the hub.
        FradSeams::SetHubReader([] {
            FradHubFields fields;
            fields.DataframeFolder = Blocks::SMGR()->DataFolder().string();
            fields.ProjectTempFolder = AppCore::ADIO->ProjectTempFolder.string();
            return fields;
        });
    }
};

// The sheet's stored table in folder opens through the stored reader and as
// the in-memory table, both with the configuration's row count; every row
// read (the first 64) is whole, and the two agree on every text cell. The
// in-memory table's cells of those rows go to cells when given.
inline bool StoredTableOpens(const Blocks::DataSConfig& config, const fs::path& folder, Cells* cells = nullptr)
{
    const FradSource source = FradSource::From(config);
    IO_Frad reader(folder.string(), true, 20);
    reader.Connect(&source);
    if (!reader.IsConnected() || reader.GetNbRows() != config.NbRows)
        return false;
    MiniFrad table;
    table.Load(&config, folder.string(), true);
    if (!table.Initialised || !table.Validate(true) || static_cast<uint64_t>(table.NbRows) != config.NbRows ||
        static_cast<uint64_t>(table.NbCols) != config.NbCols)
        return false;
    const uint64_t rows = std::min<uint64_t>(reader.GetNbRows(), 64);
    for (uint64_t r = 0; r < rows; ++r) {
        const std::vector<std::string> read = reader.GetRowString(r);
        if (read.size() != config.NbCols)
            return false;
        if (cells)
            cells->emplace_back();
        for (uint64_t c = 0; c < read.size(); ++c) {
            std::string text;
            table.ToString(static_cast<int64_t>(c), static_cast<int64_t>(r), text);
            if (ColumnBaseTypeOf(config.ColTypes[c]) == BaseText && text != read[c])
                return false;
            if (cells)
                cells->back().push_back(text);
        }
    }
    return true;
}

} // namespace fuzzsupport
