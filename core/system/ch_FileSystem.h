// Whole-file and whole-folder work on the local file system: move, copy,
// remove, list, rename by prefix or callback, and pack folders into zip archives.
// Failures come back as false (or an empty list) and one printed line.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// What FSCopyFile does when its destination exists; the values are fixed.
enum FSCopyTypes : int {
    FS_COPY_NO_OVERWRITE = 0,  // nothing copied, false
    FS_COPY_OVERWRITE = 1,     // destination replaced
    FS_COPY_NEW_NAME = 2,      // copied to the first free stem_n.ext
};

// Callbacks over a file's stem and its extension (with its dot, or empty).
using FSFilePredicate = std::function<bool(const std::string& stem, const std::string& extension)>;
// Returns the complete new file name, extension included.
using FSFileNamer = std::function<std::string(const std::string& stem, const std::string& extension)>;

// A name that can stand as one file or folder name inside a folder: not
// empty, not "." or "..", no "/", "\" or control byte. Names read from
// project files pass this before a path is built from them.
bool FSIsPlainFileName(std::string_view name);

// Writes bytes to path + ".tmp", flushes them to disk and renames the file
// over path, so readers only ever see the old or the new whole file. The
// temporary file is created new (a symbolic link at its name is removed,
// never followed). On failure the old file stays, the temporary one is
// removed and error holds the system's reason.
bool FSWriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error);

// Flushes a folder, so that the names made or changed in it last.
void FSSyncFolder(const std::filesystem::path& folder);

// The same safe replacement for a file written in pieces: Open creates
// path + ".tmp" as above, Write appends to it, and Commit flushes it to disk
// and renames it over path. A writer that is not committed (a failed piece,
// or one destroyed early) removes its temporary file and leaves the old file
// as it was. After the first failure every call returns false and error
// keeps the system's reason.
class FSAtomicFileWriter {
public:
    FSAtomicFileWriter() = default;
    FSAtomicFileWriter(const FSAtomicFileWriter&) = delete;
    FSAtomicFileWriter& operator=(const FSAtomicFileWriter&) = delete;
    ~FSAtomicFileWriter();

    bool Open(const std::filesystem::path& path);
    bool Write(std::string_view bytes);
    bool Commit();
    const std::string& Error() const { return m_error; }
    // The files staged so far, below the base folder (their temporary files
    // are the path + ".tmp" until Commit).
    std::vector<std::filesystem::path> StagedFiles() const;

private:
    bool Fail();
    void Abandon();

    std::filesystem::path m_path;
    std::filesystem::path m_temporary;
    int m_fd = -1;
    bool m_failed = false;
    std::string m_error;
};

// One save of many files, all or nothing. While a journal is open on a
// thread, the safe replacements made there (FSAtomicFileWriter, and the
// tile writer through Stage) only write and flush their temporary files
// beside the old ones; Commit then writes a small journal naming every
// rename, flushes it, makes the renames and removes it. A save interrupted
// before the journal is whole leaves every old file; one interrupted after
// it is finished by Recover when the project opens next. A file of the save
// that could not be written makes Commit replace nothing (the temporary
// files are removed and OnRollback's actions run). A journal opened while
// another is open on the thread joins it: the outer one commits. Only files
// inside the base folder (the project) join the save; the journal names
// them relative to it, each with its temporary file path + ".tmp".
class FSSaveJournal {
public:
    FSSaveJournal(std::filesystem::path journalFile, std::filesystem::path baseFolder);
    // Not committed: replaces nothing (as a failed Commit).
    ~FSSaveJournal();
    FSSaveJournal(const FSSaveJournal&) = delete;
    FSSaveJournal& operator=(const FSSaveJournal&) = delete;

    // The journal open on this thread; null when none is.
    static FSSaveJournal* Active();
    // Takes path's flushed temporary file (path + ".tmp") to be renamed over
    // it at Commit; false for a path outside the base folder, which its
    // writer replaces itself.
    bool Stage(const std::filesystem::path& path);
    // A file of the save failed: Commit replaces nothing.
    void Fail(const std::string& why);
    // Run when the save replaces nothing, for what the writers must redo.
    void OnRollback(std::function<void()> action);
    // True when every staged file replaced its old one (or a joined journal,
    // whose outer journal commits). The reason of a failure is in Error.
    bool Commit();
    const std::string& Error() const { return m_error; }
    // The files staged so far, below the base folder (their temporary files
    // are the path + ".tmp" until Commit).
    std::vector<std::filesystem::path> StagedFiles() const;

    // Completes the renames of a whole journal left by an interrupted save,
    // or removes the temporary files of one that is not whole; then the
    // journal itself. Nothing happens without a journal file; an entry that
    // would leave the base folder is ignored.
    static void Recover(const std::filesystem::path& journalFile, const std::filesystem::path& baseFolder);

private:
    void RollBack();

