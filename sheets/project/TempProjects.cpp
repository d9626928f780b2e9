// Temporary projects: their owners' lock files, their content and the sweep
// of the untouched ones that dead runs left.
#include "sheets/project/TempProjects.h"

#include "core/system/ch_FileSystem.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace Blocks {

namespace {

// Marks temporary projects and running archive saves as in use, compares project folders by
// content, and clears away what dead runs left. Being in use rests on flock: the system drops the
// lock when its holder ends, so a file that is present but unlocked belongs to nobody.
// SweepTempProjects removes a project only when it is not kept, not locked and still byte for byte
// a blank one; SweepDeadArchiveSaves does the like for the partial files of unfinished saves. Full
// contents serve the blank comparison, while marks of size, time and hash tell whether a folder
// still matches its archive.
constexpr const char* kPrefix = "tvo_";
constexpr const char* kLockExtension = ".lock";
constexpr const char* kSaveExtension = ".pending";

// Files that change in every run whatever the user does: the project log and
// the dataframes' scratch files.
bool Ignored(const std::string& relative)
{
    // rfind with position 0 matches only at the start, so a "temp" folder deeper in another path
    // is not ignored.
    return relative == "Settings/Log.txt" || relative.rfind("Sheets_Dataframe/temp/", 0) == 0;
}

// Every file of the folder by relative path and size; false when the folder
// cannot be walked or holds a link (never taken for an untouched project).
bool ListFiles(const fs::path& folder, std::map<std::string, uintmax_t>& files)
{
    std::error_code ec;
    fs::recursive_directory_iterator it(folder, ec), end;
    if (ec)
        return false;
    for (; it != end; it.increment(ec)) {
        if (ec)
            return false;
        // Looks at the entry itself rather than at a link's target, so a link is recognised and
        // fails the whole listing.
        const fs::file_status status = it->symlink_status(ec);
        if (ec || fs::is_symlink(status))
            return false;
        // Folders are not recorded: an extra empty folder makes no difference to a comparison.
        if (fs::is_directory(status))
            continue;
        if (!fs::is_regular_file(status))
            return false;
        const std::string relative = fs::relative(it->path(), folder, ec).generic_string();
        if (ec)
            return false;
        // Comes after the type checks, so a link inside the ignored scratch folder still fails the
        // listing.
        if (Ignored(relative))
            continue;
        const uintmax_t size = it->file_size(ec);
        if (ec)
            return false;
        files.emplace(relative, size);
    }
    return true;
}

bool ReadBytes(const fs::path& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool StartsWith(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

} // namespace

ArchiveSaveRecord::~ArchiveSaveRecord() { End(); }

bool ArchiveSaveRecord::Begin(const fs::path& tempFolder, const fs::path& archive)
{
    // One object holds one record; starting a new one ends the last.
    End();
    // Made and held under a name no sweep reads, then named: a sweep never
    // sees a record before it is held and whole.
    std::string made = (tempFolder / "save_XXXXXX").string();
    // mkostemp replaces the X characters in place, so made then holds the real name, for example
    // save_Ab12Cd, which the rename turns into save_Ab12Cd.pending.
    const int fd = ::mkostemp(made.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const std::string text = archive.string();
    const fs::path named = made + kSaveExtension;
    // The steps run in this order and stop at the first failure. The lock belongs to the open
    // descriptor, not to the name, so it survives the rename.
    bool ok = ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
              ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0 &&
              ::rename(made.c_str(), named.c_str()) == 0;
    if (!ok) {
        ::unlink(made.c_str());
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_path = named;
    return true;
}

void ArchiveSaveRecord::End()
{
    if (m_fd < 0)
        return;
    std::error_code ec;
    // Removed before the descriptor closes: closing first would free the lock and let a sweep take
    // a record that is just ending for a dead one.
    fs::remove(m_path, ec);
    ::close(m_fd);
    m_fd = -1;
    m_path.clear();
}

int SweepDeadArchiveSaves(const fs::path& tempFolder,
                          const std::function<std::string(const std::string& archive)>& temporaryPrefix)
{
    int removed = 0;
    // The records are gathered first, so the folder is not changed while it is being walked.
    std::vector<fs::path> records;
    std::error_code ec;
    for (fs::directory_iterator it(tempFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (StartsWith(name, "save_") && it->path().extension() == kSaveExtension &&
            it->symlink_status(ec).type() == fs::file_type::regular)
            records.push_back(it->path());
    }
    for (const fs::path& record : records) {
        const int fd = ::open(record.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // Held: its program still writes that archive.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        std::string archive;
        const bool read = ReadBytes(record, archive);
        const std::string prefix = read && !archive.empty() ? temporaryPrefix(archive) : std::string();
        // The callback's answer is split into a folder and the start of a file name:
        // "/docs/book.tmp_" gives "/docs" and "book.tmp_", and regular files there with that start
        // are leftovers.
        const fs::path folder = fs::path(prefix).parent_path();
        const std::string start = fs::path(prefix).filename().string();
        std::vector<fs::path> left;
        // An empty start would match every file name, so without a usable prefix nothing is
        // listed.
        if (!start.empty())
            for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
                if (StartsWith(it->path().filename().string(), start) &&
                    it->symlink_status(ec).type() == fs::file_type::regular)
                    left.push_back(it->path());
        // Counts only the leftover files removed; the record itself is not part of the result.
        for (const fs::path& file : left) {
            std::error_code gone;
            if (fs::remove(file, gone))
                ++removed;
        }
        fs::remove(record, ec);
        ::close(fd);
    }
    return removed;
}

TempProjectLock::~TempProjectLock() { Release(); }

fs::path TempProjectLock::LockPath(const fs::path& projectFolder)
{
    fs::path path = projectFolder;
    // Appends instead of replacing an extension: "tvo_a.b" gets "tvo_a.b.lock", and the sweep gets
    // the folder back by dropping the last extension.
    path += kLockExtension;
    return path;
}

bool TempProjectLock::Acquire(const fs::path& projectFolder)
{
    Release();
    const fs::path path = LockPath(projectFolder);
    // An existing lock file is opened and reused; its presence alone means nothing, only the flock
    // decides.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    // Does not wait. When another holder has it, the file is left in place because it is theirs.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_folder = projectFolder;
    return true;
}

void TempProjectLock::Release()
{
    if (m_fd < 0)
        return;
    std::error_code ec;
    // Removed while still held, so no other program takes a lock on a file
    // that is going.
    if (!fs::exists(m_folder, ec) && !ec)
        fs::remove(LockPath(m_folder), ec);
    ::close(m_fd);
    m_fd = -1;
    m_folder.clear();
}

bool TempProjectLock::HeldElsewhere(const fs::path& projectFolder)
{
    // Opened without O_CREAT, so asking never leaves a lock file behind; no file means nobody
    // holds the project.
    const int fd = ::open(LockPath(projectFolder).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    // A lock taken through another descriptor of this same program also counts as held. When the
    // probe gets the lock itself, closing the descriptor gives it back at once.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

ProjectContent ReadProjectContent(const fs::path& folder)
{
    // Empty stands for failure as well as for an empty folder; both the comparison and the sweep
    // refuse an empty content.
    ProjectContent content;
    std::map<std::string, uintmax_t> files;
    if (!ListFiles(folder, files))
        return content;
    for (const auto& [relative, size] : files) {
        std::string bytes;
        if (!ReadBytes(folder / relative, bytes))
            return {};
        content.emplace(relative, std::move(bytes));
    }
    return content;
}

bool HoldsProjectContent(const fs::path& folder, const ProjectContent& content)
{
    std::map<std::string, uintmax_t> files;
    // With equal counts, finding every listed file in content proves that both hold the same set.
    // Names and sizes are settled before any file is read.
    if (content.empty() || !ListFiles(folder, files) || files.size() != content.size())
        return false;
    for (const auto& [relative, size] : files) {
        const auto it = content.find(relative);
        if (it == content.end() || it->second.size() != size)
            return false;
    }
    for (const auto& [relative, bytes] : content) {
        std::string read;
        if (!ReadBytes(folder / relative, read) || read != bytes)
            return false;
    }
    return true;
}

namespace {

// FNV-1a over the file's bytes, read in pieces.
bool HashFile(const fs::path& path, uint64_t& hash)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    hash = 14695981039346656037ull;
    std::vector<char> piece(1 << 16);
    while (in) {
        in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
        // The last read usually comes up short and ends the loop, yet its bytes still count: a
        // file of 100,000 bytes is hashed as 65,536 and then 34,464.
        const std::streamsize got = in.gcount();
        for (std::streamsize i = 0; i < got; ++i)
            hash = (hash ^ static_cast<unsigned char>(piece[static_cast<size_t>(i)])) * 1099511628211ull;
    }
    return !in.bad();
}

} // namespace

ProjectMarks MarkProjectContent(const fs::path& folder, const ProjectMarks& known, bool& ok)
{
    // An unreadable file or time gives up the whole result with ok false, so a caller must look at
    // ok before using the marks.
    ProjectMarks marks;
    std::map<std::string, uintmax_t> files;
    ok = ListFiles(folder, files);
    if (!ok)
        return marks;
    for (const auto& [relative, size] : files) {
        ProjectFileMark mark;
        mark.size = size;
        std::error_code ec;
        mark.changed = fs::last_write_time(folder / relative, ec);
        if (ec) {
            ok = false;
            return {};
        }
        const auto it = known.find(relative);
        // Larger files are not hashed and are later compared by their time of change instead.
        mark.hashed = size <= kHashedFileBytes;
        // Same size and time as in the known marks: the old hash is taken over without reading the
        // file. An empty known forces every file within the limit to be read.
        if (it != known.end() && it->second.size == size && it->second.changed == mark.changed) {
            mark.hashed = it->second.hashed;
            mark.hash = it->second.hash;
        } else if (mark.hashed && !HashFile(folder / relative, mark.hash)) {
            ok = false;
            return {};
        }
        marks.emplace(relative, mark);
    }
    return marks;
}

bool SameProjectContent(const ProjectMarks& a, const ProjectMarks& b)
{
    // The form with both ends also returns false when one side has more files.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        const ProjectFileMark& p = x.second;
        const ProjectFileMark& q = y.second;
        return x.first == y.first && p.size == q.size && p.hashed == q.hashed &&
               (p.hashed ? p.hash == q.hash : p.changed == q.changed);
    });
}

bool SameFileBytes(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    if (!fs::is_regular_file(a, ec) || !fs::is_regular_file(b, ec) || fs::file_size(a, ec) != fs::file_size(b, ec) ||
        ec)
        return false;
    std::ifstream left(a, std::ios::binary), right(b, std::ios::binary);
    if (!left || !right)
        return false;
    std::vector<char> x(1 << 16), y(1 << 16);
    // Equal files of exactly 65,536 bytes need a second round: the first read fills the buffer
    // without meeting the end, the second gets 0 bytes and sets eof on both sides. Two empty files
    // are equal after one round.
    while (left && right) {
        left.read(x.data(), static_cast<std::streamsize>(x.size()));
        right.read(y.data(), static_cast<std::streamsize>(y.size()));
        const std::streamsize got = left.gcount();
        if (got != right.gcount() || !std::equal(x.begin(), x.begin() + got, y.begin()))
            return false;
    }
    return !left.bad() && !right.bad() && left.eof() && right.eof();
}

FileStamp StampOf(const fs::path& file)
{
    FileStamp stamp;
    struct stat info {};
    // A missing path, or one that is not a regular file, gives the default stamp.
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return stamp;
    stamp.exists = true;
    stamp.device = static_cast<uintmax_t>(info.st_dev);
    // Device and inode tell a file put in place of another under the same path from the one
    // stamped earlier, even at equal size and time.
    stamp.inode = static_cast<uintmax_t>(info.st_ino);
    stamp.size = static_cast<uintmax_t>(info.st_size);
    stamp.changedNs = static_cast<int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    return stamp;
}

bool FolderHeldByArchive(const fs::path& folder, const ProjectMarks& archived, const fs::path& archive,
                         const FileStamp& stamp)
{
    // The cheap checks come first: without marks, or once the archive differs from its stamp, the
    // folder is not read.
    if (archived.empty() || !stamp.exists || StampOf(archive) != stamp)
        return false;
    // Every file small enough is read again: a write within the clock's
    // tick of the marks keeps their size and time, never its bytes' hash.
    bool ok = false;
    const ProjectMarks now = MarkProjectContent(folder, {}, ok);
    return ok && SameProjectContent(now, archived);
}

int SweepTempProjects(const fs::path& tempFolder, const ProjectContent& blank, const std::set<fs::path>& keep,
                      const std::string& writtenLast)
{
    // Without a blank project to compare with, nothing can be shown to be untouched, so nothing is
    // swept.
    if (blank.empty())
        return 0;
    // A second form of untouched: the blank project without the file written last, as when a run
    // ended before writing it. If blank has 5 files including that one, a matching folder of the
    // other 4 also goes. The form is dropped when blank lacks the file or has no other.
    ProjectContent beforeLast = blank;
    if (beforeLast.erase(writtenLast) == 0 || beforeLast.empty())
        beforeLast.clear();
    const auto untouched = [&](const fs::path& folder) {
        return HoldsProjectContent(folder, blank) || (!beforeLast.empty() && HoldsProjectContent(folder, beforeLast));
    };
    // Equal paths match directly; equivalent also finds the same folder under another spelling.
    const auto kept = [&keep](const fs::path& folder) {
        std::error_code ec;
        for (const fs::path& path : keep)
            if (path == folder || fs::equivalent(path, folder, ec))
                return true;
        return false;
    };
    std::vector<fs::path> projects, locks;
    std::error_code ec;
    for (fs::directory_iterator it(tempFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (!StartsWith(name, kPrefix))
            continue;
        const fs::file_status status = it->symlink_status(ec);
        if (ec)
            break;
        // Judged without following links, so a link with the prefix goes into neither list.
        if (fs::is_directory(status))
            projects.push_back(it->path());
        else if (fs::is_regular_file(status) && it->path().extension() == kLockExtension)
            locks.push_back(it->path());
    }
    int removed = 0;
    for (const fs::path& folder : projects) {
        // The byte comparison is the costly test and comes last.
        if (kept(folder) || TempProjectLock::HeldElsewhere(folder) || !untouched(folder))
            continue;
        // Held while it goes: a program that starts now cannot take it.
        TempProjectLock lock;
        // Another program may have taken the lock since the test above; the folder is then left to
        // it.
        if (!lock.Acquire(folder))
            continue;
        // With the folder gone, the lock's destructor removes the lock file too at the end of this
        // round; if the folder remains, so does its lock file.
        if (FSRemoveDirectory(folder))
            ++removed;
    }
    // Handles lock files whose folder no longer exists. Some may have gone with their project in
    // the loop above, and removing those again does nothing.
    for (const fs::path& lock : locks) {
        fs::path folder = lock;
        folder.replace_extension();
        std::error_code missing;
        if (fs::exists(folder, missing) || missing || TempProjectLock::HeldElsewhere(folder))
            continue;
        fs::remove(lock, missing);
    }
    return removed;
}

} // namespace Blocks
