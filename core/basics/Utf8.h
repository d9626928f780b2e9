// UTF-8 steps over byte texts: typed characters are stored as UTF-8, and
// editors that keep one place per byte move, delete and measure by whole
// characters with these. A byte that starts no well-formed sequence counts
// as a character of its own, so any byte string can be walked.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace SLib {

// The replacement character drawn and stored for what cannot be encoded.
constexpr char32_t kUtf8Replacement = 0xFFFD;

// Length of the well-formed UTF-8 sequence starting at byte i of a text of
// size bytes read through byteAt(k) (1 for ASCII), 0 when malformed:
// overlong forms, surrogates, values past U+10FFFF and cut sequences.
template <class ByteAt>
size_t Utf8LengthAt(const ByteAt& byteAt, size_t size, size_t i)
{
    if (i >= size)
        return 0;
    const unsigned lead = unsigned(byteAt(i)) & 0xFFu;
    if (lead < 0x80)
        return 1;
    size_t length;
    unsigned low = 0x80, high = 0xBF; // allowed range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (length > size - i)
        return 0;
    const unsigned second = unsigned(byteAt(i + 1)) & 0xFFu;
    if (second < low || second > high)
        return 0;
    for (size_t k = 2; k < length; ++k) {
        const unsigned b = unsigned(byteAt(i + k)) & 0xFFu;
        if (b < 0x80 || b > 0xBF)
            return 0;
    }
    return length;
}

// The place after the character at i (i + 1 for a malformed byte); size at the end.
template <class ByteAt>
size_t Utf8NextAt(const ByteAt& byteAt, size_t size, size_t i)
{
    if (i >= size)
        return size;
    const size_t length = Utf8LengthAt(byteAt, size, i);
    return i + (length == 0 ? 1 : length);
}

// The place of the character that ends at i (i - 1 for a malformed byte); 0 at the start.
template <class ByteAt>
size_t Utf8PrevAt(const ByteAt& byteAt, size_t size, size_t i)
{
    if (i == 0)
        return 0;
    i = i > size ? size : i;
    // At most one well-formed sequence ends at i: a later start would be a
    // continuation byte, which starts none.
    for (size_t back = 1; back <= 4 && back <= i; ++back)
        if (Utf8LengthAt(byteAt, size, i - back) == back)
            return i - back;
    return i - 1;
}

// The start of the character that holds place i: i itself when a character
// starts there, else the lead byte of the sequence i falls inside.
template <class ByteAt>
size_t Utf8CharStartAt(const ByteAt& byteAt, size_t size, size_t i)
{
    if (i >= size)
        return i;
    for (size_t back = 1; back <= 3 && back <= i; ++back) {
        const size_t length = Utf8LengthAt(byteAt, size, i - back);
        if (length > back)
            return i - back;
        if (length != 0)
            break; // a whole character ends at or before i
    }
    return i;
}

// The code point of the character at i and its length in bytes; a
// malformed byte reads as the replacement character with length 1.
template <class ByteAt>
char32_t Utf8DecodeAt(const ByteAt& byteAt, size_t size, size_t i, size_t& length)
{
    length = Utf8LengthAt(byteAt, size, i);
    if (length == 0) {
        length = i < size ? 1 : 0;
        return kUtf8Replacement;
    }
    const unsigned lead = unsigned(byteAt(i)) & 0xFFu;
    if (length == 1)
        return char32_t(lead);
    char32_t code = lead & (0xFFu >> (length + 1));
    for (size_t k = 1; k < length; ++k)
        code = (code << 6) | (char32_t(byteAt(i + k)) & 0x3Fu);
    return code;
}

// The same over a string.
size_t Utf8SequenceLength(std::string_view s, size_t i);
size_t Utf8Next(std::string_view s, size_t i);
size_t Utf8Prev(std::string_view s, size_t i);
size_t Utf8CharStart(std::string_view s, size_t i);
char32_t Utf8Decode(std::string_view s, size_t i, size_t& length);

// Appends the UTF-8 form of a code point; a surrogate or a value past
// U+10FFFF appends the replacement character.
void Utf8Append(std::string& out, char32_t code);
// The UTF-8 form of a run of code points.
std::string Utf8Encode(std::u32string_view codes);
// Characters in the text (a malformed byte counts as one).
size_t Utf8Count(std::string_view s);
// Whether every byte of the text belongs to a well-formed sequence.
bool Utf8WellFormed(std::string_view s);
// The text with each byte that starts no well-formed sequence replaced by
// the replacement character, the bytes after it kept as they are: a
// decoder that takes a malformed lead together with the bytes it promises
// would otherwise lose the characters that follow a Latin-1 letter.
std::string Utf8Mended(std::string_view s);

} // namespace SLib
