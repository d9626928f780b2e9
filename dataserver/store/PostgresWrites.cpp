// The PostgreSQL store's writes: uploaded tables by COPY (binary where
// every column's type allows), their assets, and published dashboards with
// their files.
#include "dataserver/store/PostgresConnection.h"

#include "data/values/ColumnTypes.h"
#include "data/frames/MiniFrad.h"

#include <charconv>
#include <cstring>
#include <limits>
#include <string>

namespace DataServer {

using namespace Postgres;

namespace {

// A name cut to at most bytes, never inside a UTF-8 character.
std::string CutName(const std::string& name, size_t bytes)
{
    if (name.size() <= bytes)
        return name;
    // The byte at the cut is looked at, not the one before it: while it is a continuation byte
    // (10xxxxxx) the cut would split a character, so it moves back. "aé" is 61 C3 A9; cut to 2
    // bytes, name[2] is A9, so end drops to 1 and "a" is left. The early return above keeps
    // name[end] inside the string.
    size_t end = bytes;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return name.substr(0, end);
}

// ---- COPY text rows -----------------------------------------------------------------

// A number in its shortest form that reads back as the same value (a real
// appended to a text column reads as the program shows it, 0.1 and not
// 0.10000000000000001).
template <class T> void AppendNumber(std::string& out, T value)
{
    // NaN is the one value unequal to itself. It goes out as COPY's NULL mark, whatever its bits
    // are.
    if (value != value) {
        out += "\\N";
        return;
    }
    // std::to_chars would write "inf" here; these are the spellings PostgreSQL itself prints.
    if (value == std::numeric_limits<T>::infinity() || value == -std::numeric_limits<T>::infinity()) {
        out += value > 0 ? "Infinity" : "-Infinity";
        return;
    }
    char text[40];
    // to_chars writes no terminating zero, so the text ends at written.ptr. The shortest form of a
    // double takes well under 40 characters.
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
    out.append(text, written.ptr);
}

// Appends cell (c, r) in COPY's text form: \N for Tarvo's null cells.
void AppendCell(std::string& out, const MiniFrad& rows, int64_t c, int64_t r)
{
    const char* cell = rows.GetCTilePtr(r, c);
    switch (rows.BaseType(c)) {
    case BaseInt: {
        const int32_t v = MiniFradCell::Load<int32_t>(cell);
        // Tarvo keeps null as a reserved value of the type itself, so it has to be turned into \N
        // here or it would be stored as an ordinary number.
        out += v == _null_value_int ? std::string("\\N") : std::to_string(v);
        break;
    }
    case BaseBigInt: {
        const int64_t v = MiniFradCell::Load<int64_t>(cell);
        out += v == _null_value_bigint ? std::string("\\N") : std::to_string(v);
        break;
    }
    case BaseFloat: {
        // Null is one exact bit pattern, so the raw bits are compared before the cell is treated
        // as a float; float comparison could not tell one NaN pattern from another.
        const uint32_t bits = MiniFradCell::Load<uint32_t>(cell);
        if (bits == _null_value_float_bits)
            out += "\\N";
        else
            AppendNumber(out, std::bit_cast<float>(bits));
        break;
    }
    case BaseBigFloat: {
        const uint64_t bits = MiniFradCell::Load<uint64_t>(cell);
        if (bits == _null_value_bigfloat_bits)
            out += "\\N";
        else
            AppendNumber(out, std::bit_cast<double>(bits));
        break;
    }
    case BaseText: {
        uint16_t length = 0;
        const char* text = rows.GetCMintPtr(r, c, length);
        // A missing pointer or a single zero byte is null. A text of length 0 is not: it adds
        // nothing to the row, and COPY reads the empty field as an empty string, because its NULL
        // mark is \N.
        if (!text || (length == 1 && text[0] == '\0')) {
            out += "\\N";
            break;
        }
        // These four bytes have a meaning of their own in COPY's text form: tab ends a field,
        // newline and carriage return end a row, and backslash starts an escape. Escaping the
        // backslash also keeps a cell that holds the two characters \N apart from NULL: it is sent
        // as \\N and read back as text.
        for (uint16_t i = 0; i < length; ++i) {
            const char ch = text[i];
            switch (ch) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += ch;
            }
        }
        break;
    }
    default:
        out += "\\N";
        break;
    }
}

// Sends the rows to a connection in COPY IN state; false with the reason.
// The type oid a base type's cells are sent as in COPY's binary form (a
// domain over it takes the same), 0 for cells always sent empty.
uint32_t BinaryOid(int32_t base)
{
    // PostgreSQL gives its built-in types fixed oids, so they can be constants here. WriteTable
    // compares them with the base types of an existing table's columns; the cases must stay in
    // step with AppendBinaryCell, which decides what bytes are sent for the same base type.
    switch (base) {
    case BaseInt:
        return 23;
    case BaseBigInt:
        return 20;
    case BaseFloat:
        return 700;
    case BaseBigFloat:
        return 701;
    case BaseText:
        return 25;
    default:
        return 0;
    }
}

void AppendBigEndian(std::string& out, uint64_t value, int width)
{
    // The highest of the width bytes goes first, and bits above the width are dropped. The value
    // 0x0102 at width 4 gives 00 00 01 02; uint32_t(-1) at width 4 gives FF FF FF FF, which
    // PostgreSQL reads as the length -1.
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xFF);
}

