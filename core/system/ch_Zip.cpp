// ZipWriter and ZipReader on libzip.
#include "core/system/ch_Zip.h"

#include "core/system/ch_FileSystem.h"

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace AppCore {

namespace {

// The end-of-central-directory record of an archive without entries: libzip
// removes the file instead of writing an empty archive.
bool WriteEmptyArchive(const std::string& path)
{
    // The 18 bytes not listed are zero, which in this record means no entries, an empty directory
    // and no comment.
    static const unsigned char record[22] = {'P', 'K', 5, 6};
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    bool ok = ::write(fd, record, sizeof(record)) == static_cast<ssize_t>(sizeof(record));
    // close stands first so that it runs even after a failed write; its own failure counts too.
    return ::close(fd) == 0 && ok;
}

// libzip's text for an error ("Write error: No space left on device").
std::string ErrorText(zip_error_t* error)
{
    const char* text = zip_error_strerror(error);
    return text ? text : "unknown error";
}

std::string ErrorText(int code)
{
    // zip_open hands back a bare code, as there is no archive object to ask. Initialising from
    // that code also picks up errno for system errors, so this must run before anything else
    // changes errno. The text is copied before zip_error_fini can release it.
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = ErrorText(&error);
    zip_error_fini(&error);
    return text;
}

// The archive's own bytes are at fault, not the system.
bool ArchiveFault(int code)
{
    switch (code) {
    case ZIP_ER_CRC:
    case ZIP_ER_ZLIB:
    case ZIP_ER_EOF:
    case ZIP_ER_NOZIP:
    case ZIP_ER_INCONS:
    case ZIP_ER_COMPNOTSUPP:
    case ZIP_ER_ENCRNOTSUPP:
    case ZIP_ER_MULTIDISK:
    case ZIP_ER_COMPRESSED_DATA:
        return true;
    // Failures to open, read or allocate end up here, so they are reported as the system's and
    // IsDamaged stays false.
    default:
        return false;
    }
}

// Repeats write until all bytes are out, since one call may take only part of them. On false errno
// holds the reason, which ExtractToFile turns into its message.
bool WriteAll(int fd, const char* bytes, zip_int64_t count)
{
    while (count > 0) {
        ssize_t done = ::write(fd, bytes, static_cast<size_t>(count));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            // A write of 0 bytes sets no errno, so one is supplied for the caller's message.
            if (done == 0)
                errno = EIO;
            return false;
        }
        bytes += done;
        count -= done;
    }
    return true;
}

} // namespace

// ------------------------------------------------------------------ ZipWriter

struct ZipWriter::FileSource {
    // Not owned. The writer must stay at its address until libzip frees the source; its deleted
    // copy operations help keep that so.
    ZipWriter* writer;
    std::string path;
    // Size and time are those seen by AddFile and are what libzip is told at Close, when the path
    // is opened again.
    zip_uint64_t size;
    time_t mtime;
    int fd = -1;
    // Keeps the last failure until libzip asks for it with ZIP_SOURCE_ERROR.
    zip_error_t error;
    static zip_int64_t Callback(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command);
};

// "/a/b.zip" gives "/a/.b.zip.saving-", and a bare "b.zip" gives ".b.zip.saving-". Keeping the
// folder matters because rename cannot cross file systems.
std::string ZipWriter::TemporaryPrefix(const std::string& archivePath)
{
    const size_t slash = archivePath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : archivePath.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? archivePath : archivePath.substr(slash + 1);
    return folder + "." + name + ".saving-";
}

ZipWriter::~ZipWriter() { Discard(); }

