// Temp files and files written aside for the dataframe edits.
#include "dataframe/columns/DF_ModifyDataFiles.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "core/system/ch_FileSystem.h"
#include "data/frames/FradSeams.h"
#include "data/frames/IO_Frad.h"
#include "core/system/ch_Tools.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace Blocks::DFFiles {

bool MappedFiles() { return FradSeams::HubFields().MappedFiles; }

std::string TempFolder(const IO_Frad& frad)
{
    // An error in creating the folder is not reported here; the path is returned anyway, and
    // making a file in it then fails.
    const fs::path folder = fs::path(frad.Folder) / "temp";
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        fs::create_directories(folder, ec);
    return folder.string();
}

std::string TempPath(const IO_Frad& frad, const std::string& extension)
{
    return (fs::path(TempFolder(frad)) / (frad.FileName + "_" + AppCore::Tools::GetStampYMDHMS() + extension)).string();
}

std::string TempBase(const IO_Frad& frad)
{
    const std::string stem = (fs::path(TempFolder(frad)) / (frad.FileName + "_" + AppCore::Tools::GetStampYMDHMS())).string();
    // A base counts as taken when one of its possible files exists, so the files of one edit and
    // its undo can share it without overwriting older ones.
    auto taken = [](const std::string& base) {
        std::error_code ec;
        for (const char* suffix : {".cTile", ".cMint", "_undo.cTile", "_undo.cMint"})
            if (fs::exists(base + suffix, ec))
                return true;
        return false;
    };
    std::string base = stem;
    // Numbering starts at 2: the plain stem comes first, then stem_2, stem_3 and so on.
    for (int n = 2; taken(base); ++n)
        base = stem + "_" + std::to_string(n);
    return base;
}

bool MoveAside(const std::string& from, const std::string& to, const char* who)
{
    if (FSMoveFile(from, to))
        return true;
    Report::Error(PrintfText("%s failed to move file: %s", who, from.c_str()));
    return false;
}

void RemoveFile(const std::string& path)
{
    std::error_code ec;
    // The error code keeps a missing or locked file from throwing.
    fs::remove(path, ec);
}

namespace {
// Atomic because Stage may be called from several parts of a split at once.
std::atomic<StageHook> g_stageHook{nullptr};
}

void SetStageHook(StageHook hook) { g_stageHook = hook; }

void Stage(const char* stage)
{
    // The hook is loaded once, so the pointer tested is also the one called.
    if (StageHook hook = g_stageHook.load())
        hook(stage);
}

std::string FilePath(const IO_Frad& frad, const std::string& extension)
{
    return (fs::path(frad.Folder) / (frad.FileName + extension)).string();
}

bool AsideFile::Create(const std::string& path, uint64_t size, const char* who)
{
    // An object used again first removes its earlier file if that was never committed.
    Drop();
    if (!m_engine.NewFile(path, size)) {
        Report::Error(PrintfText("%s failed to open file: %s", who, path.c_str()));
        m_engine.ClearAll();
        // Only a file this call made is removed (a folder in the way stays).
        std::error_code ec;
        if (fs::is_regular_file(path, ec))
            fs::remove(path, ec);
        return false;
    }
    // Set only on success, so Drop removes nothing but a file this object made.
    m_path = path;
    return true;
}

bool AsideFile::Finish(const char* who)
{
    // The flush needs the open view, and closing lets Commit rename the file. The path stays set,
    // so Drop still removes the file after a failed flush.
    const bool flushed = m_engine.FlushView();
    m_engine.ClearAll();
    if (!flushed)
        Report::Error(PrintfText("%s failed to write file: %s", who, m_path.c_str()));
    return flushed;
}

bool AsideFile::Commit(const std::string& target, const char* who)
{
    if (!FSMoveFile(m_path, target)) {
        Report::Error(PrintfText("%s failed to replace file: %s", who, target.c_str()));
        return false;
    }
    // Forgetting the path ends the ownership. After a failed rename it is kept instead, and Drop
    // removes the file.
    m_path.clear();
    return true;
}

void AsideFile::Drop()
{
    m_engine.ClearAll();
    if (m_path.empty())
        return;
    std::error_code ec;
    fs::remove(m_path, ec);
    m_path.clear();
}

} // namespace Blocks::DFFiles