// A number cell in COPY's binary form (T: its integer or its float's bits).
template <class T> void AppendFixedCell(std::string& out, const char* cell, T null)
{
    const T v = MiniFradCell::Load<T>(cell);
    // For floats T is the unsigned integer of the same size, so this compares bit patterns, as
    // AppendCell does.
    if (v == null) {
        AppendBigEndian(out, uint32_t(-1), 4);
        return;
    }
    // The length comes first, then the value. An int32_t of -2 gives 00 00 00 04 and then FF FF FF
    // FE.
    AppendBigEndian(out, sizeof(T), 4);
    AppendBigEndian(out, uint64_t(std::make_unsigned_t<T>(v)), int(sizeof(T)));
}

// One cell in COPY's binary form: its length (-1 for NULL) and its bytes.
void AppendBinaryCell(std::string& out, const MiniFrad& rows, int64_t c, int64_t r)
{
    const char* cell = rows.GetCTilePtr(r, c);
    const auto null = [&] { AppendBigEndian(out, uint32_t(-1), 4); };
    switch (rows.BaseType(c)) {
    case BaseInt:
        return AppendFixedCell<int32_t>(out, cell, _null_value_int);
    case BaseBigInt:
        return AppendFixedCell<int64_t>(out, cell, _null_value_bigint);
    case BaseFloat:
        return AppendFixedCell<uint32_t>(out, cell, _null_value_float_bits);
    case BaseBigFloat:
        return AppendFixedCell<uint64_t>(out, cell, _null_value_bigfloat_bits);
    case BaseText: {
        uint16_t length = 0;
        const char* text = rows.GetCMintPtr(r, c, length);
        // The same test as in AppendCell, so a text cell is null or empty alike in both forms. The
        // binary form needs no escapes: the length in front tells where the text ends.
        if (!text || (length == 1 && text[0] == '\0'))
            return null();
        AppendBigEndian(out, length, 4);
        out.append(text, length);
        return;
    }
    default:
        return null();
    }
}

