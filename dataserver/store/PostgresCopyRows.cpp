// The rows of a reader's COPY TO, read from the messages PostgreSQL sends.
#include "dataserver/store/PostgresCopyRows.h"

#include "dataserver/store/PostgresConnection.h"

#include "data/values/ColumnTypes.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace DataServer::Postgres {

namespace {

// One cell in text form, added to its column; text ends with a 0 byte
// past its length (the number readings stop there).
uint64_t AddValue(ResultColumn& column, const char* text, size_t length, bool null, uint32_t oid)
{
    if (null)
        return column.Add(ResultColumn::Unknown, 0, 0, {});
    if (oid == 16)
        return column.Add(ResultColumn::Integer, text[0] == 't' ? 1 : 0, 0, {});
    switch (BuiltinTarvoType(oid)) {
    case TypeInt:
    case TypeBigInt:
        return column.Add(ResultColumn::Integer, std::strtoll(text, nullptr, 10), 0, {});
    case TypeFloat:
    case TypeBigFloat:
        return column.Add(ResultColumn::Real, 0, std::strtod(text, nullptr), {});
    default:
        // A text column takes the text as it is; only a column declared
        // numeric reads it as a number.
        if (column.Holds() == ResultColumn::Text)
            return column.AddText(std::string_view(text, length));
        return column.Add(ResultColumn::Text, std::strtoll(text, nullptr, 10), std::strtod(text, nullptr),
                          std::string_view(text, length));
    }
}

uint64_t BigEndian(const unsigned char* bytes, int width)
{
    uint64_t value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// The bytes a binary cell of the type holds; 0 for a text, whose length is its own.
int BinaryWidth(uint32_t oid)
{
    switch (oid) {
    case 16: return 1;
    case 21: return 2;
    case 23:
    case 700: return 4;
    case 20:
    case 701: return 8;
    default: return 0;
    }
}

// One cell in binary form (a BinaryReadable type) of `length` bytes (-1: a
// null), added to its column; a text is copied into ended so that its
// number readings stop at its end. False when the length is not one the
// type has.
bool AddBinaryValue(ResultColumn& column, const unsigned char* bytes, int length, uint32_t oid, std::string& ended,
                    uint64_t& added)
{
    if (length == -1) {
        added += column.Add(ResultColumn::Unknown, 0, 0, {});
        return true;
    }
    const int width = BinaryWidth(oid);
    if (length < 0 || (width > 0 && length != width))
        return false;
    switch (oid) {
    case 16:
        added += column.Add(ResultColumn::Integer, bytes[0] ? 1 : 0, 0, {});
        break;
    case 21:
        added += column.Add(ResultColumn::Integer, int16_t(BigEndian(bytes, 2)), 0, {});
        break;
    case 23:
        added += column.Add(ResultColumn::Integer, int32_t(BigEndian(bytes, 4)), 0, {});
        break;
    case 20:
        added += column.Add(ResultColumn::Integer, int64_t(BigEndian(bytes, 8)), 0, {});
        break;
    case 700:
        added += column.Add(ResultColumn::Real, 0, double(std::bit_cast<float>(uint32_t(BigEndian(bytes, 4)))), {});
        break;
    case 701:
        added += column.Add(ResultColumn::Real, 0, std::bit_cast<double>(BigEndian(bytes, 8)), {});
        break;
    default:
        // A text column takes the text as it is; only a column declared
        // numeric reads it as a number.
        if (column.Holds() == ResultColumn::Text) {
            added += column.AddText(std::string_view(reinterpret_cast<const char*>(bytes), size_t(length)));
            break;
        }
        ended.assign(reinterpret_cast<const char*>(bytes), size_t(length));
        added += column.Add(ResultColumn::Text, std::strtoll(ended.c_str(), nullptr, 10),
                            std::strtod(ended.c_str(), nullptr), ended);
        break;
    }
    return true;
}

// Splits one line of a COPY TO in text form into its cells, undoing its
// escapes: cell(c, text, length, null), text ending with a 0 byte. False
// when the line does not hold the columns.
template <class Cell>
bool TextCopyRow(const char* at, size_t size, size_t columns, std::string& cellText, Cell&& cell)
{
    const char* end = at + size;
    if (at < end && end[-1] == '\n')
        --end;
    size_t c = 0;
    while (true) {
        cellText.clear();
        bool null = false;
        const char* start = at;
        while (at < end && *at != '\t') {
            if (*at != '\\') {
                const char* plain = at;
                while (at < end && *at != '\t' && *at != '\\')
                    ++at;
                cellText.append(plain, size_t(at - plain));
                continue;
            }
            if (++at == end)
                return false;
            const char e = *at++;
            switch (e) {
            case 'N':
                null = at - start == 2 && (at == end || *at == '\t');
                break;
            case 'b': cellText += '\b'; break;
            case 'f': cellText += '\f'; break;
            case 'n': cellText += '\n'; break;
            case 'r': cellText += '\r'; break;
            case 't': cellText += '\t'; break;
            case 'v': cellText += '\v'; break;
            default:
                if (e >= '0' && e <= '7') {
                    int value = e - '0';
                    for (int digits = 1; digits < 3 && at < end && *at >= '0' && *at <= '7'; ++digits)
                        value = value * 8 + (*at++ - '0');
                    cellText += char(value);
                } else {
                    cellText += e;
                }
            }
        }
        if (c >= columns)
            return false;
        cell(c++, cellText.c_str(), cellText.size(), null);
        if (at == end)
            break;
        ++at; // the tab
    }
    return c == columns;
}

} // namespace

bool BinaryReadable(uint32_t oid)
{
    switch (oid) {
    case 16:   // bool
    case 20:   // int8
    case 21:   // int2
    case 23:   // int4
    case 700:  // float4
    case 701:  // float8
    case 19:   // name
    case 25:   // text
    case 1042: // bpchar
    case 1043: // varchar
        return true;
    default:
        return false;
    }
}

bool CopyRows::Line(const char* line, size_t size, std::vector<ResultColumn>& columns,
                    const std::vector<uint32_t>& oids, bool& row, uint64_t& added)
{
    row = false;
    if (m_ended || oids.size() != columns.size())
        return false;
    if (binary)
        return BinaryLine(reinterpret_cast<const unsigned char*>(line), size, columns, oids, row, added);
    row = TextCopyRow(line, size, columns.size(), m_cellText, [&](size_t c, const char* cell, size_t length, bool null) {
        added += AddValue(columns[c], cell, length, null, oids[c]);
    });
    return row;
}

// The binary form: the header once, then a row per message (its cells'
// lengths and bytes), then the end mark.
bool CopyRows::BinaryLine(const unsigned char* at, size_t size, std::vector<ResultColumn>& columns,
                          const std::vector<uint32_t>& oids, bool& row, uint64_t& added)
{
    const unsigned char* end = at + size;
    if (!m_headed) {
        static const char signature[] = "PGCOPY\n\377\r\n\0";
        if (size < 19 || std::memcmp(at, signature, 11) != 0)
            return false;
        const uint64_t extension = BigEndian(at + 15, 4);
        if (extension > size - 19)
            return false;
        at += 19 + extension;
        m_headed = true;
        if (at == end)
            return true;
    }
    if (end - at < 2)
        return false;
    const int16_t count = int16_t(BigEndian(at, 2));
    at += 2;
    if (count == -1) {
        m_ended = true;
        return at == end;
    }
    if (size_t(uint16_t(count)) != columns.size())
        return false;
    for (size_t c = 0; c < columns.size(); ++c) {
        if (end - at < 4)
            return false;
        const int32_t length = int32_t(BigEndian(at, 4));
        at += 4;
        if (length > end - at)
            return false;
        if (!AddBinaryValue(columns[c], at, length, oids[c], m_cellText, added))
            return false;
        if (length > 0)
            at += length;
    }
    row = true;
    return at == end;
}

} // namespace DataServer::Postgres
