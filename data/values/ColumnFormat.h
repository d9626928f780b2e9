// ColumnFormat: the display record of one dataframe column (number format
// code or date-time pattern, formula, theme, reference and display name).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ByteStream;

class ColumnFormat {
public:
    std::string Code; // number format code; the date-time pattern of a DATETIME column
    std::string Formula;
    std::vector<int32_t> Theme;
    std::string Reference;
    std::string DisplayName;

    ColumnFormat() = default;
    ColumnFormat(const ColumnFormat& other) = default;
    ColumnFormat(ColumnFormat&& other) noexcept;
    ColumnFormat& operator=(const ColumnFormat& other) = default;
    ColumnFormat& operator=(ColumnFormat&& other) noexcept;
    ~ColumnFormat() = default;

    bool operator==(const ColumnFormat& other) const = default;

    // A new owning stream with the records "Code", "Formula", "Theme",
    // "Reference" and "DisplayName", in that order.
    ByteStream ToByteStream() const;
    // Reads those records; a missing record leaves its field empty.
    static ColumnFormat FromByteStream(const ByteStream& stream);
    // Bytes of the binary form of ToByteStream(): 145 plus the four texts and
    // 4 per theme entry.
    uint64_t StreamSize() const;
};