// Sends the rows of an open COPY FROM STDIN (binary: in its binary form,
// which only columns of the types BinaryOid names take) and ends it.
bool CopyRows(PGconn* connection, const MiniFrad& rows, const std::vector<int64_t>& columns, bool binary,
              std::string& error)
{
    // Rows are gathered to about 1 MiB before they are handed to libpq. The size is checked after
    // a whole row, so the buffer can pass this mark; the extra 4096 bytes reserved save a
    // reallocation when the last row is short.
    constexpr size_t kChunk = size_t(1) << 20;
    std::string buffer;
    buffer.reserve(kChunk + 4096);
    // The header must come before the first row, and it goes out with the first chunk. The
    // signature's length is given as 11 because its last byte is a zero, which an append that
    // stops at the terminator would lose. With the two 4-byte words the header is 19 bytes.
    if (binary) {
        // The signature, no flags, no header extension.
        buffer.append("PGCOPY\n\377\r\n\0", 11);
        AppendBigEndian(buffer, 0, 4);
        AppendBigEndian(buffer, 0, 4);
    }
    bool sent = true;
    for (int64_t r = 0; r < rows.NbRows && sent; ++r) {
        if (binary) {
            // A binary row starts with its number of fields in two bytes and has no end mark. A
            // row of the int 7 and a null is 00 02, 00 00 00 04 00 00 00 07, FF FF FF FF.
            AppendBigEndian(buffer, columns.size(), 2);
            for (int64_t c : columns)
                AppendBinaryCell(buffer, rows, c, r);
        } else {
            // The tab stands between fields and not after the last one, where it would announce
            // one more column.
            for (size_t i = 0; i < columns.size(); ++i) {
                if (i)
                    buffer += '\t';
                AppendCell(buffer, rows, columns[i], r);
            }
            buffer += '\n';
        }
        // After a failed send the loop ends through its own condition, and what is left in the
        // buffer is not sent either.
        if (buffer.size() >= kChunk) {
            sent = PQputCopyData(connection, buffer.data(), int(buffer.size())) == 1;
            buffer.clear();
        }
    }
    // A field count of -1 is the binary form's end mark. It is needed even when there are no rows.
    if (binary)
        AppendBigEndian(buffer, 0xFFFF, 2);
    if (sent && !buffer.empty())
        sent = PQputCopyData(connection, buffer.data(), int(buffer.size())) == 1;
    // A null message ends the COPY normally. With a message the server makes the COPY fail with
    // that text, so rows already sent are not kept.
    if (PQputCopyEnd(connection, sent ? nullptr : "the upload was cut short") != 1)
        sent = false;
    // The results must be read until PQgetResult gives null, even after an error, or the
    // connection could take no further command. The first error's text is kept; its context, where
    // the server sends one, tells which line of the COPY it stopped at.
    bool ok = sent;
    // The COPY's own result, then nothing.
    while (PGresult* raw = PQgetResult(connection)) {
        Result result(raw);
        if (result.Status() != PGRES_COMMAND_OK) {
            ok = false;
            if (error.empty()) {
                const char* context = PQresultErrorField(raw, PG_DIAG_CONTEXT);
                error = "The rows could not be written: " + result.Error() +
                        (context ? " (" + std::string(context) + ")" : std::string());
            }
        }
    }
    // Sending can fail without any result that carries an error, as when the connection drops, so
    // a reason is made up here; the caller gets one with each false.
    if (!ok && error.empty())
        error = Lost(connection) ? Unavailable(connection) : "The rows could not be written";
    return ok;
}

} // namespace