bool ZipWriter::Open(const std::string& archivePath)
{
    // An archive still in progress is dropped with its temporary before the state is reset, so one
    // writer can be used again.
    Discard();
    m_error.clear();
    m_path = archivePath;
    m_entries = 0;
    m_totalBytes = 0;
    m_readBytes = 0;
    // An archive the user may not write is not replaced, though its folder
    // would let a rename do it.
    struct stat existing {};
    // The result is kept for later too: the mode read here is given to the temporary once it
    // exists.
    const bool exists = ::stat(archivePath.c_str(), &existing) == 0;
    if (exists) {
        // Opened for writing (nothing written) as this process's user.
        const int probe = ::open(archivePath.c_str(), O_WRONLY | O_CLOEXEC);
        if (probe < 0) {
            m_error = std::strerror(errno);
            return false;
        }
        ::close(probe);
    }
    // Nothing is written under the archive's name until the archive is
    // whole: it is made as a temporary beside it (on the same file system)
    // and renamed over it. Making that file now tells an unwritable place
    // at once. It has the permissions a new file gets, or the replaced one's.
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    std::string temporary;
    int fd = -1;
    // A name already taken (EEXIST) leads to another random one, up to 100 times; other errors
    // would only repeat and end the loop at once.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = TemporaryPrefix(archivePath);
        for (int i = 0; i < 6; ++i)
            temporary += letters[random() % (sizeof(letters) - 1)];
        // O_EXCL makes the call fail on an existing file, so the temporary is one this writer
        // created.
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        m_error = std::strerror(errno);
        return false;
    }
    // fchmod is not subject to the umask, unlike the mode given to open. The mask 07777 keeps the
    // permission bits and drops the file type.
    if (exists)
        ::fchmod(fd, existing.st_mode & 07777);
    ::close(fd);
    // Set only once the file exists, because Discard unlinks whatever this names.
    m_temporary = temporary;
    int error = 0;
    // The file already exists with zero bytes; ZIP_TRUNCATE has libzip start a new archive instead
    // of reading it as one.
    m_zip = zip_open(m_temporary.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!m_zip) {
        m_error = ErrorText(error);
        Discard();
        return false;
    }
    return true;
}

bool ZipWriter::AddFolder(const std::string& name)
{
    if (!m_zip || name.empty())
        return false;
    std::string entry = name.back() == '/' ? name : name + "/";
    // libzip refuses a name that is already in the archive, and such an entry is not counted.
    if (zip_dir_add(m_zip, entry.c_str(), ZIP_FL_ENC_GUESS) < 0)
        return false;
    ++m_entries;
    return true;
}

