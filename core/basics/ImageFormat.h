// The image formats the program decodes, told from a file's first bytes: a
// file is decoded only as the format its bytes say, and only when that is
// one of these, whatever its name (stb_image tries every decoder it has,
// among them some that crafted files break).
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>

namespace AppCore {

enum class ImageFormat { Unknown, Png, Jpeg, Hdr };

// The longest signature below: how many leading bytes a caller must offer.
constexpr size_t kImageSignatureBytes = 11;

inline ImageFormat ImageFormatOf(const unsigned char* bytes, size_t size)
{
    const auto starts = [&](const char* signature, size_t length) {
        return size >= length && std::memcmp(bytes, signature, length) == 0;
    };
    if (starts("\x89PNG\r\n\x1a\n", 8))
        return ImageFormat::Png;
    if (starts("\xff\xd8\xff", 3))
        return ImageFormat::Jpeg;
    if (starts("#?RADIANCE\n", 11) || starts("#?RGBE\n", 7))
        return ImageFormat::Hdr;
    return ImageFormat::Unknown;
}

// The format of an open file from its first bytes; the read position is put
// back where it was.
inline ImageFormat ImageFormatOf(FILE* file)
{
    unsigned char head[kImageSignatureBytes] = {};
    const long at = std::ftell(file);
    const size_t read = std::fread(head, 1, sizeof head, file);
    std::fseek(file, at, SEEK_SET);
    return ImageFormatOf(head, read);
}

// The format of a file by path; Unknown when it cannot be opened.
inline ImageFormat ImageFormatOf(const std::string& path)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return ImageFormat::Unknown;
    const ImageFormat format = ImageFormatOf(file);
    std::fclose(file);
    return format;
}

} // namespace AppCore