bool PostgresStore::WriteTable(const std::string& group, const std::string& table, const MiniFrad& rows, bool replace,
                               std::string& error)
{
    // Indices into the columns of rows, in the order they are written. The CREATE TABLE, the check
    // of an append and CopyRows all use this same list, so field i of a sent row belongs to column
    // i of the table.
    std::vector<int64_t> columns;
    if (!ColumnsToWrite(group, table, rows, columns, error))
        return false;
    // PostgreSQL would cut a longer name by itself, and two long names could then end up as the
    // same table. Column names are cut below instead, since they can be made distinct within their
    // table.
    if (table.size() > kMaxIdentifier) {
        error = "Not a table name this server keeps: " + table + " (PostgreSQL holds names of at most 63 bytes)";
        return false;
    }
    const std::string schema = GroupSchema(group);
    // The lambda may run a second time on a new connection, so what it works out (whether the
    // table exists, the form of the COPY) is local to it and starts afresh. Creating and dropping
    // tables is transactional in PostgreSQL: until the COMMIT at the end, other connections do not
    // see the change, and a return before it leaves the old table as it was.
    return WithConnection(
        [&](PGconn* db, std::string& why) {
            // The advisory lock is held until the transaction ends, so writes to one group follow
            // one another. It must be taken before the look at pg_tables: otherwise two uploads of
            // a new table could both find it missing and both try to create it.
            if (!Do(db, "BEGIN", why) ||
                !Do(db, "SELECT pg_advisory_xact_lock($1::bigint)", why, {Number(LockKey("group/" + group))}) ||
                !EnsureGroup(db, group, why))
                return false;
            // Names compare without case, as in the embedded store.
            Result found = Run(db, "SELECT tablename FROM pg_tables WHERE schemaname = $1 AND lower(tablename) = lower($2)",
                               {Text(schema), Text(table)});
            if (!found.Ok()) {
                why = found.Error();
                return false;
            }
            const bool exists = found.Rows() > 0;
            // The binary form saves printing and parsing every number.
            bool binary = true;
            // An append goes to the table under its stored spelling, a replacement takes the
            // spelling of the upload. With "Sales" stored and "sales" uploaded, an append writes
            // to "Sales", while a replacement drops "Sales" and creates "sales".
            const std::string target =
                QuoteIdentifier(schema) + "." + QuoteIdentifier(exists && !replace ? found.Value(0, 0) : table);
            if (replace || !exists) {
                // PostgreSQL refuses two columns of the same name, and cutting can make two long
                // names equal, so DistinctNames runs after the cut. The 8 bytes held back leave
                // room under the limit should a name grow there.
                std::vector<std::string> names;
                for (int64_t c : columns)
                    names.push_back(CutName(c < int64_t(rows.ColNames.size()) ? rows.ColNames[size_t(c)] : "",
                                            kMaxIdentifier - 8));
                names = DistinctNames(names);
                std::string create = "CREATE TABLE " + target + "(";
                for (size_t i = 0; i < columns.size(); ++i)
                    create += (i ? ", " : "") + QuoteIdentifier(names[i]) + " " +
                              SqlType(rows.ColTypes[size_t(columns[i])]);
                create += ")";
                // The drop comes first because the new table may have the very same name. It uses
                // the stored spelling and has no CASCADE, so it fails if something such as a view
                // depends on the table. The grants go with the old table, hence the new GRANT,
                // without which the group's reader could not select from it.
                if ((exists && !Do(db, "DROP TABLE " + QuoteIdentifier(schema) + "." +
                                           QuoteIdentifier(found.Value(0, 0)),
                                   why)) ||
                    !Do(db, create, why) ||
                    !Do(db, "GRANT SELECT ON " + target + " TO " + QuoteIdentifier(ReaderRole(group)), why)) {
                    why = "The table could not be made: " + why;
                    return false;
                }
            } else {
                // The columns' types: Tarvo's own domains, and a domain made
                // elsewhere as its base type.
                Result shape = Run(db,
                                   "SELECT a.atttypid, CASE WHEN t.typtype = 'd' THEN t.typbasetype ELSE a.atttypid END "
                                   "FROM pg_attribute a JOIN pg_type t ON t.oid = a.atttypid "
                                   "WHERE a.attrelid = $1::regclass AND a.attnum > 0 AND NOT a.attisdropped "
                                   "ORDER BY a.attnum",
                                   {Text(target)});
                if (!shape.Ok()) {
                    why = shape.Error();
                    return false;
                }
                std::vector<int32_t> stored;
                for (int i = 0; i < shape.Rows(); ++i) {
                    // The declared type is looked up first, since a Tarvo domain says more than
                    // the type beneath it. A domain made elsewhere over integer is not in
                    // m_domains; its second column holds 23, and that is what BuiltinTarvoType
                    // gets.
                    const auto domain = m_domains.find(uint32_t(shape.Int(i, 0)));
                    stored.push_back(domain != m_domains.end() ? domain->second
                                                               : BuiltinTarvoType(uint32_t(shape.Int(i, 1))));
                }
                // Columns are matched by position, not by name: uploaded column i goes with row i
                // of shape, which the query orders by attnum.
                if (!AppendFitsColumns(table, rows, columns, stored, why))
                    return false;
                // Columns of other types (a table made elsewhere) take the
                // text form, which PostgreSQL converts as the column's type says.
                for (size_t i = 0; i < columns.size(); ++i) {
                    // One column that differs turns the whole COPY to text, as a COPY has a single
                    // form. Real cells (700) for a text column (25) do so. An oid of 0 means the
                    // cells are all sent as NULL, which fits a column of another type, so it does
                    // not count.
                    const uint32_t oid = BinaryOid(rows.BaseType(columns[i]));
                    if (oid != 0 && uint32_t(shape.Int(int(i), 1)) != oid)
                        binary = false;
                }
            }
            // There is no column list, so PostgreSQL expects a field for each column in table
            // order. Once this succeeds the connection is in COPY IN state and takes no other
            // statement until CopyRows has ended the COPY.
            Result copy(PQexec(db, ("COPY " + target + " FROM STDIN" + (binary ? " (FORMAT binary)" : "")).c_str()));
            if (copy.Status() != PGRES_COPY_IN) {
                why = Lost(db) ? Unavailable(db) : "The rows could not be written: " + copy.Error();
                return false;
            }
            // The version moves in the same transaction as the rows.
            return CopyRows(db, rows, columns, binary, why) &&
                   Do(db,
                      "INSERT INTO tarvo.issued_ids(kind, last) VALUES($1, 1) "
                      "ON CONFLICT(kind) DO UPDATE SET last = tarvo.issued_ids.last + 1",
                      why, {Text("data " + group)}) &&
                   Do(db, "COMMIT", why);
        },
        error);
}