bool ZipWriter::AddFile(const std::string& name, const std::string& filePath)
{
    if (!m_zip || name.empty())
        return false;
    // The bytes are read at Close: check now that the file can be read at all.
    int fd = ::open(filePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    // A folder can also be opened for reading, so the type is checked as well.
    bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    ::close(fd);
    if (!regular)
        return false;
    // On the heap because libzip uses it long after this call returns. Once zip_source_function
    // succeeds, the callback's ZIP_SOURCE_FREE deletes it.
    auto* state = new FileSource{this, filePath, static_cast<zip_uint64_t>(info.st_size), info.st_mtime, -1, {}};
    zip_error_init(&state->error);
    zip_source_t* source = zip_source_function(m_zip, &FileSource::Callback, state);
    if (!source) {
        zip_error_fini(&state->error);
        delete state;
        return false;
    }
    zip_int64_t index = zip_file_add(m_zip, name.c_str(), source, ZIP_FL_ENC_GUESS);
    // Freeing the source runs ZIP_SOURCE_FREE, which deletes state; deleting it here as well would
    // free it twice. After a successful add the archive owns the source.
    if (index < 0) {
        zip_source_free(source);
        return false;
    }
    // Only files that were really added count, as this total is the divisor for the progress
    // share.
    m_totalBytes += static_cast<uint64_t>(info.st_size);
    zip_set_file_compression(m_zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 6);
    ++m_entries;
    return true;
}

bool ZipWriter::Close(const std::function<void(double share)>& onWritten)
{
    if (!m_zip)
        return false;
    // Points at the caller's argument, valid only during this call, hence the reset after writing.
    // An empty function becomes null, which Read tests.
    m_onWritten = onWritten ? &onWritten : nullptr;
    // Below every real share, so that 0 can be told as well.
    m_told = -1;
    bool written = false;
    if (m_entries == 0) {
        // libzip removes the file instead of writing an empty archive.
        zip_discard(m_zip);
        // zip_discard has freed the handle; left set, a later Discard would free it again.
        m_zip = nullptr;
        written = WriteEmptyArchive(m_temporary);
        if (!written)
            m_error = std::strerror(errno);
    } else if (zip_close(m_zip) != 0) {
        // After a failed zip_close the handle is still open: the error is read from it, and m_zip
        // stays set so that Discard below releases it.
        m_error = ErrorText(zip_get_error(m_zip));
    } else {
        m_zip = nullptr;
        written = true;
    }
    m_onWritten = nullptr;
    // The commit is tried only for a fully written temporary. Discard leaves m_error alone, so the
    // reason survives the cleanup.
    if (!written || !CommitTemporary()) {
        Discard();
        return false;
    }
    // Comes after the rename, so it also means the archive is in place. Read may already have told
    // 1.0; for an archive without file bytes this is the only call.
    if (onWritten)
        onWritten(1.0);
    return true;
}

bool ZipWriter::CommitTemporary()
{
    // The bytes reach the disk before the name does, and the name after.
    int fd = ::open(m_temporary.c_str(), O_RDONLY | O_CLOEXEC);
    // fsync works on the file, not on the descriptor that wrote it, so a fresh read-only one will
    // do.
    bool synced = fd >= 0 && ::fsync(fd) == 0;
    // errno is taken before close can change it.
    if (!synced)
        m_error = std::strerror(errno);
    if (fd >= 0)
        ::close(fd);
    if (!synced)
        return false;
    if (::rename(m_temporary.c_str(), m_path.c_str()) != 0) {
        m_error = std::strerror(errno);
        return false;
    }
    // The temporary's name no longer exists; clearing it keeps Discard, which the destructor also
    // runs, from unlinking it.
    m_temporary.clear();
    FSSyncFolder(std::filesystem::path(m_path).parent_path());
    return true;
}

// Can be repeated: each resource is released only if held and then cleared. zip_discard also frees
// the added sources, which deletes their FileSource objects through the callback.
void ZipWriter::Discard()
{
    if (m_zip)
        zip_discard(m_zip);
    m_zip = nullptr;
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
    m_temporary.clear();
}

void ZipWriter::Read(uint64_t bytes)
{
    m_readBytes += bytes;
    if (!m_onWritten || m_totalBytes == 0)
        return;
    // Said at each whole thousandth, rising.
    const int share = static_cast<int>(std::min<uint64_t>(1000, m_readBytes * 1000 / m_totalBytes));
    if (share <= m_told)
        return;
    m_told = share;
    (*m_onWritten)(share / 1000.0);
}

zip_int64_t ZipWriter::FileSource::Callback(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto* source = static_cast<FileSource*>(userdata);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        source->fd = ::open(source->path.c_str(), O_RDONLY | O_CLOEXEC);
        if (source->fd < 0) {
            zip_error_set(&source->error, ZIP_ER_OPEN, errno);
            return -1;
        }
        return 0;
    case ZIP_SOURCE_READ: {
        for (;;) {
            // The cap of 1 GiB keeps the request within what ssize_t can return. Delivering less
            // than asked is allowed; 0 tells libzip the file has ended.
            const ssize_t got = ::read(source->fd, data, static_cast<size_t>(std::min<zip_uint64_t>(length, 1u << 30)));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                zip_error_set(&source->error, ZIP_ER_READ, errno);
                return -1;
            }
            source->writer->Read(static_cast<uint64_t>(got));
            return got;
        }
    }
    case ZIP_SOURCE_CLOSE:
        if (source->fd >= 0)
            ::close(source->fd);
        source->fd = -1;
        return 0;
    case ZIP_SOURCE_STAT: {
        if (length < sizeof(zip_stat_t)) {
            zip_error_set(&source->error, ZIP_ER_INVAL, 0);
            return -1;
        }
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        stat->size = source->size;
        stat->mtime = source->mtime;
        // libzip trusts only the fields flagged here, so a field filled in without its flag is
        // ignored.
        stat->valid = ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&source->error, data, length);
    case ZIP_SOURCE_FREE:
        // The source can be freed without a close before it, so the descriptor is checked here
        // too. Nothing may touch source after the delete.
        if (source->fd >= 0)
            ::close(source->fd);
        zip_error_fini(&source->error);
        delete source;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        // Must match the cases above. Seeking is not listed, so libzip reads the file front to
        // back. The -1 ends the argument list.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&source->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// ------------------------------------------------------------------ ZipReader

ZipReader::~ZipReader() { Close(); }

// Const because Stat and ExtractToFile are; the two members it sets are mutable. Success does not
// clear them, so they describe the last failure.
void ZipReader::Failed(std::string why, bool damaged) const
{
    m_error = std::move(why);
    m_damaged = damaged;
}

bool ZipReader::Open(const std::string& archivePath)
{
    Close();
    int error = 0;
    m_zip = zip_open(archivePath.c_str(), ZIP_RDONLY, &error);
    if (!m_zip)
        Failed(ErrorText(error), ArchiveFault(error));
    return m_zip != nullptr;
}

uint64_t ZipReader::EntryCount() const
{
    if (!m_zip)
        return 0;
    zip_int64_t count = zip_get_num_entries(m_zip, 0);
    return count < 0 ? 0 : static_cast<uint64_t>(count);
}

bool ZipReader::Stat(uint64_t index, ZipEntryInfo& info) const
{
    if (!m_zip)
        return false;
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(m_zip, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME) || !stat.name) {
        Failed(ErrorText(zip_get_error(m_zip)), true);
        return false;
    }
    info.name = stat.name;
    // Zip has no separate folder type here: "docs/" is a folder, "docs" a file, matching what
    // AddFolder writes.
    info.isFolder = !info.name.empty() && info.name.back() == '/';
    // An unrecorded size becomes 0, which looks the same as an empty entry.
    info.size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
    return true;
}

