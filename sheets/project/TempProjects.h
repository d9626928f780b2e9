// The temporary projects in the product's "Temp" folder: which run owns one
// (a lock file beside it that the running program holds), what one holds of
// the user's (its files but the project log and the scratch folder), and the
// sweep that removes the untouched ones that dead runs left behind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace Blocks {

// "tvo_..." beside its folder, "tvo_....lock": held (flock) by the running
// program whose temporary project it is, for as long as that program runs.
// The kernel lets go of it however the program ends.
class TempProjectLock {
public:
    TempProjectLock() = default;
    ~TempProjectLock();
    TempProjectLock(const TempProjectLock&) = delete;
    TempProjectLock& operator=(const TempProjectLock&) = delete;

    // Takes the lock of the project folder; false when another holds it or
    // the file cannot be made. A lock held before is let go first.
    bool Acquire(const std::filesystem::path& projectFolder);
    // Lets go of the lock, and removes its file once the folder is gone.
    void Release();
    bool Held() const { return m_fd >= 0; }

    static std::filesystem::path LockPath(const std::filesystem::path& projectFolder);
    // True while a running program holds the folder's lock.
    static bool HeldElsewhere(const std::filesystem::path& projectFolder);

private:
    int m_fd = -1;
    std::filesystem::path m_folder;
};

// An archive being written (a pack, a Save As): "save_....pending" in the
// temporary folder names its path and is held (flock) by the writing
// program until the archive is whole or given up. A run killed meanwhile
// leaves the archive's temporaries beside it (never a file under its name);
// the next start removes them (SweepDeadArchiveSaves).
class ArchiveSaveRecord {
public:
    ArchiveSaveRecord() = default;
    ~ArchiveSaveRecord();
    ArchiveSaveRecord(const ArchiveSaveRecord&) = delete;
    ArchiveSaveRecord& operator=(const ArchiveSaveRecord&) = delete;

    // False when the record cannot be made (the save goes on: only a crash's
    // clean-up depends on it).
    bool Begin(const std::filesystem::path& tempFolder, const std::filesystem::path& archive);
    // The save ended: the record goes.
    void End();

private:
    int m_fd = -1;
    std::filesystem::path m_path;
};
// Removes the temporaries of the archives whose records no running program
// holds, and those records; returns the number of temporaries removed.
// temporaryPrefix gives the start of the names an archive's writer uses.
int SweepDeadArchiveSaves(const std::filesystem::path& tempFolder,
                          const std::function<std::string(const std::string& archive)>& temporaryPrefix);

// What a project folder holds of the user's: every regular file by its path
// relative to the folder, with its bytes, except the project log
// ("Settings/Log.txt") and the scratch folder ("Sheets_Dataframe/temp").
using ProjectContent = std::map<std::string, std::string>;
ProjectContent ReadProjectContent(const std::filesystem::path& folder);
// True when the folder holds exactly that content; the bytes are read only
// when the names and sizes agree.
bool HoldsProjectContent(const std::filesystem::path& folder, const ProjectContent& content);

// The same files by their sizes and the time of each file's last change,
// and a hash of the bytes of those up to kHashedFileBytes: a light record of
// what a save left, to tell a folder unchanged since it without keeping its
// bytes. A small file written again with the same bytes (a pane's view) is
// the same; a larger one (a table's cells) is read by no save's check, and
// counts as changed once written again.
inline constexpr uintmax_t kHashedFileBytes = uintmax_t{16} << 20;
struct ProjectFileMark {
    uintmax_t size = 0;
    bool hashed = false;
    uint64_t hash = 0;
    std::filesystem::file_time_type changed;
};
using ProjectMarks = std::map<std::string, ProjectFileMark>;
// The marks of the folder's files; a file that kept its size and time in
// known keeps its hash there, unread. ok is false when a file could not be read.
ProjectMarks MarkProjectContent(const std::filesystem::path& folder, const ProjectMarks& known, bool& ok);
// The same files with the same sizes and, for each, the same hash or (a
// file too large to hash) the same time of its last change.
bool SameProjectContent(const ProjectMarks& a, const ProjectMarks& b);
// Two regular files of the same bytes; false when either cannot be read.
bool SameFileBytes(const std::filesystem::path& a, const std::filesystem::path& b);

// What tells one file from another put in its place or changed since: its
// device and inode, its size and the time of its last change. An archive a
// project was read from or written into is stamped so; found otherwise
// later, it is no longer the copy of what the folder held then.
struct FileStamp {
    bool exists = false;
    uintmax_t device = 0;
    uintmax_t inode = 0;
    uintmax_t size = 0;
    int64_t changedNs = 0;
    bool operator==(const FileStamp&) const = default;
};
// The stamp of a regular file (exists false for anything else or nothing).
FileStamp StampOf(const std::filesystem::path& file);

// Whether a project's working folder holds nothing its archive lacks: the
// archive is still the file stamped when it was written whole from the
// folder (or the folder unpacked from it), and the folder holds exactly the
// files marked then (SameProjectContent; the project log and the scratch
// folder aside). A folder that cannot be read whole, or holds a link or
// anything but folders and files, holds something else.
bool FolderHeldByArchive(const std::filesystem::path& folder, const ProjectMarks& archived,
                         const std::filesystem::path& archive, const FileStamp& stamp);

// Removes from the temporary folder every "tvo_" project that no running
// program holds, that is not in keep, and that holds the given content of an
// untouched blank project, with its lock file; and lock files whose folder
// is gone and that nobody holds. Returns the number of projects removed.
// writtenLast: the file of the blank content its start writes last (the
// start's dashboard, once the window has drawn it); a run that ended
// before it leaves the rest of that content, untouched too.
int SweepTempProjects(const std::filesystem::path& tempFolder, const ProjectContent& blank,
                      const std::set<std::filesystem::path>& keep, const std::string& writtenLast = {});

} // namespace Blocks
