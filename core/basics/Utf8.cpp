// UTF-8 steps over strings and the encoding of code points.
#include "core/basics/Utf8.h"

namespace SLib {

namespace {

// Runs the header's byte-reader templates over a string_view and turns code points into UTF-8.
// StringBytes hands the templates each byte as unsigned and checks no bounds, so they compare the
// place with the size before reading. Counting, checking and mending walk by sequence length,
// where 0 marks a malformed byte.
struct StringBytes {
    std::string_view s;
    unsigned char operator()(size_t k) const { return static_cast<unsigned char>(s[k]); }
};

} // namespace

size_t Utf8SequenceLength(std::string_view s, size_t i) { return Utf8LengthAt(StringBytes{s}, s.size(), i); }

size_t Utf8Next(std::string_view s, size_t i) { return Utf8NextAt(StringBytes{s}, s.size(), i); }

size_t Utf8Prev(std::string_view s, size_t i) { return Utf8PrevAt(StringBytes{s}, s.size(), i); }

size_t Utf8CharStart(std::string_view s, size_t i) { return Utf8CharStartAt(StringBytes{s}, s.size(), i); }

char32_t Utf8Decode(std::string_view s, size_t i, size_t& length)
{
    return Utf8DecodeAt(StringBytes{s}, s.size(), i, length);
}

void Utf8Append(std::string& out, char32_t code)
{
    // Must come before the length is chosen: the replacement U+FFFD then takes the three-byte
    // branch and is written as EF BF BD.
    if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        code = kUtf8Replacement;
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        // U+00E9 gives 0xC0 | 0x03 = C3, then 0x80 | 0x29 = A9.
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

std::string Utf8Encode(std::u32string_view codes)
{
    std::string out;
    out.reserve(codes.size());
    for (char32_t c : codes)
        Utf8Append(out, c);
    return out;
}

size_t Utf8Count(std::string_view s)
{
    size_t count = 0;
    // Ends for any bytes, since Utf8Next moves at least one place while i is inside the text.
    for (size_t i = 0; i < s.size(); i = Utf8Next(s, i))
        ++count;
    return count;
}

bool Utf8WellFormed(std::string_view s)
{
    for (size_t i = 0; i < s.size(); ++i) {
        if (static_cast<unsigned char>(s[i]) < 0x80)
            continue;
        const size_t length = Utf8SequenceLength(s, i);
        if (length == 0)
            return false;
        // The loop's own ++i adds the last byte of the step.
        i += length - 1;
    }
    return true;
}

std::string Utf8Mended(std::string_view s)
{
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const size_t length = Utf8SequenceLength(s, i);
        if (length == 0) {
            Utf8Append(out, kUtf8Replacement);
            // Bytes E9 61 62 become U+FFFD, 'a', 'b': E9 announces three bytes, but only E9 itself
            // is replaced.
            ++i;
        } else {
            out.append(s.substr(i, length));
            i += length;
        }
    }
    return out;
}

} // namespace SLib
