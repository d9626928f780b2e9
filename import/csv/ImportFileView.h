// A read-only mapping of a file being imported, shared by the reader, the
// diagnostic and the converter of the same file. On virtual machines the
// first touch of each page of a new mapping traps on its own (tens of
// milliseconds for a 64 MB file, more when several threads touch one
// mapping at once), so the file is mapped once and every later pass reads
// pages that are already mapped. A byte-order mark is left out of the view.
//
// Another program may shorten the file while it is mapped (rewrite it in
// place, truncate it): a page past the new end would then end the process
// with SIGBUS when touched. Such a page is mapped again as zeros instead,
// and the view says it was cut, so its readers report the change.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Blocks {

class ImportFileView {
public:
    // False when the path names no regular file that can be mapped (Error()
    // says why). An empty file opens as an empty view.
    bool Open(const std::string& path);
    // Why the last Open failed, as the system put it ("" after a success).
    const std::string& Error() const { return m_error; }
    void Close();

    bool IsOpen() const { return m_map != nullptr; }
    const unsigned char* Data() const;
    uint64_t Size() const;
    const std::string& Path() const { return m_path; }
    // True once a page of the view was found past the file's end: the file
    // was shortened after it was mapped, and the bytes read since are zeros.
    bool Cut() const;
    // Tells the system that the whole pages of the file inside Data()[from,
    // to) will not be read again: it may let them go from its file cache.
    // Pages still mapped into the process (ImportFileView's own readers
    // give theirs back first) stay. A hint only.
    void ReadOnce(uint64_t from, uint64_t to) const;

    struct Mapping;

private:
    std::shared_ptr<const Mapping> m_map;
    std::string m_path;
    std::string m_error;
};

} // namespace Blocks
