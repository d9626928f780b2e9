// A small zip archive writer and reader over libzip: folder and file entries
// added from disk by path, entries extracted to disk by path in chunks.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

typedef struct zip zip_t;

namespace AppCore {

class ZipWriter {
public:
    ZipWriter() = default;
    ~ZipWriter();
    ZipWriter(const ZipWriter&) = delete;
    ZipWriter& operator=(const ZipWriter&) = delete;

    // Starts an archive that Close puts at archivePath, replacing what is
    // there; false when it cannot be started. Until Close has written it
    // whole nothing is under that name: the archive is made as a temporary
    // beside it (TemporaryPrefix + six characters, and libzip's own
    // temporary with that name and six more), flushed, then renamed.
    bool Open(const std::string& archivePath);
    // The start of the names of the temporaries a writer of archivePath
    // makes; a writer that was killed leaves them, for its next start to
    // remove.
    static std::string TemporaryPrefix(const std::string& archivePath);
    // An entry named name (a trailing "/" is added when missing), no data.
    bool AddFolder(const std::string& name);
    // An entry holding the file's bytes, deflated at level 6. The file must be
    // readable now; its bytes are read when the archive is closed.
    bool AddFile(const std::string& name, const std::string& filePath);
    // Writes the archive with its central directory; an archive without
    // entries is still written. The writer is released whatever the result;
    // on failure an archive that was there before stays as it was, and the
    // temporary is removed. The entries' bytes are read and deflated here,
    // the long part of a pack: onWritten, when given, is told the share of
    // the files' bytes deflated into the archive so far (0 to 1, rising, at
    // each thousandth) as it goes.
    bool Close(const std::function<void(double share)>& onWritten = {});
    // Releases the writer without writing the archive (as a failed Close).
    void Discard();

    uint64_t EntryCount() const { return m_entries; }
    // The temporary the archive is written into until Close renames it.
    const std::string& TemporaryPath() const { return m_temporary; }
    // Why the last call that failed did ("No space left on device").
    const std::string& Error() const { return m_error; }

private:
    // A file entry's bytes, read for libzip at Close and counted.
    struct FileSource;
    void Read(uint64_t bytes);
    // Flushes the written temporary and renames it over the archive.
    bool CommitTemporary();

    zip_t* m_zip = nullptr;
    std::string m_path;
    std::string m_temporary; // "" once renamed, or when none was made
    uint64_t m_entries = 0;
    uint64_t m_totalBytes = 0;
    uint64_t m_readBytes = 0;
    const std::function<void(double share)>* m_onWritten = nullptr;
    int m_told = -1;
    std::string m_error;
};

struct ZipEntryInfo {
    std::string name;
    bool isFolder = false;
    uint64_t size = 0;
};

class ZipReader {
public:
    ZipReader() = default;
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    bool Open(const std::string& archivePath);
    uint64_t EntryCount() const;
    bool Stat(uint64_t index, ZipEntryInfo& info) const;
    // Creates or truncates destination and writes the entry's bytes; does not
    // create folders. A checksum mismatch is a failure, and so is an entry
    // that yields more than maxBytes (tooLarge is then set): the bytes beyond
    // are never written.
    bool ExtractToFile(uint64_t index, const std::string& destination,
                       uint64_t maxBytes = std::numeric_limits<uint64_t>::max(), bool* tooLarge = nullptr) const;
    void Close();
    // Why the last call that failed did; IsDamaged tells whether the archive
    // itself was at fault (not a zip archive, cut short, a checksum) rather
    // than the system (a file that could not be read or written).
    const std::string& Error() const { return m_error; }
    bool IsDamaged() const { return m_damaged; }

private:
    void Failed(std::string why, bool damaged) const;

    zip_t* m_zip = nullptr;
    mutable std::string m_error;
    mutable bool m_damaged = false;
};

} // namespace AppCore
