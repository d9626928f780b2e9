// The FS family: file and folder operations that report file-system errors
// as "FileSystem Error: ..." lines instead of letting them escape.
#include "core/system/ch_FileSystem.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <limits>
#include <set>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/system/LogManager.h"
#include "core/system/ch_Zip.h"

namespace fs = std::filesystem;

namespace {

// Wraps std::filesystem, POSIX calls and the zip classes in functions that answer with a result
// instead of an exception. Throwing work runs inside Guarded, and passes over one folder go
// through WalkFolder, which takes a visitor. Single files are written to a ".tmp" sibling by
// FSAtomicFileWriter and then renamed into place. While an FSSaveJournal is active on the thread,
// that rename is put off: the journal collects the paths, records them on disk and then renames
// them together. Recover reads such a record after an interruption and finishes or drops the save.
void ReportError(const std::exception& error) { Report::Error(PrintfText("FileSystem Error: %s", error.what())); }

// Runs work, turning a file-system error into the printed line and false;
// why, when given, gets the system's reason ("Permission denied").
template <class Work>
bool Guarded(Work work, std::string* why = nullptr)
{
    // Only exceptions are reported here. A false returned by work passes through silently and
    // leaves why untouched, so work has to give its own reason. The file-system case comes first
    // because its error code holds the bare reason, while what() usually names the paths too.
    try {
        return work();
    } catch (const fs::filesystem_error& error) {
        ReportError(error);
        if (why)
            *why = error.code().message();
        return false;
    } catch (const std::exception& error) {
        ReportError(error);
        if (why)
            *why = error.what();
        return false;
    }
}

bool IsFolder(const fs::path& path)
{
    // With an error code the query doesn't throw; a path that can't be examined simply counts as
    // no folder. Links are followed, so a link to a folder is one.
    std::error_code ec;
    return fs::is_directory(fs::status(path, ec));
}

bool IsRegularFile(const fs::path& path)
{
    std::error_code ec;
    return fs::is_regular_file(fs::status(path, ec));
}

// Something is there, a dangling link included.
bool Occupied(const fs::path& path)
{
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

bool StartsWith(const std::string& text, const std::string& prefix)
{
    // compare clips the range at the end of text, so a text shorter than the prefix is merely
    // unequal. An empty prefix matches every text.
    return text.compare(0, prefix.size(), prefix) == 0;
}

std::string Decimal(uint64_t n)
{
    // The largest 64-bit value has 20 digits, so 24 characters always suffice. to_chars writes no
    // terminating zero, which is why the string is built from the end pointer.
    char digits[24];
    return std::string(digits, std::to_chars(digits, digits + sizeof(digits), n).ptr);
}

// The path of a walked entry below the walked folder, as the walk built it.
std::string RelativeName(const fs::path& entry, const fs::path& root)
{
    // This cuts by length and compares nothing, so entry must come from a walk started at this
    // same root. Root "/a/b" and entry "/a/b/c/d.txt" leave "/c/d.txt", and dropping the leading
    // slash gives "c/d.txt". A root written with a trailing slash gives the same result.
    std::string name = entry.native().substr(root.native().size());
    size_t skip = name.find_first_not_of('/');
    return skip == std::string::npos ? std::string() : name.substr(skip);
}

// True when inner is outer or lies below it (both resolved through links).
bool Within(const fs::path& inner, const fs::path& outer)
{
    std::error_code ec;
    fs::path a = fs::weakly_canonical(inner, ec);
    if (ec)
        return false;
    fs::path b = fs::weakly_canonical(outer, ec);
    if (ec)
        return false;
    // The comparison goes by path elements, not characters: "/a/bc" is not within "/a/b", though
    // its text starts with it. Reaching the end of outer means all its elements matched, which
    // includes the case of equal paths.
    auto mismatch = std::mismatch(b.begin(), b.end(), a.begin(), a.end());
    return mismatch.first == b.end();
}

// One pass over the regular files (or, with folders, the folders) directly in
// a folder. False when it is not a folder or a file-system error stopped it.
template <class Visit>
bool WalkFolder(const fs::path& folder, bool folders, Visit visit)
{
    if (!IsFolder(folder))
        return false;
    return Guarded([&] {
        // The iteration is not recursive. An exception from visit also ends it, and what was done
        // to earlier entries stays done.
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            // The status follows links, so a link to a regular file is visited as a file, while a
            // dangling link is passed over.
            std::error_code ec;
            fs::file_status status = entry.status(ec);
            if (folders ? fs::is_directory(status) : fs::is_regular_file(status))
                visit(entry.path());
        }
        return true;
    });
}

template <class Match>
std::vector<fs::path> ListFiles(const fs::path& folder, Match match)
{
    std::vector<fs::path> found;
    bool ok = WalkFolder(folder, false, [&](const fs::path& file) {
        if (match(file))
            found.push_back(file);
    });
    // A walk that broke off leaves a partial list, which is dropped. An empty result therefore
    // means no match, no such folder or an error.
    if (!ok)
        found.clear();
    return found;
}

// An entry's name with the "\" separators of other writers read as "/".
std::string SlashedName(std::string name)
{
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
}

// A zip entry name that stays inside the folder it is unpacked into: not
// absolute and without ".." elements, with "\" read as a separator.
bool SafeEntryName(const std::string& name)
{
    if (name.empty() || name.front() == '/')
        return false;
    size_t start = 0;
    // Names are checked element by element, so "a/../b" is refused while "a..b" passes. The loop
    // also runs with start equal to the size, which is the empty last element of a name such as
    // "a/", and compare still accepts that offset.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return true;
}

// Makes the folders above an entry inside the target folder, one element at
// a time and never through a link: an archive written without folder entries
// names its files' folders only in their paths. False with why set when an
// element is there as something else than a folder.
bool MakeEntryFolders(const fs::path& target, const std::string& name, std::string& why)
{
    // From here on, at is the open folder reached so far, and each element is made and opened
    // relative to it. Only elements followed by a slash are made: "a/b/c.txt" yields a and a/b,
    // and "a/b/" yields the same two. The target itself must already exist and not be a link.
    int at = ::open(target.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (at < 0) {
        why = std::strerror(errno);
        return false;
    }
    bool made = true;
    size_t start = 0;
    for (size_t end = name.find('/'); made && end != std::string::npos; end = name.find('/', start)) {
        const std::string element = name.substr(start, end - start);
        start = end + 1;
        if (element.empty() || element == ".")
            continue;
        // An element that already exists is no failure here, as earlier entries often share
        // folders. Whether it really is a folder is settled by the openat that follows, which
        // refuses files and links.
        if (::mkdirat(at, element.c_str(), 0777) != 0 && errno != EEXIST) {
            why = std::strerror(errno);
            made = false;
            break;
        }
        const int next = ::openat(at, element.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            why = "damaged archive (the entry " + name + " lies below " + name.substr(0, end) +
                  ", which is no folder)";
            made = false;
        }
        ::close(at);
        // The descriptor moves down one level, or becomes -1 when the open failed. The check after
        // the loop relies on this to close exactly what is still open.
        at = next;
    }
    if (at >= 0)
        ::close(at);
    return made;
}

} // namespace

bool FSMoveFile(const fs::path& source, const fs::path& destination)
{
    if (!IsRegularFile(source))
        return false;
    return Guarded([&] {
        // On POSIX, rename replaces a file already at the destination in one step, and it fails
        // when the two paths lie on different file systems.
        fs::rename(source, destination);
        return true;
    });
}

bool FSCopyDirectory(const fs::path& source, const fs::path& destination, std::string* why)
{
    if (!IsFolder(source))
        return false;
    return Guarded(
        [&] {
            // The destination is made before the walk starts. If it lies inside the source, the
            // walk will meet it, and equivalent can recognise it only when it exists.
            if (!fs::exists(destination))
                fs::create_directories(destination);
            fs::recursive_directory_iterator walk(source), end;
            for (; walk != end; ++walk) {
                const fs::directory_entry& entry = *walk;
                fs::path target = destination / RelativeName(entry.path(), source);
                std::error_code ec;
                fs::file_status status = entry.status(ec);
                if (fs::is_directory(status)) {
                    // A destination inside the source is not copied into itself.
                    if (fs::equivalent(entry.path(), destination, ec)) {
                        walk.disable_recursion_pending();
                        continue;
                    }
                    if (!fs::exists(target))
                        fs::create_directories(target);
                } else if (fs::is_regular_file(status)) {
                    // copy_file refuses an existing target, so the old one is removed first, which
                    // also replaces a link rather than writing through it. If the target is the
                    // source file itself it is kept, and copy_file then fails with an error
                    // instead of the source being lost.
                    if (Occupied(target) && !fs::equivalent(entry.path(), target, ec))
                        fs::remove(target);
                    fs::copy_file(entry.path(), target);
                }
            }
            return true;
        },
        why);
}

bool FSRemoveDirectory(const fs::path& path)
{
    std::error_code ec;
    if (!fs::exists(fs::status(path, ec)))
        return true;
    return Guarded([&] {
        // When path is a symbolic link, remove_all deletes the link and not the folder it points
        // to.
        fs::remove_all(path);
        return true;
    });
}

bool FSMoveDirectory(const fs::path& source, const fs::path& destination, std::string* why)
{
    if (!IsFolder(source))
        return false;
    // Removing a destination that holds the source, or lies inside it, would
    // delete the folder being moved.
    if (Within(source, destination) || Within(destination, source)) {
        Report::Error(PrintfText("FileSystem Error: cannot move %s onto %s", source.c_str(), destination.c_str()));
        return false;
    }
    // A folder can be renamed only onto a missing or empty one, so the destination is cleared
    // first. The result is not checked here, because a destination still in the way makes the
    // rename fail, and that failure fills why.
    FSRemoveDirectory(destination);
    return Guarded(
        [&] {
            fs::rename(source, destination);
            return true;
        },
        why);
}

bool FSCopyFile(const fs::path& source, fs::path& destination, FSCopyTypes type)
{
    if (!IsRegularFile(source))
        return false;
    return Guarded([&] {
        // The copy type matters only when something already stands at the destination. With the
        // name free, missing parent folders are made and the file is copied whatever the type.
        if (!Occupied(destination)) {
            fs::path parent = destination.parent_path();
            if (!parent.empty() && !fs::exists(parent))
                fs::create_directories(parent);
            fs::copy_file(source, destination);
            return true;
        }
        if (type == FS_COPY_OVERWRITE) {
            std::error_code ec;
            // Removing first replaces a link at the destination instead of the file behind it.
            // Source and destination being the same file skips the removal, and copy_file then
            // throws, so the only copy is not deleted.
            if (!fs::equivalent(source, destination, ec))
                fs::remove(destination);
            fs::copy_file(source, destination);
            return true;
        }
        if (type == FS_COPY_NEW_NAME) {
            fs::path parent = destination.parent_path();
            std::string stem = destination.stem().string();
            std::string extension = destination.extension().string();
            for (uint32_t n = 1; n < std::numeric_limits<uint32_t>::max(); ++n) {
                fs::path candidate = parent / (stem + "_" + Decimal(n) + extension);
                if (!Occupied(candidate)) {
                    // The caller learns the chosen name through destination, which is why that
                    // parameter isn't const. With "a.txt" and "a_1.txt" taken, the copy becomes
                    // "a_2.txt".
                    destination = candidate;
                    fs::copy_file(source, destination);
                    return true;
                }
            }
            destination = parent / (stem + extension);
            return false;
        }
        return false;
    });
}

std::string FSFormattedPath(const fs::path& path)
{
    std::string text = path.string();
    for (char& c : text)
        if (c == '\\')
            c = '/';
    return text;
}

uint64_t FSFileSize(const fs::path& path)
{
    std::error_code ec;
    uintmax_t size = fs::file_size(path, ec);
    // The largest value marks a failure, because 0 is the proper size of an empty file. Callers
    // that add up sizes have to test for it first.
    return ec ? std::numeric_limits<uint64_t>::max() : static_cast<uint64_t>(size);
}

bool FSRemoveFilesStartingWith(const fs::path& folder, const std::string& prefix)
{
    return WalkFolder(folder, false, [&](const fs::path& file) {
        // The prefix is held against the name without its extension, so "log" matches "log1.txt"
        // but "log.t" does not match "log.txt".
        if (StartsWith(file.stem().string(), prefix))
            fs::remove(file);
    });
}

bool FSRemoveFilesByFunc(const fs::path& folder, const FSFilePredicate& remove)
{
    return WalkFolder(folder, false, [&](const fs::path& file) {
        // The extension is passed with its dot, and only the last one counts: "a.tar.gz" arrives
        // as "a.tar" and ".gz".
        if (remove(file.stem().string(), file.extension().string())) {
            fs::remove(file);
            DebugTrace("removed: " + file.string());
        }
    });
}

bool FSRenameFilesByFunc(const fs::path& folder, const FSFileNamer& namer)
{
    return WalkFolder(folder, false, [&](const fs::path& file) {
        // The namer returns the whole new file name, extension included, and returning the old
        // name leaves the file alone. A rename that fails is reported and the walk goes on, so
        // true means the folder was gone through, not that each file was renamed.
        fs::path renamed = file.parent_path() / namer(file.stem().string(), file.extension().string());
        if (renamed != file && !FSMoveFile(file, renamed))
            Report::Error(PrintfText("Unable to rename file: %s to %s", file.c_str(), renamed.c_str()));
    });
}

bool FSCopyFilesByFunc(const fs::path& folder, const FSFileNamer& namer)
{
    return WalkFolder(folder, false, [&](const fs::path& file) {
        fs::path copy = file.parent_path() / namer(file.stem().string(), file.extension().string());
        if (copy != file && !FSCopyFile(file, copy, FS_COPY_OVERWRITE))
            Report::Error(PrintfText("Unable to copy file: %s to %s", file.c_str(), copy.c_str()));
    });
}

bool FSRenameFilesStartingWith(const fs::path& folder, const std::string& prefix, const std::string& replacement)
{
    return WalkFolder(folder, false, [&](const fs::path& file) {
        std::string name = file.filename().string();
        if (!StartsWith(name, prefix))
            return;
        // Here the prefix is matched against the full file name, so it may reach into the
        // extension. Prefix "old" with replacement "new" turns "old_1.txt" into "new_1.txt".
        fs::path renamed = file.parent_path() / (replacement + name.substr(prefix.size()));
        if (!FSMoveFile(file, renamed))
            Report::Error(PrintfText("Unable to rename file: %s to %s", file.c_str(), renamed.c_str()));
    });
}

std::vector<fs::path> FSListFilesWithName(const fs::path& folder, const std::string& name)
{
    // The extension is ignored: "map" finds both "map.txt" and "map.json", but not "map2.txt".
    return ListFiles(folder, [&](const fs::path& file) { return file.stem() == fs::path(name); });
}

std::vector<fs::path> FSListFilesStartingWith(const fs::path& folder, const std::string& prefix)
{
    return ListFiles(folder, [&](const fs::path& file) { return StartsWith(file.stem().string(), prefix); });
}

std::vector<std::string> FSListDirectoryFolders(const fs::path& folder)
{
    std::vector<std::string> found;
    bool ok = WalkFolder(folder, true, [&](const fs::path& sub) { found.push_back(sub.stem().string()); });
    if (!ok)
        found.clear();
    return found;
}

bool FSZipDirectory(const fs::path& source, const fs::path& archive, const std::function<void()>& onEntry,
                    std::string* why, const std::function<void(double share)>& onWritten)
{
    const auto fail = [why](const std::string& reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (!IsFolder(source)) {
        Report::Error(PrintfText("Zip Error: Not a directory: %s", source.c_str()));
        return fail("not a folder: " + source.string());
    }
    AppCore::ZipWriter writer;
    if (!writer.Open(archive.string())) {
        Report::Error(PrintfText("Zip Error: Unable to create archive: %s: %s", archive.c_str(), writer.Error().c_str()));
        return fail(writer.Error());
    }
    // The archive may lie inside the packed folder: it never packs itself,
    // neither the one it replaces nor its temporary.
    struct stat self {}, temporary {};
    // Both files are looked up after Open, when the writer's temporary can be there. Device and
    // inode numbers are compared rather than paths, since one file can be reached under several
    // names.
    bool haveSelf = ::stat(archive.c_str(), &self) == 0;
    bool haveTemporary = ::stat(writer.TemporaryPath().c_str(), &temporary) == 0;

    std::string skipped;
    std::string walkError;
    bool walked = Guarded(
        [&] {
            for (const fs::directory_entry& entry : fs::recursive_directory_iterator(source)) {
                std::string name = RelativeName(entry.path(), source);
                std::error_code ec;
                fs::file_status status = entry.status(ec);
                if (fs::is_directory(status)) {
                    if (!writer.AddFolder(name + "/")) {
                        Report::Error(PrintfText("Zip Error: Unable to add directory: %s", entry.path().c_str()));
                        // The walk goes on after a failed entry so that each failure gets its own
                        // report line, while skipped keeps just the last name for why. Any
                        // non-empty value makes the whole packing fail below.
                        skipped = name + "/";
                        continue;
                    }
                } else if (fs::is_regular_file(status)) {
                    struct stat info {};
                    const bool known = ::stat(entry.path().c_str(), &info) == 0;
                    bool isSelf = known && ((haveSelf && info.st_dev == self.st_dev && info.st_ino == self.st_ino) ||
                                            (haveTemporary && info.st_dev == temporary.st_dev &&
                                             info.st_ino == temporary.st_ino));
                    if (!isSelf && !writer.AddFile(name, entry.path().string())) {
                        Report::Error(PrintfText("Zip Error: Unable to add file: %s", entry.path().c_str()));
                        skipped = name;
                        continue;
                    }
                }
                // Called for entries that were passed over as well, such as the archive itself,
                // but not for those that could not be added.
                onEntry();
            }
            return true;
        },
        &walkError);
    // An archive without some of the folder's files is no copy of it: what
    // was there before stays, and nothing half-made is left.
    if (!walked)
        return fail(walkError);
    if (!skipped.empty()) {
        writer.Discard();
        return fail("could not add " + skipped);
    }
    if (!writer.Close(onWritten)) {
        Report::Error(PrintfText("Zip Error: Unable to write archive: %s: %s", archive.c_str(), writer.Error().c_str()));
        return fail(writer.Error());
    }
    return true;
}

bool FSUnzipDirectory(const fs::path& archive, std::atomic<float>& progress, std::string& folder, std::string* why,
                      uint64_t keepFree, const FSEntryBound& entryBound, const FSArchiveCheck& wholeCheck)
{
    const auto say = [why](const std::string& reason) {
        if (why)
            *why = reason;
    };
    if (!IsRegularFile(archive)) {
        Report::Error(PrintfText("Unzip Error: Not a file: %s", archive.c_str()));
        say("not a file");
        return false;
    }
    // Made by this call: taken away again when the unpacking fails, so no
    // half-made project is left beside the archive.
    fs::path made;
    // The reason of an exception is collected apart from those given through say, and takes
    // precedence after the guarded part when there is one.
    std::string thrown;
    const bool unpacked = Guarded(
        [&] {
            fs::path parent = archive.parent_path();
            std::string stem = archive.stem().string();
            fs::path target = parent / stem;
            std::string extension = target.extension().string();
            // The first free name is taken: for "maps.zip" this is "maps", then "maps_1", "maps_2"
            // and so on. Occupied also sees dangling links, so none of those is unpacked through.
            for (uint32_t n = 1; Occupied(target); ++n) {
                if (n == std::numeric_limits<uint32_t>::max()) {
                    say("every folder name beside it is taken");
                    return false;
                }
                target = parent / (stem + "_" + Decimal(n) + extension);
            }
            folder = target.string();
            // create_directory answers false when the folder exists already, which here means it
            // appeared after the check above. As made is still empty then, the cleanup at the end
            // won't delete a folder this call did not create.
            if (!fs::create_directory(target)) {
                Report::Error(PrintfText("Unzip Error: Could not make directory: %s", target.c_str()));
                say("the folder " + target.filename().string() + " was made meanwhile");
                return false;
            }
            made = target;

            // An archive is outside input: what it unpacks to is bounded by the
            // sizes its entries declare, and those by the disk's free space.
            const auto refuse = [&](const std::string& reason) {
                Report::Error(PrintfText("Unzip Error: %s", reason.c_str()));
                say(reason);
                return false;
            };
            // The reader's reason, named as the archive's fault when it is.
            const auto reason = [](const AppCore::ZipReader& reader, const std::string& what) {
                return reader.IsDamaged() ? "damaged archive (" + what + reader.Error() + ")" : what + reader.Error();
            };
            AppCore::ZipReader reader;
            if (!reader.Open(archive.string()))
                return refuse(reason(reader, ""));
            uint64_t count = reader.EntryCount();
            uint64_t declared = 0;
            std::vector<FSDeclaredEntry> entries;
            // Each entry holds what it declares, within what an entry of its
            // kind can be (a header that declares more is no honest one).
            for (uint64_t k = 0; k < count; ++k) {
                AppCore::ZipEntryInfo info;
                // Skipping is enough in this pass, because the second one asks for the same entry
                // again and refuses the archive if that fails.
                if (!reader.Stat(k, info))
                    continue;
                const uint64_t most = entryBound ? entryBound(SlashedName(info.name))
                                                 : std::numeric_limits<uint64_t>::max();
                if (info.size > most) {
                    Report::Error(PrintfText("Unzip Error: The entry %s declares %s bytes", info.name.c_str(),
                                             Decimal(info.size).c_str()));
                    say("damaged archive (the entry " + SlashedName(info.name) + " declares " + Decimal(info.size) +
                        " bytes, more than the " + Decimal(most) + " it can hold)");
                    return false;
                }
                // The sum stops at the largest value instead of wrapping round to a small one that
                // would pass the space check. With 10 left to the maximum and an entry of 50, only
                // 10 is added.
                declared += std::min(info.size, std::numeric_limits<uint64_t>::max() - declared);
                if (wholeCheck)
                    entries.push_back({SlashedName(info.name), info.size});
            }
            // The check gets all the entries at once, before any is extracted, and returns an
            // empty string to accept them.
            if (wholeCheck)
                if (std::string refused = wholeCheck(entries); !refused.empty())
                    return refuse(refused);
            std::set<std::string> folderEntries;
            std::error_code spaceError;
            const fs::space_info space = fs::space(target, spaceError);
            // The values are unsigned, so available space below keepFree must be ruled out before
            // subtracting. With 100 bytes available and 30 to keep, an archive may declare up to
            // 70.
            if (!spaceError && (space.available < keepFree || declared > space.available - keepFree))
                return refuse("The archive unpacks to " + Decimal(declared) + " bytes; that would leave less than " +
                              Decimal(keepFree) + " bytes free on the disk");
            for (uint64_t k = 0; k < count; ++k) {
                AppCore::ZipEntryInfo info;
                if (!reader.Stat(k, info)) {
                    Report::Error("Unzip Error: Could not get info about file archive.");
                    say(reason(reader, ""));
                    return false;
                }
                const std::string name = SlashedName(info.name);
                std::string joined = target.string() + "/" + name;
                // This has to come before the folders are made, as MakeEntryFolders would itself
                // step through a ".." element. It also refuses empty names, which the call to
                // name.back() further down depends on.
                if (!SafeEntryName(name)) {
                    Report::Error(PrintfText("Unzip Error: Could not extract to file: %s", joined.c_str()));
                    say("damaged archive (the entry " + name + " would land outside the project)");
                    return false;
                }
                if (std::string folderWhy; !MakeEntryFolders(target, name, folderWhy)) {
                    Report::Error(PrintfText("Unzip Error: Could not make directory for: %s: %s", joined.c_str(),
                                             folderWhy.c_str()));
                    say(folderWhy);
                    return false;
                }
                if (name.back() == '/') {
                    // Made above when a file came first; named twice is no archive this program wrote.
                    if (!folderEntries.insert(name).second) {
                        Report::Error(PrintfText("Unzip Error: Could not make directory: %s", joined.c_str()));
                        say("damaged archive (the folder " + name + " is in it twice)");
                        return false;
                    }
                } else if (bool tooLarge = false; !reader.ExtractToFile(k, joined, info.size, &tooLarge)) {
                    // The declared size is the limit handed to the extraction, so the totals
                    // checked earlier hold for what is really written. An entry that goes beyond
                    // it gets its own message rather than the reader's error.
                    if (tooLarge)
                        return refuse("The entry " + name + " holds more than the " + Decimal(info.size) +
                                      " bytes it declares");
                    Report::Error(PrintfText("Unzip Error: Could not extract to file: %s", joined.c_str()));
                    say(reason(reader, name + ": "));
                    return false;
                }
                // With 4 entries the value goes 0.25, 0.5, 0.75, 1. Relaxed order is enough for a
                // number that is only displayed or polled and publishes no other data.
                progress.store(static_cast<float>(k + 1) / static_cast<float>(count), std::memory_order_relaxed);
            }
            return true;
        },
        &thrown);
    if (!thrown.empty())
        say(thrown);
    if (!unpacked && !made.empty()) {
        // The error code form keeps a failing cleanup from throwing out of the function, which has
        // left Guarded by now.
        std::error_code ec;
        fs::remove_all(made, ec);
    }
    return unpacked;
}

bool FSIsPlainFileName(std::string_view name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // The bytes are read as unsigned so that those of UTF-8 letters, 0x80 and above, don't turn
    // negative and fall under the control character test.
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\')
            return false;
    return true;
}

bool FSWriteFileAtomically(const fs::path& path, std::string_view bytes, std::string& error)
{
    // The first failing step ends the chain, and error is written only then. While a journal is
    // active, true can mean that the bytes are staged and path still has its old content.
    FSAtomicFileWriter writer;
    if (writer.Open(path) && writer.Write(bytes) && writer.Commit())
        return true;
    error = writer.Error();
    return false;
}

FSAtomicFileWriter::~FSAtomicFileWriter()
{
    Abandon();
}

bool FSAtomicFileWriter::Fail()
{
    // This must run directly after the failing call, since the reason is read from errno and
    // Abandon may change it. The first error is kept. An active journal is marked as failed too,
    // so that its Commit rolls the whole save back.
    if (!m_failed)
        m_error = std::strerror(errno);
    m_failed = true;
    Abandon();
    if (FSSaveJournal* journal = FSSaveJournal::Active())
        journal->Fail(m_path.string() + ": " + m_error);
    return false;
}

void FSAtomicFileWriter::Abandon()
{
    // An open descriptor is the sign that the temporary file still belongs to this writer. Commit
    // resets it, so destroying a writer afterwards leaves a staged file in place.
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
        std::error_code ec;
        fs::remove(m_temporary, ec);
    }
}

bool FSAtomicFileWriter::Open(const fs::path& path)
{
    Abandon();
    m_failed = false;
    m_error.clear();
    m_path = path;
    // A sibling lies in the same folder, so the later rename normally stays within one file
    // system. The journal builds the same ".tmp" name on its own in Commit, RollBack and Recover,
    // and all of them must agree.
    m_temporary = path.string() + ".tmp";
    // The temporary file is made anew: whatever stands at its name (a
    // leftover, or a symbolic link planted in a project folder) is removed
    // first, never written through. The rename replaces a link at path
    // itself, not the file it points to.
    if (::unlink(m_temporary.c_str()) != 0 && errno != ENOENT)
        return Fail();
    // O_EXCL makes the open fail if something took the name again after the unlink.
    m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (m_fd < 0)
        return Fail();
    return true;
}

bool FSAtomicFileWriter::Write(std::string_view bytes)
{
    if (m_failed || m_fd < 0)
        return false;
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(m_fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // A write of zero bytes sets no errno, so one is supplied for the message that Fail
            // builds.
            if (n == 0)
                errno = EIO;
            return Fail();
        }
        // write may take only part of the bytes, and the loop continues from there. Empty input
        // writes nothing and succeeds.
        written += static_cast<size_t>(n);
    }
    return true;
}

