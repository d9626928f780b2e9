// The owned byte buffer, small general tools and the two sort-weight tables
// by which text columns order bytes on the CPU and the GPU.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace AppCore {

// A growable byte buffer that owns malloc'd memory; movable, not copyable.
class CharBuffer {
public:
    char* data = nullptr;
    uint64_t size = 0;

    CharBuffer() = default;
    // Adopts memory from the malloc family without copying.
    CharBuffer(char* adopt, uint64_t bytes) : data(adopt), size(bytes) {}
    explicit CharBuffer(uint64_t bytes);
    // count * elementSize zero bytes.
    CharBuffer(uint64_t count, uint64_t elementSize);
    CharBuffer(CharBuffer&& other) noexcept;
    CharBuffer& operator=(CharBuffer&& other) noexcept;
    CharBuffer(const CharBuffer&) = delete;
    CharBuffer& operator=(const CharBuffer&) = delete;
    ~CharBuffer();

    void Clear();
    // Exactly the given size, keeping the leading bytes; 0 empties the buffer.
    void Resize(uint64_t bytes);
    // Enlarges to the given size when smaller; never shrinks.
    void Grow(uint64_t bytes);

    bool operator==(const CharBuffer& other) const;
    bool operator!=(const CharBuffer& other) const { return !(*this == other); }
};

namespace Tools {

// Opens an http, https or mailto link with the desktop's "xdg-open"; other
// links are refused. Waits for the opener to exit; reports nothing.
void OpenWebLink(const std::string& link);

// True for links OpenWebLink passes on.
bool IsWebLink(const std::string& link);

// Current local time as "%y%m%d%H%M%S".
std::string GetStampYMDHMS();

// parts + 1 boundaries from start to start + count; the first count % parts
// parts are one larger. parts below 1 is taken as 1.
std::vector<uint64_t> SplitRange(uint64_t start, uint64_t count, uint32_t parts);
// As above, with no more parts than ceil(count / minimumPartSize).
std::vector<uint64_t> SplitRange(uint64_t start, uint64_t count, uint32_t parts, uint64_t minimumPartSize);

// The whole file; throws std::runtime_error when it cannot be opened.
std::vector<char> GetBinaryFileContents(const std::string& path);

extern const unsigned char ascii_map_with_case[256];
extern const unsigned char ascii_map_no_case[256];

} // namespace Tools
} // namespace AppCore