// ---- Assets -------------------------------------------------------------------------

bool PostgresStore::PutAssets(const std::string& group, const std::string& table, const std::vector<Asset>& assets,
                              std::string& error)
{
    // The assets of one call are stored together or not at all, as nothing is committed before the
    // last one is in. If a path and kind come twice in the list, the later one stays.
    return WithConnection(
        [&](PGconn* db, std::string& why) {
            if (!Do(db, "BEGIN", why))
                return false;
            for (const Asset& asset : assets)
                if (!Do(db,
                        "INSERT INTO tarvo.assets(grp, path, kind, tbl, bytes) VALUES($1, $2, $3, $4, $5) "
                        "ON CONFLICT (grp, path, kind) DO UPDATE SET tbl = excluded.tbl, bytes = excluded.bytes",
                        why,
                        {Text(group), Text(asset.path), Text(std::string(1, asset.kind)), Text(table),
                         Bytes(asset.bytes)}))
                    return false;
            return Do(db, "COMMIT", why);
        },
        error);
}

bool PostgresStore::CopyAsset(const std::string& group, const std::string& from, const std::string& to,
                              const std::string& table, std::string& error)
{
    // A single statement is a transaction of its own, so no BEGIN is needed. It copies whatever
    // kinds are kept under the old path, inside the database, without the bytes passing through
    // the server. For a path that has none it inserts no rows, which PostgreSQL does not count as
    // an error.
    return WithConnection(
        [&](PGconn* db, std::string& why) {
            return Do(db,
                      "INSERT INTO tarvo.assets(grp, path, kind, tbl, bytes) "
                      "SELECT grp, $1, kind, $2, bytes FROM tarvo.assets WHERE grp = $3 AND path = $4 "
                      "ON CONFLICT (grp, path, kind) DO UPDATE SET tbl = excluded.tbl, bytes = excluded.bytes",
                      why, {Text(to), Text(table), Text(group), Text(from)});
        },
        error);
}

bool PostgresStore::GetAsset(const std::string& group, const std::string& path, char kind, std::string& bytes)
{
    // The last argument asks for the binary form, so the bytea arrives as its raw bytes and not as
    // escaped text.
    const auto rows = Select("SELECT bytes FROM tarvo.assets WHERE grp = $1 AND path = $2 AND kind = $3",
                             {group, path, std::string(1, kind)}, true);
    // The upserts rely on (grp, path, kind) being unique, so there is at most one row. No row
    // means there is no such asset or the store could not answer; the caller gets false for both,
    // and bytes is left as it was.
    if (rows.size() != 1)
        return false;
    bytes = rows[0][0];
    return true;
}

// ---- Dashboards ---------------------------------------------------------------------

