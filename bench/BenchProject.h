// A scratch project for benchmarks: a fresh folder named after the
// benchmark and the process, with the hub's sheet registry set up on it.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/user_AppDataIO.h"
#include "sheets/SheetManager.h"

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
