// The one whole-file API: a memory-mapped engine and a stdio engine behind
// FileEngine, which hands out a view of the file's bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <sys/stat.h>

namespace AppCore {

// True for "r" and "w"; otherwise prints the access message and returns false.
bool IsValidAccessType(const std::string& access);

// Length of a byte-order mark at the start of bytes[0..size), 0 when none.
uint64_t ByteOrderMarkLength(const unsigned char* bytes, uint64_t size);

// Whether OpenFile skips a byte-order mark: text files do, binary files
// (column, index, tile and stream files) are read from their first byte.
enum class FileContent { Text, Binary };

// Files opened for writing ("w" access, NewFile) are never reached through a
// symbolic link at their own name: such an open fails.


class MMFile {
public:
    MMFile();
    ~MMFile();
    MMFile(MMFile&& other) noexcept;
    MMFile& operator=(MMFile&& other) noexcept;
    MMFile(const MMFile&) = delete;
    MMFile& operator=(const MMFile&) = delete;

    bool OpenFile(const std::string& path, const std::string& access, FileContent content = FileContent::Text);
    bool NewFile(const std::string& path, uint64_t size);
    bool SetView();
    bool SetView(uint64_t offset, uint64_t size);
    bool ResizeFile(uint64_t size);
    bool WriteToDisk(const void* data, uint64_t offset, uint64_t length);
    bool FlushView();
    bool ChangeAccess(const std::string& access);
    void ClearView();
    void ClearAll();

    char* GetData() const { return m_data; }
    uint64_t GetFileSize() const { return m_fileSize; }
    const std::string& GetPath() const { return m_path; }
    const std::string& GetAccess() const { return m_access; }

private:
    void MoveFrom(MMFile& other);

    char* m_data = nullptr;
    uint64_t m_fileSize = 0;
    uint64_t m_viewOffset = 0;
    uint64_t m_viewSize = 0;
    std::string m_path;
    std::string m_access;
    int64_t m_pageSize = 4096;
    int m_fd = -1;
    struct stat m_stat {};
    uint64_t m_mapOffset = 0;
    uint64_t m_inPageOffset = 0;
    uint64_t m_mappedLength = 0;
    void* m_mapping = nullptr;
    uint64_t m_markLength = 0;
    FileContent m_content = FileContent::Text;
};

class BasicFile {
public:
    BasicFile() = default;
    ~BasicFile();
    BasicFile(BasicFile&& other) noexcept;
    BasicFile& operator=(BasicFile&& other) noexcept;
    BasicFile(const BasicFile&) = delete;
    BasicFile& operator=(const BasicFile&) = delete;

    bool OpenFile(const std::string& path, const std::string& access, FileContent content = FileContent::Text);
    bool NewFile(const std::string& path, uint64_t size);
    bool SetView();
    bool SetView(uint64_t offset, uint64_t size);
    bool ResizeFile(uint64_t size);
    bool WriteToDisk(const void* data, uint64_t offset, uint64_t length);
    bool FlushView();
    bool ChangeAccess(const std::string& access);
    void ClearView();
    void ClearAll();

    char* GetData() const { return m_buffer ? m_buffer + m_markLength : nullptr; }
    uint64_t GetFileSize() const { return m_fileSize; }
    const std::string& GetPath() const { return m_path; }
    const std::string& GetAccess() const { return m_access; }

private:
    void MoveFrom(BasicFile& other);
    void CloseStream();

    char* m_buffer = nullptr;
    uint64_t m_markLength = 0;
    uint64_t m_fileSize = 0;
    uint64_t m_viewOffset = 0;
    uint64_t m_viewSize = 0;
    std::string m_path;
    std::string m_access;
    std::FILE* m_file = nullptr;
    FileContent m_content = FileContent::Text;
};

class FileEngine {
public:
    explicit FileEngine(bool mapped = true) : m_mapped(mapped) {}
    FileEngine(FileEngine&& other) noexcept;
    FileEngine& operator=(FileEngine&& other) noexcept;
    FileEngine(const FileEngine&) = delete;
    FileEngine& operator=(const FileEngine&) = delete;
    ~FileEngine() = default;

    // Selects the engine for the following calls; call it with no file open.
    void SetEngine(bool mapped) { m_mapped = mapped; }
    bool IsMapped() const { return m_mapped; }

    bool OpenFile(const std::string& path, const std::string& access, FileContent content = FileContent::Text);
    bool OpenFile(const char* path, const std::string& access, FileContent content = FileContent::Text)
    {
        return OpenFile(std::string(path ? path : ""), access, content);
    }
    bool NewFile(const std::string& path, uint64_t size);
    bool NewFile(const char* path, uint64_t size) { return NewFile(std::string(path ? path : ""), size); }
    bool SetView();
    bool SetView(uint64_t offset, uint64_t size);
    bool ResizeFile(uint64_t size);
    bool WriteToDisk(const void* data, uint64_t offset, uint64_t length);
    bool FlushView();
    bool ChangeAccess(const std::string& access);
    void ClearView();
    void ClearAll();

    char* GetData() const { return m_data; }
    uint64_t GetFileSize() const { return m_mapped ? m_mm.GetFileSize() : m_basic.GetFileSize(); }
    const std::string& GetPath() const { return m_mapped ? m_mm.GetPath() : m_basic.GetPath(); }

private:
    template <class Op>
    bool Forward(Op op);
    void Refresh() { m_data = m_mapped ? m_mm.GetData() : m_basic.GetData(); }

    char* m_data = nullptr;
    bool m_mapped = true;
    BasicFile m_basic;
    MMFile m_mm;
};

} // namespace AppCore