bool PostgresStore::PutDashboard(const std::string& group, const std::string& name, const std::string& document,
                                 const std::vector<DashboardFile>& files, std::string& error)
{
    // The old files are deleted first so that a file the new publication no longer has does not
    // stay behind. Since the document and the files change in one transaction, another connection
    // sees the old set or the new one, not a mix. Times of viewing are in a table of their own and
    // outlast a new publication.
    return WithConnection(
        [&](PGconn* db, std::string& why) {
            if (!Do(db, "BEGIN", why) ||
                !Do(db, "DELETE FROM tarvo.dashboard_files WHERE grp = $1 AND name = $2", why,
                    {Text(group), Text(name)}) ||
                !Do(db,
                    "INSERT INTO tarvo.dashboards(grp, name, document, published) VALUES($1, $2, $3, $4) "
                    "ON CONFLICT (grp, name) DO UPDATE SET document = excluded.document, published = excluded.published",
                    why, {Text(group), Text(name), Bytes(document), Number(int64_t(std::time(nullptr)))}))
                return false;
            for (const DashboardFile& file : files)
                if (!Do(db,
                        "INSERT INTO tarvo.dashboard_files(grp, name, kind, file, bytes) VALUES($1, $2, $3, $4, $5) "
                        "ON CONFLICT (grp, name, kind, file) DO UPDATE SET bytes = excluded.bytes",
                        why, {Text(group), Text(name), Text(file.kind), Text(file.name), Bytes(file.bytes)}))
                    return false;
            return Do(db, "COMMIT", why);
        },
        error);
}

std::vector<DashboardEntry> PostgresStore::Dashboards()
{
    std::vector<DashboardEntry> out;
    // The left join keeps dashboards that were never viewed, with 0 as their time. The "C"
    // collation orders by bytes whatever the database's locale is, so "Zoo" comes before "apple".
    for (const auto& row : Select("SELECT d.grp, d.name, coalesce(v.viewed, 0) FROM tarvo.dashboards AS d "
                                  "LEFT JOIN tarvo.dashboard_views AS v ON v.grp = d.grp AND v.name = d.name "
                                  "ORDER BY d.grp COLLATE \"C\", d.name COLLATE \"C\"",
                                  {}, false)) {
        int64_t viewed = 0;
        // The rows were asked for in text form, so the time is parsed from its digits; viewed
        // stays 0 if that fails.
        std::from_chars(row[2].data(), row[2].data() + row[2].size(), viewed);
        out.push_back({row[0], row[1], viewed});
    }
    return out;
}

bool PostgresStore::RecordViewed(const std::string& group, const std::string& name, int64_t when, std::string& error)
{
    return WithConnection(
        [&](PGconn* db, std::string& why) {
            // greatest keeps the time from moving back when records arrive out of order: with 200
            // stored, a late 150 leaves 200. The first view of a dashboard inserts its row.
            return Do(db,
                      "INSERT INTO tarvo.dashboard_views(grp, name, viewed) VALUES($1, $2, $3) "
                      "ON CONFLICT (grp, name) DO UPDATE SET viewed = greatest(tarvo.dashboard_views.viewed, "
                      "excluded.viewed)",
                      why, {Text(group), Text(name), Number(when)});
        },
        error);
}

bool PostgresStore::GetDashboard(const std::string& group, const std::string& name, std::string& document)
{
    const auto rows = Select("SELECT document FROM tarvo.dashboards WHERE grp = $1 AND name = $2", {group, name}, true);
    // As in GetAsset, an absent dashboard and a store that cannot answer both give false, and
    // document is not touched.
    if (rows.size() != 1)
        return false;
    document = rows[0][0];
    return true;
}

int64_t PostgresStore::DataVersion(const std::string& group)
{
    // This is the counter WriteTable raises in the transaction that writes the rows, so a new
    // number is not visible before the data it stands for. The group's first write makes it 1, the
    // next 2. PutAssets and CopyAsset do not move it.
    const auto rows = Select("SELECT last FROM tarvo.issued_ids WHERE kind = $1", {"data " + group}, false);
    // 0 stands for a group without a written table, and also for a store that could not answer.
    if (rows.size() != 1 || rows[0].empty())
        return 0;
    int64_t version = 0;
    const std::string& text = rows[0][0];
    std::from_chars(text.data(), text.data() + text.size(), version);
    return version;
}

bool PostgresStore::GetDashboardFile(const std::string& group, const std::string& name, const std::string& kind,
                                     const std::string& file, std::string& bytes)
{
    // The four conditions are the whole key PutDashboard stores a file under, so at most one row
    // matches.
    const auto rows = Select("SELECT bytes FROM tarvo.dashboard_files WHERE grp = $1 AND name = $2 AND kind = $3 "
                             "AND file = $4",
                             {group, name, kind, file}, true);
    if (rows.size() != 1)
        return false;
    bytes = rows[0][0];
    return true;
}

} // namespace DataServer
