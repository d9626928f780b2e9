// One file the sheet converter writes: created at its final size, filled by
// positioned writes from any number of sections at once, pushed towards the
// disk while the conversion still runs, and made durable in one call before
// it is renamed into place. Writing through write(2) instead of a shared
// mapping spares the page faults of a fresh mapping and, above all, the
// write-protection of every page (one TLB shootdown each) that flushing a
// mapping costs.
#pragma once

#include <cstdint>
#include <string>

namespace Blocks {

class ConvertedFile {
public:
    ConvertedFile() = default;
    ~ConvertedFile();
    ConvertedFile(const ConvertedFile&) = delete;
    ConvertedFile& operator=(const ConvertedFile&) = delete;

    // Creates (or truncates) the file with size bytes of zeros; false with
    // Error() set on failure.
    bool Create(const std::string& path, uint64_t size);
    // Writes bytes at offset, all of them; false with Error() set on failure.
    // Safe from several threads at once on disjoint ranges.
    bool WriteAt(const void* bytes, uint64_t length, uint64_t offset);
    // Reads back length bytes written before at offset; false with Error()
    // set on failure or a short file.
    bool ReadAt(void* bytes, uint64_t length, uint64_t offset);
    // Starts the write-back of a written range without waiting for it, so
    // that the final Sync finds most of the file on its way to the disk.
    void StartWriteback(uint64_t offset, uint64_t length) const;
    // Waits until the data and size are on the disk; false with Error() set.
    bool Sync();
    void Close();

    bool IsOpen() const { return m_fd >= 0; }
    uint64_t Size() const { return m_size; }
    const std::string& Path() const { return m_path; }
    std::string Error() const;

private:
    int m_fd = -1;
    uint64_t m_size = 0;
    std::string m_path;
    int m_errno = 0;
};

} // namespace Blocks