bool ZipReader::ExtractToFile(uint64_t index, const std::string& destination, uint64_t maxBytes,
                              bool* tooLarge) const
{
    if (tooLarge)
        *tooLarge = false;
    if (!m_zip)
        return false;
    zip_file_t* entry = zip_fopen_index(m_zip, index, 0);
    if (!entry) {
        zip_error_t* error = zip_get_error(m_zip);
        Failed(ErrorText(error), ArchiveFault(zip_error_code_zip(error)));
        return false;
    }
    // O_NOFOLLOW: a link planted at the destination is never written through.
    int fd = ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        Failed(std::strerror(errno), false);
        zip_fclose(entry);
        return false;
    }
    std::vector<char> chunk(1 << 16);
    bool ok = true;
    uint64_t written = 0;
    for (;;) {
        zip_int64_t got = zip_fread(entry, chunk.data(), chunk.size());
        if (got < 0) {
            // Also a checksum mismatch at the end of the data.
            zip_error_t* error = zip_file_get_error(entry);
            Failed(ErrorText(error), ArchiveFault(zip_error_code_zip(error)));
            ok = false;
            break;
        }
        if (got == 0)
            break;
        // written never exceeds maxBytes, so the subtraction cannot wrap, whereas written + got
        // could. With maxBytes 100000 a first chunk of 65536 leaves 34464; a second chunk of 65536
        // is refused whole, leaving 65536 bytes in the file.
        if (static_cast<uint64_t>(got) > maxBytes - written) {
            Failed("the entry holds more bytes than it declares", true);
            ok = false;
            if (tooLarge)
                *tooLarge = true;
            break;
        }
        written += static_cast<uint64_t>(got);
        if (!WriteAll(fd, chunk.data(), got)) {
            Failed(std::strerror(errno), false);
            ok = false;
            break;
        }
    }
    // zip_fclose stands before ok so that the entry is closed on failure too, while ok keeps the
    // first reason from being replaced. The close below follows the same pattern.
    if (zip_fclose(entry) != 0 && ok) {
        Failed("the entry's data is damaged", true);
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        Failed(std::strerror(errno), false);
        ok = false;
    }
    // On false the destination may remain with part of the data; removing it is left to the
    // caller.
    return ok;
}

void ZipReader::Close()
{
    if (m_zip)
        zip_discard(m_zip);  // read-only: nothing to write back
    // Makes a second Close harmless, as when the destructor follows an explicit one.
    m_zip = nullptr;
}

} // namespace AppCore