bool FSAtomicFileWriter::Commit()
{
    if (m_failed || m_fd < 0)
        return false;
    // The content has to be on disk before the rename. In the other order, a crash could leave the
    // new name pointing at incomplete data.
    if (::fsync(m_fd) != 0)
        return Fail();
    const int fd = m_fd;
    // The member is cleared before the close, so Abandon cannot close the same number a second
    // time. Abandon then no longer removes the temporary file either, which is why the failure
    // branches below do it themselves.
    m_fd = -1;
    FSSaveJournal* journal = FSSaveJournal::Active();
    if (::close(fd) != 0) {
        m_error = std::strerror(errno);
        m_failed = true;
        std::error_code ec;
        fs::remove(m_temporary, ec);
        if (journal)
            journal->Fail(m_path.string() + ": " + m_error);
        return false;
    }
    // Within a save of many files the rename waits for the journal.
    if (journal && journal->Stage(m_path))
        return true;
    // Reached when no journal is active or when Stage declined the path as lying outside its base
    // folder. The file then takes its place at once.
    std::error_code ec;
    fs::rename(m_temporary, m_path, ec);
    if (!ec)
        return true;
    // The message is taken before the removal below reuses ec.
    m_error = ec.message();
    m_failed = true;
    fs::remove(m_temporary, ec);
    return false;
}

