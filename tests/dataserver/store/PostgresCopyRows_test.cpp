// The reading of a reader's rows from the messages of PostgreSQL's COPY TO:
// a message is read only as far as it reaches, and a cell only as long as
// its type's binary form is. Each message lies in a buffer of exactly its
// length, as the connection hands it over, so a read past it is one past
// the allocation.
#include "dataserver/store/PostgresCopyRows.h"

#include "dataserver/store/ResultTable.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using DataServer::ResultColumn;
using DataServer::Postgres::CopyRows;

std::string BigEndian(uint64_t value, int width)
{
    std::string out;
    for (int b = width; b-- > 0;)
        out += char(uint8_t(value >> (8 * b)));
    return out;
}

const std::string kHeader = std::string("PGCOPY\n\377\r\n\0", 11) + BigEndian(0, 4) + BigEndian(0, 4);
const std::string kEndMark = BigEndian(0xFFFF, 2);

// A binary row message of cells given whole (length and bytes).
std::string Row(const std::vector<std::string>& cells)
{
    std::string out = BigEndian(cells.size(), 2);
    for (const std::string& cell : cells)
        out += cell;
    return out;
}

std::string Cell(const std::string& bytes) { return BigEndian(bytes.size(), 4) + bytes; }

struct Read {
    bool ok = true;
    int64_t rows = 0;
    std::vector<ResultColumn> columns;
};

// The messages through one reader, each in a buffer of its own length; a
// refused message ends the read.
Read ReadMessages(bool binary, const std::vector<uint32_t>& oids, const std::vector<std::string>& messages)
{
    Read read;
    for (size_t c = 0; c < oids.size(); ++c)
        read.columns.emplace_back("c" + std::to_string(c), -1);
    CopyRows reader(binary);
    for (const std::string& message : messages) {
        const auto line = std::make_unique<char[]>(message.size());
        std::copy(message.begin(), message.end(), line.get());
        bool row = false;
        uint64_t added = 0;
        if (!reader.Line(line.get(), message.size(), read.columns, oids, row, added)) {
            read.ok = false;
            return read;
        }
        read.rows += row ? 1 : 0;
    }
    return read;
}

// Every fixed-width type's cell of every other length up to past its width,
// at the end of its message and before another cell, is refused; of its
// width it reads. A text cell of any length reads.
TEST(PostgresCopyRows, ABinaryCellIsReadOnlyAsLongAsItsType)
{
    struct Type {
        uint32_t oid;
        int width;
    };
    const Type types[] = {{16, 1}, {21, 2}, {23, 4}, {700, 4}, {20, 8}, {701, 8}, {25, 0}, {19, 0}, {1043, 0}};
    for (const Type& type : types) {
        for (int length = 0; length <= 10; ++length) {
            const std::string bytes(size_t(length), '\x01');
            const bool reads = type.width == 0 || length == type.width;
            for (bool last : {true, false}) {
                SCOPED_TRACE("oid " + std::to_string(type.oid) + ", " + std::to_string(length) + " bytes" +
                             (last ? " at the message's end" : " before a text"));
                const std::vector<uint32_t> oids = last ? std::vector<uint32_t>{type.oid}
                                                        : std::vector<uint32_t>{type.oid, 25};
                std::vector<std::string> cells = {Cell(bytes)};
                if (!last)
                    cells.push_back(Cell("tail"));
                const Read read = ReadMessages(true, oids, {kHeader, Row(cells), kEndMark});
                EXPECT_EQ(read.ok, reads);
                EXPECT_EQ(read.rows, reads ? 1 : 0);
            }
        }
    }
}

// What a binary message says of its own length: a cell whose length runs
// past the message, a length below -1, a row of another width, bytes after
// a row or after the end mark, a message after the end mark, and every
// prefix of a sound row are refused; the sound messages read.
TEST(PostgresCopyRows, ABinaryMessageIsReadOnlyWithinItself)
{
    const std::vector<uint32_t> oids = {23, 25, 701};
    const std::string sound = Row({Cell(BigEndian(7, 4)), Cell("seven"), Cell(BigEndian(0x4004000000000000, 8))});
    const std::string nulls = Row({BigEndian(0xFFFFFFFF, 4), BigEndian(0xFFFFFFFF, 4), BigEndian(0xFFFFFFFF, 4)});
    {
        const Read read = ReadMessages(true, oids, {kHeader, sound, nulls, kEndMark});
        ASSERT_TRUE(read.ok);
        EXPECT_EQ(read.rows, 2);
    }
    struct Case {
        std::string name;
        std::vector<std::string> messages;
    };
    std::vector<Case> cases = {
        {"a last cell longer than its message",
         {kHeader, Row({Cell(BigEndian(7, 4)), Cell("seven"), BigEndian(9, 4) + BigEndian(0, 8)})}},
        {"a length of -2", {kHeader, Row({Cell(BigEndian(7, 4)), BigEndian(0xFFFFFFFE, 4), Cell(BigEndian(0, 8))})}},
        {"a row of two cells", {kHeader, Row({Cell(BigEndian(7, 4)), Cell("x")})}},
        {"a byte after a row", {kHeader, sound + "x"}},
        {"a byte after the end mark", {kHeader, kEndMark + "x"}},
        {"a row after the end mark", {kHeader, kEndMark, sound}},
        {"a header with an extension past its end", {kHeader.substr(0, 15) + BigEndian(4, 4) + "ab"}},
    };
    for (size_t n = 0; n < sound.size(); ++n)
        cases.push_back({"the row's first " + std::to_string(n) + " bytes", {kHeader, sound.substr(0, n)}});
    for (size_t n = 0; n < kHeader.size(); ++n)
        cases.push_back({"the header's first " + std::to_string(n) + " bytes", {kHeader.substr(0, n)}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ReadMessages(true, oids, c.messages).ok);
    }
}

// Text rows: escapes undone, a null only as "\N" alone, and a line cut in an
// escape or of another width refused.
TEST(PostgresCopyRows, TextRowsReadTheirColumnsAndRefuseACutLine)
{
    const std::vector<uint32_t> oids = {23, 25};
    const Read sound = ReadMessages(false, oids, {"1\ta\\tb\n", "\\N\t\\N\n", "-2\t\\101\\\\\n"});
    ASSERT_TRUE(sound.ok);
    EXPECT_EQ(sound.rows, 3);
    for (const std::string& line : {std::string("1\n"), std::string("1\ta\tb\n"), std::string("1\ta\\"),
                                    std::string("1\\")}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(ReadMessages(false, oids, {line}).ok);
    }
}

} // namespace
