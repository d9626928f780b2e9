// A scratch project for benchmarks: a fresh folder named after the
// benchmark and the process, with the hub's sheet registry set up on it.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/user_AppDataIO.h"
#include "sheets/project/SheetManager.h"

// Makes the project and returns its folder (the caller removes it).
inline std::filesystem::path MakeBenchProject(AppCore::AppDataIO& hub, const std::string& tag)
{
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("tarvo_" + tag + "_bench_" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    Blocks::SheetManager& sheets = Blocks::SheetManager::Install(hub);
    sheets.SetProjectFolder(root / "Proj", "Proj");
    sheets.CreateProjectFolders();
    sheets.SyncProjectPaths();
    return root;
}

// The stored files of a data sheet of five 32-bit columns and `rows` rows,
// made sparse (all zeros, no disk blocks written): cells, index, sort order
// and filter of `name` in `folder`.
inline void WriteSparseSheetFiles(const std::filesystem::path& folder, const std::string& name, uint64_t rows)
{
    namespace fs = std::filesystem;
    const auto sized = [&](const std::string& ext, uint64_t bytes) {
        const fs::path p = folder / (name + ext);
        std::ofstream(p, std::ios::binary).put('\0');
        fs::resize_file(p, bytes);
    };
    sized(".cTile", rows * 4 * 5);
    sized(".cMint", 1);
    sized(".cSort", rows * 4);
    sized(".cFilt", 1);
}
