// Asset and cache files mapped for the one request that carries them.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "core/system/FileEngine.h"
#include "dashboards/files/IO_Dashboard.h"

struct MappedFiles::Files {
    std::vector<AppCore::MMFile> mapped;
    uint64_t total = 0;
};

MappedFiles::MappedFiles() : m_files(std::make_unique<Files>()) {}

MappedFiles::~MappedFiles() = default;

bool MappedFiles::Add(const std::filesystem::path& path)
{
    std::error_code error;
    // A missing file is skipped quietly; the engine would report its failed
    // open. An empty one has no bytes to map and is skipped the same way.
    if (path.empty() || !std::filesystem::is_regular_file(path, error) || std::filesystem::file_size(path, error) == 0 ||
        error)
        return false;
    AppCore::MMFile file;
    if (!file.OpenFile(path.string(), "r", AppCore::FileContent::Binary) || file.GetFileSize() == 0 || !file.GetData())
        return false;
    m_files->total += file.GetFileSize();
    m_files->mapped.push_back(std::move(file));
    return true;
}

size_t MappedFiles::Count() const { return m_files->mapped.size(); }

uint64_t MappedFiles::TotalSize() const { return m_files->total; }

void MappedFiles::AddRecord(ByteStream& request, const char* key) const
{
    std::vector<const void*> addresses;
    std::vector<uint64_t> lengths;
    addresses.reserve(m_files->mapped.size());
    lengths.reserve(m_files->mapped.size());
    for (const AppCore::MMFile& file : m_files->mapped) {
        addresses.push_back(file.GetData());
        lengths.push_back(file.GetFileSize());
    }
    request.AddBufferVector(key, addresses, lengths);
}

void MappedFiles::Clear()
{
    m_files->mapped.clear();
    m_files->total = 0;
}