    std::filesystem::path m_file;
    std::filesystem::path m_base;
    FSSaveJournal* m_outer = nullptr;
    bool m_joined = false;
    bool m_done = false;
    bool m_failed = false;
    std::string m_error;
    std::vector<std::filesystem::path> m_staged; // relative to the base folder
    std::vector<std::function<void()>> m_rollbacks;
};

// Renames a regular file; an existing destination file is replaced.
bool FSMoveFile(const std::filesystem::path& source, const std::filesystem::path& destination);
// Copies the tree below source into destination, merging into what is there.
// why, when given, gets the system's reason of a failure (as FSMoveDirectory's).
bool FSCopyDirectory(const std::filesystem::path& source, const std::filesystem::path& destination,
                     std::string* why = nullptr);
// Removes the path and everything below it; true when nothing is there.
bool FSRemoveDirectory(const std::filesystem::path& path);
// Renames a folder, removing an existing destination first.
bool FSMoveDirectory(const std::filesystem::path& source, const std::filesystem::path& destination,
                     std::string* why = nullptr);
// Copies one regular file, creating missing parent folders; with
// FS_COPY_NEW_NAME the destination is updated to the name used.
bool FSCopyFile(const std::filesystem::path& source, std::filesystem::path& destination, FSCopyTypes type);

// The path's text with every backslash turned into "/".
std::string FSFormattedPath(const std::filesystem::path& path);
// The file's size, or all bits set when it cannot be read.
uint64_t FSFileSize(const std::filesystem::path& path);

// One pass over the regular files directly in a folder.
bool FSRemoveFilesStartingWith(const std::filesystem::path& folder, const std::string& prefix);
bool FSRemoveFilesByFunc(const std::filesystem::path& folder, const FSFilePredicate& remove);
bool FSRenameFilesByFunc(const std::filesystem::path& folder, const FSFileNamer& namer);
bool FSCopyFilesByFunc(const std::filesystem::path& folder, const FSFileNamer& namer);
bool FSRenameFilesStartingWith(const std::filesystem::path& folder, const std::string& prefix,
                               const std::string& replacement);
std::vector<std::filesystem::path> FSListFilesWithName(const std::filesystem::path& folder, const std::string& name);
std::vector<std::filesystem::path> FSListFilesStartingWith(const std::filesystem::path& folder,
                                                           const std::string& prefix);
// The stems of the folders directly in a folder.
std::vector<std::string> FSListDirectoryFolders(const std::filesystem::path& folder);

// Packs the tree below source (not the folder itself) into a zip archive,
// folders before their contents; onEntry runs once per walked entry that was
// not refused, and onWritten (when given) the share of the archive written
// as its bytes are deflated, after the walk. False when the archive could
// not be written completely: then an archive that was there before is left
// as it was, none is left otherwise, and why says what failed with the
// system's reason.
bool FSZipDirectory(const std::filesystem::path& source, const std::filesystem::path& archive,
                    const std::function<void()>& onEntry, std::string* why = nullptr,
                    const std::function<void(double share)>& onWritten = {});
// Unpacking leaves at least this much free on the target's disk.
constexpr uint64_t kUnzipKeepFree = 512ull << 20;
// The most bytes an entry of this name (with "/" separators) can hold in the
// archives of its caller; the largest uint64_t when its kind has no bound.
using FSEntryBound = std::function<uint64_t(const std::string& name)>;
// An entry of an archive as its header declares it.
struct FSDeclaredEntry {
    std::string name; // with "/" separators
    uint64_t size = 0;
};
// The caller's bound on what an archive's entries declare together (what a
// project of them can hold, what memory allows): the reason to refuse the
// archive, or "" to unpack it.
using FSArchiveCheck = std::function<std::string(const std::vector<FSDeclaredEntry>& entries)>;
// Unpacks an archive into a new folder beside it named after its stem
// (stem_1, stem_2 ... when taken) and sets folder to that path. Entries that
// would land outside that folder are refused; the folders above an entry are
// made as it is unpacked (inside the folder, never through a link), so
// archives without folder entries unpack too. progress goes to
// (k + 1) / entries after each entry and is not reset at the start. The
// whole unpack is bounded before a byte is written: an entry that declares
// more than entryBound gives for its name, entries that together declare
// what wholeCheck refuses (its reason is why), or more than the disk can
// hold while keeping keepFree free, refuse the archive; an entry that yields more bytes than it declares stops the
// unpacking. Whatever stops it, the new folder is removed and why says what
// failed: "damaged archive (REASON)" when the archive's bytes are at fault,
// else the system's reason.
bool FSUnzipDirectory(const std::filesystem::path& archive, std::atomic<float>& progress, std::string& folder,
                      std::string* why = nullptr, uint64_t keepFree = kUnzipKeepFree,
                      const FSEntryBound& entryBound = {}, const FSArchiveCheck& wholeCheck = {});