// ---- Saves of many files ----

void FSSyncFolder(const fs::path& folder)
{
    // Syncing a folder is what makes renames and removals in it last through a power loss. The
    // parent of a bare file name is empty and stands for the current folder. Failures are ignored,
    // as the callers go on either way.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

namespace {

// Each thread has its own active journal, which lets writers find it without being handed one and
// keeps saves on different threads apart.
thread_local FSSaveJournal* t_journal = nullptr;

constexpr std::string_view kJournalHead = "Tarvo save journal 1\n";

// A path as the journal holds it: its length, a blank, the bytes, a line end.
void AppendPath(std::string& text, const fs::path& path)
{
    // With the length in front, a path may itself contain blanks and line ends: "a b.txt" is
    // stored as "7 a b.txt" and a line end.
    const std::string bytes = path.string();
    text += std::to_string(bytes.size());
    text += ' ';
    text += bytes;
    text += '\n';
}

// Reads one path written by AppendPath at offset at; false when the text
// ends before it does.
bool ReadPath(const std::string& text, size_t& at, fs::path& path)
{
    const size_t blank = text.find(' ', at);
    if (blank == std::string::npos)
        return false;
    size_t length = 0;
    // The number must fill the text up to the blank. The length is first tested against what
    // remains, so the subtraction after it cannot wrap. For "7 a b.txt" and its line end at offset
    // 0, the blank is at 1, the path starts at 2, and at moves to 10, just past the line end.
    const auto [end, ec] = std::from_chars(text.data() + at, text.data() + blank, length);
    if (ec != std::errc() || end != text.data() + blank || length > text.size() - blank - 1 ||
        text.size() - blank - 1 - length < 1 || text[blank + 1 + length] != '\n')
        return false;
    path = text.substr(blank + 1, length);
    at = blank + 2 + length;
    return true;
}

} // namespace

FSSaveJournal::FSSaveJournal(fs::path journalFile, fs::path baseFolder)
    : m_file(std::move(journalFile)), m_base(std::move(baseFolder).lexically_normal()), m_outer(t_journal)
{
    // A journal opened while another is active on this thread joins it. Active keeps returning the
    // outer one, so nested saves become part of a single commit.
    m_joined = m_outer != nullptr;
    if (!m_joined)
        t_journal = this;
}

FSSaveJournal::~FSSaveJournal()
{
    // Leaving the scope without a Commit undoes the save, so an early return needs no cleanup of
    // its own. A joined journal leaves this to the outer one.
    if (!m_done && !m_joined)
        RollBack();
    if (!m_joined)
        t_journal = m_outer;
}

FSSaveJournal* FSSaveJournal::Active() { return t_journal; }

bool FSSaveJournal::Stage(const fs::path& path)
{
    FSSaveJournal* owner = this;
    while (owner->m_outer && owner->m_joined)
        owner = owner->m_outer;
    // The comparison is purely textual and doesn't look at the disk. With base "/p", "/p/a/x.txt"
    // becomes "a/x.txt", while "/q/x.txt" becomes "../q/x.txt" and is declined, leaving the rename
    // to the writer.
    const fs::path relative = path.lexically_normal().lexically_relative(owner->m_base);
    if (relative.empty() || relative.is_absolute() || *relative.begin() == "..")
        return false;
    // A file written twice in one save (the project settings, by a pane's
    // save and by the project's) has one temporary file: the later bytes.
    if (std::find(owner->m_staged.begin(), owner->m_staged.end(), relative) == owner->m_staged.end())
        owner->m_staged.push_back(relative);
    return true;
}

std::vector<fs::path> FSSaveJournal::StagedFiles() const
{
    const FSSaveJournal* owner = this;
    while (owner->m_outer && owner->m_joined)
        owner = owner->m_outer;
    std::vector<fs::path> files;
    for (const fs::path& relative : owner->m_staged)
        files.push_back(owner->m_base / relative);
    return files;
}

void FSSaveJournal::Fail(const std::string& why)
{
    // A failure travels from a joined journal out to the one that commits, so no part of the save
    // goes through. Each journal keeps the first reason it was given.
    for (FSSaveJournal* journal = this; journal; journal = journal->m_joined ? journal->m_outer : nullptr) {
        if (!journal->m_failed)
            journal->m_error = why;
        journal->m_failed = true;
    }
}

void FSSaveJournal::OnRollback(std::function<void()> action)
{
    FSSaveJournal* owner = this;
    while (owner->m_outer && owner->m_joined)
        owner = owner->m_outer;
    // Actions registered on a joined journal go to the outer one, as the save they belong to can
    // still fail after the inner journal is finished. They run in the order they were added.
    owner->m_rollbacks.push_back(std::move(action));
}

void FSSaveJournal::RollBack()
{
    // Set first so that the destructor won't roll back again. Only temporary files are removed
    // below; the real ones have not been renamed yet.
    m_done = true;
    std::error_code ec;
    for (const fs::path& relative : m_staged)
        fs::remove((m_base / relative).string() + ".tmp", ec);
    m_staged.clear();
    std::vector<std::function<void()>> actions;
    // The list is moved out before it is run, so an action that registers another one does not
    // disturb the loop.
    actions.swap(m_rollbacks);
    for (const auto& action : actions)
        action();
}

bool FSSaveJournal::Commit()
{
    // A joined journal writes and renames nothing, since its files are staged with the outer one,
    // whose Commit decides over them.
    if (m_joined)
        return !m_failed;
    if (m_done)
        return false;
    if (m_failed) {
        RollBack();
        return false;
    }
    m_done = true;
    // The journal steps down before it writes its own file. Otherwise the writer used below would
    // find it active and try to stage the journal file instead of putting it in place.
    t_journal = m_outer;
    if (m_staged.empty())
        return true;
    // The temporary files' names reach the disk before the journal names them.
    std::vector<fs::path> folders;
    for (const fs::path& relative : m_staged)
        folders.push_back((m_base / relative).parent_path());
    // Sorting brings equal folders together for unique, so that a folder with many staged files is
    // synced just once.
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    for (const fs::path& folder : folders)
        FSSyncFolder(folder);
    std::string text(kJournalHead);
    for (const fs::path& relative : m_staged)
        AppendPath(text, relative);
    // The closing count lets Recover tell a complete journal from a cut one. For "a.txt" and "b
    // c.txt", the lines after the head are "5 a.txt", "7 b c.txt" and "end 2".
    text += "end " + std::to_string(m_staged.size()) + "\n";
    // The journal is itself replaced safely: whole, or not there.
    FSAtomicFileWriter writer;
    if (!writer.Open(m_file) || !writer.Write(text) || !writer.Commit()) {
        m_error = m_file.string() + ": " + writer.Error();
        m_failed = true;
        m_done = false;
        RollBack();
        return false;
    }
    // The journal's name must be on disk before the first file is renamed. Otherwise a crash could
    // leave some files new and others old with no record of which remain.
    FSSyncFolder(m_file.parent_path());
    // From here the save is made: an interruption is finished by Recover.
    bool renamed = true;
    std::error_code ec;
    for (const fs::path& relative : m_staged) {
        const fs::path path = m_base / relative;
        fs::rename(path.string() + ".tmp", path, ec);
        // The other files are still renamed after a failure, as the save can't be undone once one
        // has been replaced. The first error is the one kept.
        if (ec && renamed) {
            m_error = path.string() + ": " + ec.message();
            renamed = false;
        }
    }
    // The renames have to last before the journal goes, because until then it is the only means of
    // finishing them.
    for (const fs::path& folder : folders)
        FSSyncFolder(folder);
    fs::remove(m_file, ec);
    FSSyncFolder(m_file.parent_path());
    m_staged.clear();
    // The rollback actions are dropped without being run, since their purpose ended when the
    // journal was in place.
    m_rollbacks.clear();
    return renamed;
}

void FSSaveJournal::Recover(const fs::path& journalFile, const fs::path& baseFolder)
{
    std::error_code ec;
    // The status is that of the name itself, so a symbolic link is not read as a journal. With no
    // journal there is nothing to recover.
    if (!fs::is_regular_file(fs::symlink_status(journalFile, ec)))
        return;
    std::string text;
    if (std::FILE* file = std::fopen(journalFile.c_str(), "rb")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            text.append(buffer, n);
        std::fclose(file);
    }
    std::vector<fs::path> entries;
    bool whole = false;
    if (text.compare(0, kJournalHead.size(), kJournalHead) == 0) {
        size_t at = kJournalHead.size();
        for (;;) {
            // Path lines begin with a digit, so the closing line can't be mistaken for one. It
            // must match to the very end of the text, and therefore a wrong count or extra bytes
            // make the journal count as incomplete.
            if (text.compare(at, 4, "end ") == 0) {
                whole = text.compare(at, std::string::npos, "end " + std::to_string(entries.size()) + "\n") == 0;
                break;
            }
            fs::path relative;
            if (!ReadPath(text, at, relative))
                break;
            entries.push_back(std::move(relative));
        }
    }
    std::vector<fs::path> folders;
    for (const fs::path& relative : entries) {
        // The rule Stage applies is checked again, because these paths come from a file on disk.
        // Entries that would leave the base folder are skipped.
        const fs::path normal = relative.lexically_normal();
        if (normal.empty() || normal.is_absolute() || *normal.begin() == "..")
            continue;
        const fs::path path = baseFolder / normal;
        // A complete journal means the temporary files were already fully written, so their
        // renames are finished here. One that is missing was normally renamed before the
        // interruption. With an incomplete journal no rename had begun, so the temporaries it
        // names are removed and the old files stay.
        const fs::path temporary = path.string() + ".tmp";
        // A name the journal gives holds nothing but the file it renames.
        if (whole && fs::is_regular_file(fs::symlink_status(temporary, ec)))
            fs::rename(temporary, path, ec);
        else if (!whole)
            fs::remove(temporary, ec);
        folders.push_back(path.parent_path());
    }
    for (const fs::path& folder : folders)
        FSSyncFolder(folder);
    // The journal goes last, after the folders are synced. If recovery is itself interrupted, the
    // next run can repeat it, as files already renamed no longer have a temporary.
    fs::remove(journalFile, ec);
    FSSyncFolder(journalFile.parent_path());
}
