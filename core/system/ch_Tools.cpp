// CharBuffer, range splitting, stamps, web links and the sort-weight tables.
#include "core/system/ch_Tools.h"
#include "core/system/ch_CmdExec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>
#include <stdexcept>

namespace AppCore {

// Holds the owned byte buffer and a set of independent helpers for links, time stamps, range
// splitting, file loading and byte sort weights. In the buffer a null pointer goes with size 0:
// the allocating constructors return early for zero bytes, and moving or clearing restores that
// pair. Memory comes from the malloc family, since the buffer may be reallocated in place and is
// released with free. The helpers share no state; the link opener relies on the link test, and the
// second range splitter only lowers the part count before calling the first.
CharBuffer::CharBuffer(uint64_t bytes)
{
    if (bytes == 0)
        return;
    data = static_cast<char*>(std::malloc(bytes));
    if (!data)
        throw std::bad_alloc();
    size = bytes;
}

CharBuffer::CharBuffer(uint64_t count, uint64_t elementSize)
{
    uint64_t bytes = count * elementSize;
    if (bytes == 0)
        return;
    // calloc delivers the bytes already zeroed, which the malloc in the other constructor does
    // not.
    data = static_cast<char*>(std::calloc(count, elementSize));
    if (!data)
        throw std::bad_alloc();
    size = bytes;
}

CharBuffer::CharBuffer(CharBuffer&& other) noexcept : data(other.data), size(other.size)
{
    // Without this reset both destructors would free the same block.
    other.data = nullptr;
    other.size = 0;
}

CharBuffer& CharBuffer::operator=(CharBuffer&& other) noexcept
{
    // Self-assignment must be skipped, or the free below would release the very block being taken
    // over.
    if (this != &other) {
        std::free(data);
        data = other.data;
        size = other.size;
        other.data = nullptr;
        other.size = 0;
    }
    return *this;
}

CharBuffer::~CharBuffer() { std::free(data); }

void CharBuffer::Clear()
{
    std::free(data);
    data = nullptr;
    size = 0;
}

void CharBuffer::Resize(uint64_t bytes)
{
    if (bytes == size)
        return;
    if (bytes == 0) {
        Clear();
        return;
    }
    // On failure realloc leaves the old block valid, so data is overwritten only after the check
    // and the buffer stays usable when bad_alloc is thrown. With a null data it acts as malloc.
    // Bytes gained by growing are uninitialised.
    char* grown = static_cast<char*>(std::realloc(data, bytes));
    if (!grown)
        throw std::bad_alloc();
    data = grown;
    size = bytes;
}

void CharBuffer::Grow(uint64_t bytes)
{
    if (bytes > size)
        Resize(bytes);
}

bool CharBuffer::operator==(const CharBuffer& other) const
{
    if (size != other.size)
        return false;
    // Two empty buffers are equal without memcmp, which must not be given null pointers.
    return size == 0 || std::memcmp(data, other.data, size) == 0;
}

namespace Tools {

bool IsWebLink(const std::string& link)
{
    auto starts = [&](const char* prefix) {
        size_t n = std::strlen(prefix);
        if (link.size() <= n)
            return false;
        for (size_t i = 0; i < n; ++i) {
            char c = link[i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            if (c != prefix[i])
                return false;
        }
        return true;
    };
    return starts("http://") || starts("https://") || starts("mailto:");
}

void OpenWebLink(const std::string& link)
{
    // Only web and mail links: a file path or "-option" must not reach the opener.
    if (IsWebLink(link))
        RunProgram({"xdg-open", link});
}

std::string GetStampYMDHMS()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    // Six two-digit fields make 12 characters plus the terminator, well within the 32 bytes.
    std::strftime(text, sizeof(text), "%y%m%d%H%M%S", &local);
    return text;
}

std::vector<uint64_t> SplitRange(uint64_t start, uint64_t count, uint32_t parts)
{
    if (parts == 0)
        parts = 1;
    // Widened before adding 1, so the largest 32-bit part count does not wrap to 0.
    std::vector<uint64_t> bounds(static_cast<size_t>(parts) + 1);
    uint64_t q = count / parts;
    uint64_t r = count % parts;
    bounds[0] = start;
    // Start 10, count 11 and 4 parts give q = 2 and r = 3, hence bounds 10, 13, 16, 19, 21. When
    // count is below parts, the trailing parts are empty, with equal bounds.
    for (uint32_t i = 0; i < parts; ++i)
        bounds[i + 1] = bounds[i] + q + (i < r ? 1 : 0);
    return bounds;
}

std::vector<uint64_t> SplitRange(uint64_t start, uint64_t count, uint32_t parts, uint64_t minimumPartSize)
{
    if (minimumPartSize > 0) {
        // Rounds up without forming count + minimumPartSize, which could overflow. Count 10 with
        // minimum 4 gives k = 2 + 1 = 3, so 8 requested parts become 3, sized 4, 3 and 3. Count 0
        // gives k = 0, which the other overload turns into one empty part.
        uint64_t k = count / minimumPartSize + (count % minimumPartSize ? 1 : 0);
        if (k < parts)
            parts = static_cast<uint32_t>(k);
    }
    return SplitRange(start, count, parts);
}

std::vector<char> GetBinaryFileContents(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        throw std::runtime_error("Could not open \"" + path + "\" file!");
    std::fseek(file, 0, SEEK_END);
    long length = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    std::vector<char> bytes(length > 0 ? static_cast<size_t>(length) : 0);
    size_t got = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    // Trims the vector to what fread delivered, so no unread zero bytes remain at the end.
    bytes.resize(got);
    return bytes;
}

// Indexed by byte value 0 to 255; a plain char may be negative and must be cast to unsigned char
// first.
const unsigned char ascii_map_with_case[256] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
    16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
    33, 38, 39, 40, 41, 42, 43, 36, 44, 45, 46, 76, 47, 37, 48, 49,
    122, 126, 128, 130, 132, 133, 134, 135, 136, 137, 50, 51, 77, 78, 79, 52,
    53, 138, 155, 157, 161, 165, 175, 178, 180, 182, 193, 195, 197, 199, 201, 205,
    220, 222, 224, 226, 229, 233, 243, 245, 247, 249, 254, 54, 55, 56, 57, 58,
    59, 139, 156, 158, 162, 166, 176, 179, 181, 183, 194, 196, 198, 200, 202, 206,
    221, 223, 225, 227, 230, 234, 244, 246, 248, 250, 255, 60, 61, 62, 63, 32,
    159, 242, 168, 146, 148, 144, 152, 160, 172, 174, 170, 192, 190, 188, 147, 151,
    167, 154, 153, 213, 215, 211, 240, 238, 253, 214, 241, 219, 73, 218, 83, 177,
    142, 186, 209, 236, 204, 203, 140, 207, 70, 117, 116, 124, 123, 64, 81, 82,
    111, 112, 113, 88, 100, 141, 145, 143, 115, 101, 89, 93, 97, 72, 75, 92,
    94, 104, 102, 98, 86, 106, 150, 149, 95, 91, 105, 103, 99, 87, 107, 74,
    164, 163, 171, 173, 169, 184, 185, 189, 191, 96, 90, 110, 109, 65, 187, 108,
    208, 228, 212, 210, 217, 216, 119, 232, 231, 235, 239, 237, 252, 251, 67, 68,
    35, 80, 71, 125, 120, 114, 84, 69, 118, 66, 121, 127, 131, 129, 85, 34,
};

// Distinct bytes can share a weight here: 'A' and 'a' both have 135. Equal weights therefore do
// not prove equal text.
const unsigned char ascii_map_no_case[256] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15,
    16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31,
    33, 38, 39, 40, 41, 42, 43, 36, 44, 45, 46, 76, 47, 37, 48, 49,
    122, 126, 127, 128, 129, 130, 131, 132, 133, 134, 50, 51, 77, 78, 79, 52,
    53, 135, 144, 145, 147, 149, 154, 156, 157, 158, 164, 165, 166, 167, 168, 170,
    178, 179, 180, 181, 183, 185, 190, 191, 192, 193, 196, 54, 55, 56, 57, 58,
    59, 135, 144, 145, 147, 149, 154, 156, 157, 158, 164, 165, 166, 167, 168, 170,
    178, 179, 180, 181, 183, 185, 190, 191, 192, 193, 196, 60, 61, 62, 63, 32,
    146, 189, 150, 139, 140, 138, 142, 146, 152, 153, 151, 163, 162, 161, 140, 142,
    150, 143, 143, 174, 175, 173, 188, 187, 195, 175, 189, 177, 73, 177, 83, 155,
    137, 160, 172, 186, 169, 169, 136, 171, 70, 117, 116, 124, 123, 64, 81, 82,
    111, 112, 113, 88, 100, 137, 139, 138, 115, 101, 89, 93, 97, 72, 75, 92,
    94, 104, 102, 98, 86, 106, 141, 141, 95, 91, 105, 103, 99, 87, 107, 74,
    148, 148, 152, 153, 151, 159, 160, 162, 163, 96, 90, 110, 109, 65, 161, 108,
    172, 182, 174, 173, 176, 176, 119, 184, 184, 186, 188, 187, 194, 194, 67, 68,
    35, 80, 71, 125, 120, 114, 84, 69, 118, 66, 121, 126, 128, 127, 85, 34,
};

} // namespace Tools
} // namespace AppCore
