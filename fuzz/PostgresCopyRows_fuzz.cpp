// Fuzz sources: dataserver wire media data core
// libFuzzer target for the PostgreSQL store's reading of a reader's rows as
// the database sends them: the messages of a COPY TO, in text or binary form
// (first byte's lowest bit), into result columns of the types the next bytes
// pick (an oid and the type the column is declared with, two bytes a column;
// the first byte's next bits give how many), the messages split at "|~|".
// Whatever the bytes, a message is read only within itself, a refused one
// ends the read, and the rows that read make a table that validates, of as
// many rows as read, with every column as long.
#include "dataserver/store/PostgresConnection.h"
#include "dataserver/store/PostgresCopyRows.h"
#include "dataserver/store/ResultTable.h"

#include "data/frames/MiniFrad.h"
#include "data/values/ColumnTypes.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

// The oids a result column may have: those read in binary form, and some
// only the text form carries (numeric, date, timestamp, json, an unknown one).
constexpr uint32_t kOids[] = {16, 20, 21, 23, 700, 701, 19, 25, 1042, 1043, 1700, 1082, 1114, 114, 99999};
constexpr int32_t kDeclared[] = {-1, TypeInt, TypeBigInt, TypeFloat, TypeBigFloat, TypeText};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 100'000)
        return 0;
    const bool binary = data[0] & 1;
    const size_t count = 1 + (data[0] >> 1) % 6;
    if (size < 1 + 2 * count)
        return 0;
    std::vector<uint32_t> oids;
    std::vector<DataServer::ResultColumn> columns;
    for (size_t c = 0; c < count; ++c) {
        const uint8_t oidByte = data[1 + 2 * c], declaredByte = data[2 + 2 * c];
        const uint32_t oid = kOids[oidByte % std::size(kOids)];
        // The store declares a column with its domain's type or the oid's
        // own, or leaves it to the values.
        const int32_t declared = declaredByte & 0x80 ? DataServer::Postgres::BuiltinTarvoType(oid)
                                                     : kDeclared[declaredByte % std::size(kDeclared)];
        oids.push_back(oid);
        columns.emplace_back("c" + std::to_string(c), declared);
    }
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1 + 2 * count, size - 1 - 2 * count);

    DataServer::Postgres::CopyRows reader(binary);
    DataServer::ResultRows result;
    result.columns = std::move(columns);
    for (size_t at = 0; at <= rest.size();) {
        const size_t next = std::min(rest.find("|~|", at), rest.size());
        // Each message in a buffer of its own length, as the connection
        // hands it over: a read past it is a read past the allocation.
        const size_t length = next - at;
        const auto line = std::make_unique<char[]>(length + 1);
        std::copy(rest.data() + at, rest.data() + next, line.get());
        line[length] = '\0';
        bool row = false;
        uint64_t added = 0;
        if (!reader.Line(line.get(), length, result.columns, oids, row, added))
            break;
        if (row)
            ++result.rows;
        at = next + 3;
    }
    result.Finish();
    MiniFrad table;
    std::string error;
    if (DataServer::BuildTable(result, table, error)) {
        Check(table.Validate(true));
        Check(table.NbRows == result.rows);
    }
    return 0;
}
