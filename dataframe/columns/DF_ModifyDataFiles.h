// Files of the dataframe edits: where temp files go, new files written aside
// and then renamed into place, and the name check of new dataframe files.
#pragma once

#include "core/system/FileEngine.h"

#include <cstdint>
#include <string>

class IO_Frad;

namespace Blocks::DFFiles {

// The application's file-engine choice.
bool MappedFiles();
// The dataframe temp folder of a reader ("temp" beside its files, on the same
// file system so temp files can be renamed into place); created when missing.
std::string TempFolder(const IO_Frad& frad);
// TempFolder / (stem + "_" + stamp + extension).
std::string TempPath(const IO_Frad& frad, const std::string& extension);
// TempFolder / (stem + "_" + stamp), with "_2", "_3", ... added when files
// of that base exist already (two edits within one second).
std::string TempBase(const IO_Frad& frad);
// The path of a reader's file with the extension (".cTile", ".cMint", ...).
std::string FilePath(const IO_Frad& frad, const std::string& extension);

// Renames a file; false with a printed line naming it.
bool MoveAside(const std::string& from, const std::string& to, const char* who);
void RemoveFile(const std::string& path);

// Named points of an edit's work ("part" in every part of a split, "filled",
// "swap" just before files are replaced). Tests install a hook that throws
// at one of them to interrupt an edit; null (the default) does nothing.
using StageHook = void (*)(const char* stage);
void SetStageHook(StageHook hook);
void Stage(const char* stage);

// A new file filled through its view and then renamed over its target, so a
// failure before Commit leaves the target as it was.
class AsideFile {
public:
    AsideFile() : m_engine(MappedFiles()) {}
    ~AsideFile() { Drop(); }
    AsideFile(const AsideFile&) = delete;
    AsideFile& operator=(const AsideFile&) = delete;

    // Makes path with size bytes (1 for 0), zero-filled. On failure prints
    // "<who> failed to open file: <path>" and returns false.
    bool Create(const std::string& path, uint64_t size, const char* who);
    unsigned char* Data() const { return reinterpret_cast<unsigned char*>(m_engine.GetData()); }
    uint64_t Size() const { return m_engine.GetFileSize(); }
    const std::string& Path() const { return m_path; }
    // Flushes and closes; false (with a line naming the file) when the bytes
    // may not have reached the disk.
    bool Finish(const char* who);
    // Renames the finished file over target; false with a printed line.
    bool Commit(const std::string& target, const char* who);
    // Closes and removes the file unless it was committed.
    void Drop();

private:
    AppCore::FileEngine m_engine;
    std::string m_path;
};

} // namespace Blocks::DFFiles
