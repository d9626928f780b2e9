// The PostgreSQL store: libpq over a small pool, uploads by COPY, reads in a
// READ ONLY transaction on a connection of the group's reader login.
#include "dataserver/store/PostgresStore.h"
#include "dataserver/store/PostgresGrammar.h"

#include "data/values/ColumnTypes.h"
#include "data/frames/MiniFrad.h"
#include "dataserver/store/Accounts.h"
#include "dataserver/store/ResultTable.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cstring>
#include <charconv>
#include <atomic>
#include <bit>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <set>
#include <type_traits>

namespace DataServer {

namespace {

// ---- libpq in small pieces ----------------------------------------------------------

struct Param {
    std::string value;
    bool binary = false;
};

Param Text(std::string value) { return {std::move(value), false}; }
Param Bytes(std::string value) { return {std::move(value), true}; }
Param Number(int64_t value) { return {std::to_string(value), false}; }

class Result {
public:
    explicit Result(PGresult* result = nullptr) : m_result(result) {}
    ~Result() { PQclear(m_result); }
    Result(Result&& other) noexcept : m_result(other.m_result) { other.m_result = nullptr; }
    Result& operator=(Result&& other) noexcept
    {
        std::swap(m_result, other.m_result);
        return *this;
    }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;

    bool Ok() const
    {
        const ExecStatusType status = PQresultStatus(m_result);
        return m_result && (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK);
    }
    ExecStatusType Status() const { return PQresultStatus(m_result); }
    std::string Error() const
    {
        const char* primary = m_result ? PQresultErrorField(m_result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
        if (primary)
            return primary;
        std::string text = m_result ? PQresultErrorMessage(m_result) : "no reply from the database";
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        return text.empty() ? "no reply from the database" : text;
    }
    std::string State() const
    {
        const char* state = m_result ? PQresultErrorField(m_result, PG_DIAG_SQLSTATE) : nullptr;
        return state ? state : "";
    }
    int Rows() const { return PQntuples(m_result); }
    bool Null(int r, int c) const { return PQgetisnull(m_result, r, c) != 0; }
    std::string Value(int r, int c) const
    {
        return std::string(PQgetvalue(m_result, r, c), size_t(PQgetlength(m_result, r, c)));
    }
    int64_t Int(int r, int c) const { return std::strtoll(PQgetvalue(m_result, r, c), nullptr, 10); }
    PGresult* get() const { return m_result; }

private:
    PGresult* m_result;
};

Result Run(PGconn* connection, const std::string& sql, const std::vector<Param>& params = {}, int resultFormat = 0)
{
    std::vector<const char*> values;
    std::vector<int> lengths, formats;
    for (const Param& p : params) {
        values.push_back(p.value.data());
        lengths.push_back(int(p.value.size()));
        formats.push_back(p.binary ? 1 : 0);
    }
    return Result(PQexecParams(connection, sql.c_str(), int(params.size()), nullptr, values.data(), lengths.data(),
                               formats.data(), resultFormat));
}

bool Lost(PGconn* connection) { return PQstatus(connection) != CONNECTION_OK; }

std::string Unavailable(PGconn* connection)
{
    std::string why = connection ? PQerrorMessage(connection) : "";
    while (!why.empty() && (why.back() == '\n' || why.back() == ' '))
        why.pop_back();
    return std::string(StoreUnavailableText) + (why.empty() ? "" : ": " + why);
}

// Runs sql; on failure sets error (the database's reason, or the store
// unavailable when the connection is gone). Without parameters sql may hold
// several statements (the schema's migrations do); it never holds a user's
// text.
bool Do(PGconn* connection, const std::string& sql, std::string& error, const std::vector<Param>& params = {})
{
    Result result = params.empty() ? Result(PQexec(connection, sql.c_str())) : Run(connection, sql, params);
    if (result.Ok())
        return true;
    error = Lost(connection) ? Unavailable(connection) : result.Error();
    return false;
}

uint64_t Fnv(const std::string& text)
{
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : text)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// Sixteen hex digits, most significant first.
std::string HexOfNumber(uint64_t value)
{
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(value >> (56 - 8 * i));
    return Hex(bytes, sizeof bytes);
}

// The key of the advisory lock that keeps two writers of one group (or two
// servers migrating one database) apart.
int64_t LockKey(const std::string& name) { return int64_t(Fnv("tarvo/" + name) & 0x7fffffffffffffffull); }

constexpr const char* kGroupError = "A group name is 1 to 64 letters, digits, '_' or '-': ";
// PostgreSQL cuts longer identifiers; the server refuses such tables instead.
constexpr size_t kMaxIdentifier = 63;

// ---- The schema and its versions ----------------------------------------------------

// Each entry moves the schema one version up; entries are never changed
// once released, a change is a new entry.
const std::vector<const char*> kMigrations = {
    R"(
CREATE TABLE tarvo.users(
  id BIGINT PRIMARY KEY, name TEXT NOT NULL, email TEXT NOT NULL DEFAULT '',
  display_name TEXT NOT NULL DEFAULT '', access TEXT NOT NULL DEFAULT 'viewer', password_hash TEXT NOT NULL DEFAULT '',
  groups_list TEXT NOT NULL DEFAULT '', roles TEXT NOT NULL DEFAULT '', created BIGINT NOT NULL DEFAULT 0,
  last_sign_in BIGINT NOT NULL DEFAULT 0, cookie_hash TEXT NOT NULL DEFAULT '');
CREATE UNIQUE INDEX users_name ON tarvo.users(lower(name));
CREATE INDEX users_email ON tarvo.users(lower(email));
CREATE TABLE tarvo.groups_list(name TEXT PRIMARY KEY);
CREATE TABLE tarvo.dashboards(
  grp TEXT NOT NULL, name TEXT NOT NULL, document BYTEA NOT NULL, published BIGINT NOT NULL,
  PRIMARY KEY(grp, name));
CREATE TABLE tarvo.dashboard_files(
  grp TEXT NOT NULL, name TEXT NOT NULL, kind TEXT NOT NULL, file TEXT NOT NULL, bytes BYTEA NOT NULL,
  PRIMARY KEY(grp, name, kind, file));
CREATE TABLE tarvo.assets(
  grp TEXT NOT NULL, path TEXT NOT NULL, kind TEXT NOT NULL, tbl TEXT NOT NULL, bytes BYTEA NOT NULL,
  PRIMARY KEY(grp, path, kind));
)",
    // The passwords of the groups' reader logins: only the server's own
    // login reads the schema tarvo.
    R"(
CREATE TABLE tarvo.reader_logins(role TEXT PRIMARY KEY, password TEXT NOT NULL);
)",
    // The highest account id ever given, so that no id is given twice.
    R"(
CREATE TABLE tarvo.issued_ids(kind TEXT PRIMARY KEY, last BIGINT NOT NULL);
INSERT INTO tarvo.issued_ids(kind, last) SELECT 'user', max(id) FROM tarvo.users HAVING count(*) > 0;
)",
    // Signed-in sessions, many per account, kept as digests.
    R"(
CREATE TABLE tarvo.sessions(
  digest TEXT PRIMARY KEY, user_id BIGINT NOT NULL, user_name TEXT NOT NULL, kind TEXT NOT NULL,
  created BIGINT NOT NULL, expires BIGINT NOT NULL);
)",
    // The widget values each browser session set on a dashboard, so that
    // every server on the database evaluates with the same values.
    R"(
CREATE TABLE tarvo.session_widgets(
  digest TEXT NOT NULL, dashboard TEXT NOT NULL, widget TEXT NOT NULL, value TEXT NOT NULL, used BIGINT NOT NULL,
  PRIMARY KEY(digest, dashboard, widget));
CREATE INDEX session_widgets_used ON tarvo.session_widgets(used);
)",
};

// The plain PostgreSQL type of a base type; Tarvo's other types are domains over it.
const char* BaseSqlType(int32_t base)
{
    switch (base) {
    case BaseInt:
        return "integer";
    case BaseBigInt:
        return "bigint";
    case BaseFloat:
        return "real";
    case BaseBigFloat:
        return "double precision";
    default:
        return "text";
    }
}

bool PlainType(int32_t tarvoType)
{
    return tarvoType == TypeInt || tarvoType == TypeBigInt || tarvoType == TypeFloat || tarvoType == TypeBigFloat ||
           tarvoType == TypeText;
}

// Built-in type oids (pg_type.h) a result column may have.
int32_t BuiltinTarvoType(uint32_t oid)
{
    switch (oid) {
    case 16: // bool
    case 23: // int4
        return TypeInt;
    case 20: // int8
    case 21: // int2
        return TypeBigInt;
    case 700: // float4
        return TypeFloat;
    case 701:  // float8
    case 1700: // numeric
        return TypeBigFloat;
    case 19:   // name
    case 25:   // text
    case 1042: // bpchar
    case 1043: // varchar
        return TypeText;
    default:
        return -1; // the values decide
    }
}

UserRecord ReadUser(const Result& row, int r)
{
    UserRecord user;
    user.id = row.Int(r, 0);
    user.name = row.Value(r, 1);
    user.email = row.Value(r, 2);
    user.displayName = row.Value(r, 3);
    AccessFromName(row.Value(r, 4), user.access);
    user.passwordHash = row.Value(r, 5);
    user.groups = SplitNames(row.Value(r, 6));
    user.roles = row.Value(r, 7);
    user.created = row.Int(r, 8);
    user.lastSignIn = row.Int(r, 9);
    user.cookieHash = row.Value(r, 10);
    return user;
}

// A name cut to at most bytes, never inside a UTF-8 character.
std::string CutName(const std::string& name, size_t bytes)
{
    if (name.size() <= bytes)
        return name;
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
    if (value != value) {
        out += "\\N";
        return;
    }
    if (value == std::numeric_limits<T>::infinity() || value == -std::numeric_limits<T>::infinity()) {
        out += value > 0 ? "Infinity" : "-Infinity";
        return;
    }
    char text[40];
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
        out += v == _null_value_int ? std::string("\\N") : std::to_string(v);
        break;
    }
    case BaseBigInt: {
        const int64_t v = MiniFradCell::Load<int64_t>(cell);
        out += v == _null_value_bigint ? std::string("\\N") : std::to_string(v);
        break;
    }
    case BaseFloat: {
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
        if (!text || (length == 1 && text[0] == '\0')) {
            out += "\\N";
            break;
        }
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
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8)
        out += char((value >> shift) & 0xFF);
}

// A number cell in COPY's binary form (T: its integer or its float's bits).
template <class T> void AppendFixedCell(std::string& out, const char* cell, T null)
{
    const T v = MiniFradCell::Load<T>(cell);
    if (v == null) {
        AppendBigEndian(out, uint32_t(-1), 4);
        return;
    }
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
    constexpr size_t kChunk = size_t(1) << 20;
    std::string buffer;
    buffer.reserve(kChunk + 4096);
    if (binary) {
        // The signature, no flags, no header extension.
        buffer.append("PGCOPY\n\377\r\n\0", 11);
        AppendBigEndian(buffer, 0, 4);
        AppendBigEndian(buffer, 0, 4);
    }
    bool sent = true;
    for (int64_t r = 0; r < rows.NbRows && sent; ++r) {
        if (binary) {
            AppendBigEndian(buffer, columns.size(), 2);
            for (int64_t c : columns)
                AppendBinaryCell(buffer, rows, c, r);
        } else {
            for (size_t i = 0; i < columns.size(); ++i) {
                if (i)
                    buffer += '\t';
                AppendCell(buffer, rows, columns[i], r);
            }
            buffer += '\n';
        }
        if (buffer.size() >= kChunk) {
            sent = PQputCopyData(connection, buffer.data(), int(buffer.size())) == 1;
            buffer.clear();
        }
    }
    if (binary)
        AppendBigEndian(buffer, 0xFFFF, 2);
    if (sent && !buffer.empty())
        sent = PQputCopyData(connection, buffer.data(), int(buffer.size())) == 1;
    if (PQputCopyEnd(connection, sent ? nullptr : "the upload was cut short") != 1)
        sent = false;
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
    if (!ok && error.empty())
        error = Lost(connection) ? Unavailable(connection) : "The rows could not be written";
    return ok;
}

// ---- Read statements ----------------------------------------------------------------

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

// Types whose binary form AddBinaryValue reads.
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

uint64_t BigEndian(const unsigned char* bytes, int width)
{
    uint64_t value = 0;
    for (int i = 0; i < width; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

// One cell in binary form (a BinaryReadable type), added to its column;
// a text is copied into ended so that its number readings stop at its end.
uint64_t AddBinaryValue(ResultColumn& column, const unsigned char* bytes, int length, uint32_t oid, std::string& ended)
{
    if (length < 0)
        return column.Add(ResultColumn::Unknown, 0, 0, {});
    switch (oid) {
    case 16:
        return column.Add(ResultColumn::Integer, length > 0 && bytes[0] ? 1 : 0, 0, {});
    case 21:
        return column.Add(ResultColumn::Integer, int16_t(BigEndian(bytes, 2)), 0, {});
    case 23:
        return column.Add(ResultColumn::Integer, int32_t(BigEndian(bytes, 4)), 0, {});
    case 20:
        return column.Add(ResultColumn::Integer, int64_t(BigEndian(bytes, 8)), 0, {});
    case 700:
        return column.Add(ResultColumn::Real, 0, double(std::bit_cast<float>(uint32_t(BigEndian(bytes, 4)))), {});
    case 701:
        return column.Add(ResultColumn::Real, 0, std::bit_cast<double>(BigEndian(bytes, 8)), {});
    default: {
        // A text column takes the text as it is; only a column declared
        // numeric reads it as a number.
        if (column.Holds() == ResultColumn::Text)
            return column.AddText(std::string_view(reinterpret_cast<const char*>(bytes), size_t(length)));
        ended.assign(reinterpret_cast<const char*>(bytes), size_t(length));
        return column.Add(ResultColumn::Text, std::strtoll(ended.c_str(), nullptr, 10),
                          std::strtod(ended.c_str(), nullptr), ended);
    }
    }
}

// Reads the rows of a COPY TO in binary form, one message at a time: the
// header once, then a row per message (its cells' lengths and bytes), then
// the end mark. False with the reason when a message does not read.
class BinaryCopyRows {
public:
    // The cells of the message's row through cell(c, bytes, length); false
    // for a message that does not read, done once the end mark came.
    template <class Cell>
    bool Row(const unsigned char* at, size_t size, size_t columns, bool& row, Cell&& cell)
    {
        row = false;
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
            done = true;
            return true;
        }
        if (size_t(uint16_t(count)) != columns)
            return false;
        for (size_t c = 0; c < columns; ++c) {
            if (end - at < 4)
                return false;
            const int32_t length = int32_t(BigEndian(at, 4));
            at += 4;
            if (length > end - at)
                return false;
            cell(c, at, length);
            if (length > 0)
                at += length;
        }
        row = true;
        return at == end;
    }
    bool done = false;

private:
    bool m_headed = false;
};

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

bool IsPostgresLocation(const std::string& location)
{
    return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

// ---- The pool -----------------------------------------------------------------------

namespace {

// Set by a request on this thread that left its connection running a
// statement it could not stop.
thread_local bool t_abandoned = false;

// Read statements see no other schema through the search path, and the
// server's texts are UTF-8 whatever the database's default. A request waits
// at most a minute for another's lock. discard first drops all the session
// holds (DISCARD ALL cannot run inside the settings' transaction).
bool ResetSession(PGconn* connection, bool discard)
{
    if (discard && !Result(PQexec(connection, "DISCARD ALL")).Ok())
        return false;
    return Result(PQexec(connection, "SET client_encoding = 'UTF8'; SET search_path = pg_catalog; "
                                     "SET lock_timeout = '60s'"))
        .Ok();
}

} // namespace

// A pooled connection for one request: returned on destruction, and closed
// instead when it was lost or left inside a transaction it cannot end.
class PostgresStore::Lease {
public:
    Lease(PostgresStore& store, const std::string& login, PGconn* connection)
        : m_store(store), m_login(login), m_connection(connection)
    {
    }
    ~Lease()
    {
        if (!m_connection)
            return;
        // A statement still running that nothing could stop: the connection
        // goes, unasked (asking would wait for the statement).
        if (t_abandoned) {
            t_abandoned = false;
            m_store.Release(m_login, m_connection, true);
            return;
        }
        bool broken = Lost(m_connection);
        if (!broken && PQtransactionStatus(m_connection) != PQTRANS_IDLE)
            broken = !Result(PQexec(m_connection, "ROLLBACK")).Ok() || Lost(m_connection);
        // A reader's statement leaves nothing on the connection the next
        // one finds: no session lock, listen, setting or prepared statement.
        if (!broken && !m_login.empty())
            broken = !ResetSession(m_connection, true);
        m_store.Release(m_login, m_connection, broken);
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    PGconn* get() const { return m_connection; }

private:
    PostgresStore& m_store;
    const std::string m_login;
    PGconn* m_connection;
};

PGconn* PostgresStore::Acquire(const std::string& login, std::string& error)
{
    std::string password;
    {
        std::unique_lock<std::mutex> lock(m_poolMutex);
        // A free slot comes back within one request's time; past a minute
        // the store is stuck rather than busy.
        if (!m_poolChanged.wait_for(lock, std::chrono::seconds(60),
                                    [this] { return !m_idle.empty() || m_open < m_limit; })) {
            error = std::string(StoreUnavailableText) + ": every database connection stayed busy";
            return nullptr;
        }
        for (size_t i = m_idle.size(); i-- > 0;) {
            if (m_idle[i].first != login)
                continue;
            PGconn* connection = m_idle[i].second;
            m_idle.erase(m_idle.begin() + std::ptrdiff_t(i));
            if (!Lost(connection))
                return connection;
            PQfinish(connection);
            --m_open;
        }
        // Every slot taken, some by idle connections of other logins: the
        // oldest of those makes room.
        if (m_open >= m_limit && !m_idle.empty()) {
            PQfinish(m_idle.front().second);
            m_idle.erase(m_idle.begin());
            --m_open;
        }
        ++m_open;
        if (!login.empty())
            password = m_readerPasswords[login];
    }
    // Bounded waits everywhere: a database that vanished is noticed rather
    // than waited for. The caller's own settings come last and win.
    // A reader login's name and password come after, and win over, the
    // connection string's own.
    const char* keys[] = {"connect_timeout", "keepalives", "keepalives_idle", "keepalives_interval",
                          "keepalives_count", "tcp_user_timeout", "application_name", "dbname",
                          "user", "password", nullptr};
    const char* values[] = {"10", "1", "15", "5", "3", "60000", "tarvo-server", m_connection.c_str(),
                            login.c_str(), password.c_str(), nullptr};
    if (login.empty())
        keys[8] = nullptr;
    PGconn* connection = PQconnectdbParams(keys, values, 1);
    if (!connection || PQstatus(connection) != CONNECTION_OK) {
        error = Unavailable(connection);
        PQfinish(connection);
        std::lock_guard<std::mutex> lock(m_poolMutex);
        --m_open;
        // Read again from the store next time, should it have changed.
        if (!login.empty())
            m_readerPasswords.erase(login);
        m_poolChanged.notify_one();
        return nullptr;
    }
    // Notices ("already exists, skipping") are no news to anyone.
    PQsetNoticeProcessor(connection, [](void*, const char*) {}, nullptr);
    ResetSession(connection, false);
    return connection;
}

void PostgresStore::Release(const std::string& login, PGconn* connection, bool broken)
{
    std::lock_guard<std::mutex> lock(m_poolMutex);
    if (broken) {
        PQfinish(connection);
        --m_open;
    } else {
        m_idle.emplace_back(login, connection);
    }
    m_poolChanged.notify_one();
}

int PostgresStore::OpenConnections()
{
    std::lock_guard<std::mutex> lock(m_poolMutex);
    return m_open;
}

namespace {
// Of the calling thread: each request runs on one worker thread.
thread_local std::string t_unavailable;
}

std::string PostgresStore::TakeUnavailable()
{
    std::string why;
    why.swap(t_unavailable);
    return why;
}

bool PostgresStore::Unreachable() { return !t_unavailable.empty(); }

template <class Op> bool PostgresStore::WithConnection(Op op, std::string& error)
{
    return WithLogin(std::string(), op, error);
}

template <class Op> bool PostgresStore::WithLogin(const std::string& login, Op op, std::string& error)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        error.clear();
        PGconn* raw = Acquire(login, error);
        if (!raw) {
            t_unavailable = error;
            return false;
        }
        Lease lease(*this, login, raw);
        if (op(raw, error))
            return true;
        // A connection lost under the request: once more on a fresh one
        // (every request is one transaction, so nothing half done remains).
        if (!Lost(raw))
            return false;
        error = Unavailable(raw);
    }
    t_unavailable = error;
    return false;
}

// ---- Opening ------------------------------------------------------------------------

int PostgresStore::SchemaVersion() { return int(kMigrations.size()); }

bool PostgresStore::Open(const std::string& connection, std::string& error, int connections)
{
    m_connection = connection;
    m_limit = std::max(1, connections);
    return WithConnection(
        [&](PGconn* db, std::string& why) {
            if (!Migrate(db, why))
                return false;
            Result name = Run(db, "SELECT current_database()");
            if (!name.Ok() || name.Rows() != 1) {
                why = name.Error();
                return false;
            }
            m_database = name.Value(0, 0);
            return true;
        },
        error);
}

PostgresStore::~PostgresStore()
{
    std::lock_guard<std::mutex> lock(m_poolMutex);
    for (auto& [login, connection] : m_idle)
        PQfinish(connection);
    m_idle.clear();
}

namespace {

// A second line behind the grammar's reading of a statement: where the
// server's login may (a superuser owns PostgreSQL's own functions), the
// functions a reader may never call are taken from PUBLIC in this
// database, so no reader login runs one however a statement reaches it.
// PostgreSQL has no refusal of one role beside PUBLIC's grant, so every
// login of the database that is no superuser loses them; granting them
// back to other roles would tie those roles to this database (a role with
// a grant cannot be dropped). set_config stays: the server itself gives a
// reader's statement its values by it, on the reader's own connection. A
// login without that right leaves them as they are; the grammar still
// refuses them.
bool RevokeRefusedFunctions(PGconn* db, std::string& error)
{
    Result super = Run(db, "SELECT rolsuper FROM pg_roles WHERE rolname = current_user");
    if (!super.Ok()) {
        error = super.Error();
        return false;
    }
    if (super.Rows() != 1 || super.Value(0, 0) != "t")
        return true;
    Result functions = Run(db, "SELECT p.oid::regprocedure::text, p.proname FROM pg_proc p JOIN pg_namespace n "
                               "ON n.oid = p.pronamespace WHERE n.nspname = 'pg_catalog' "
                               "AND has_function_privilege('public', p.oid, 'EXECUTE')");
    if (!functions.Ok()) {
        error = functions.Error();
        return false;
    }
    std::string refused;
    for (int r = 0; r < functions.Rows(); ++r)
        if (ReaderMayNotCall(functions.Value(r, 1)) && functions.Value(r, 1) != "set_config")
            refused += (refused.empty() ? "" : ", ") + functions.Value(r, 0);
    return refused.empty() || Do(db, "REVOKE EXECUTE ON FUNCTION " + refused + " FROM PUBLIC", error);
}

} // namespace

bool PostgresStore::Migrate(PGconn* db, std::string& error)
{
    if (!Do(db, "BEGIN", error) ||
        !Do(db, "SELECT pg_advisory_xact_lock($1::bigint)", error, {Number(LockKey("schema"))}) ||
        !Do(db, "CREATE SCHEMA IF NOT EXISTS tarvo", error) ||
        !Do(db, "REVOKE ALL ON SCHEMA tarvo FROM PUBLIC", error) ||
        !Do(db, "CREATE TABLE IF NOT EXISTS tarvo.schema_version(version INTEGER NOT NULL)", error)) {
        error = "The store's schema could not be set up: " + error;
        return false;
    }
    Result stored = Run(db, "SELECT version FROM tarvo.schema_version");
    if (!stored.Ok()) {
        error = "The store's schema version cannot be read: " + stored.Error();
        return false;
    }
    int version = 0;
    if (stored.Rows() == 0) {
        if (!Do(db, "INSERT INTO tarvo.schema_version(version) VALUES(0)", error))
            return false;
    } else {
        version = int(stored.Int(0, 0));
    }
    if (version > SchemaVersion()) {
        error = "The store's schema has version " + std::to_string(version) + ", newer than this server's " +
                std::to_string(SchemaVersion()) + ": start a newer tarvo-server";
        return false;
    }
    for (; version < SchemaVersion(); ++version) {
        if (!Do(db, kMigrations[size_t(version)], error) ||
            !Do(db, "UPDATE tarvo.schema_version SET version = $1", error, {Number(version + 1)})) {
            error = "The store's schema could not be moved to version " + std::to_string(version + 1) + ": " + error;
            return false;
        }
    }
    // Tarvo's own column types, as domains any PostgreSQL tool reads as
    // their base types; made when missing, so a new type needs no migration.
    Result domains = Run(db, "SELECT t.oid, t.typname FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace "
                             "WHERE n.nspname = 'tarvo' AND t.typtype = 'd'");
    if (!domains.Ok()) {
        error = domains.Error();
        return false;
    }
    std::map<std::string, uint32_t> present;
    for (int r = 0; r < domains.Rows(); ++r)
        present[domains.Value(r, 1)] = uint32_t(domains.Int(r, 0));
    m_domains.clear();
    for (int32_t type = TypeNull; type < TypeCount; ++type) {
        if (PlainType(type) || !IsColumnTypeId(type))
            continue;
        const std::string name = StoreTypeName(type);
        if (!present.count(name)) {
            if (!Do(db,
                    "CREATE DOMAIN tarvo." + QuoteIdentifier(name) + " AS " + BaseSqlType(ColumnBaseTypeOf(type)),
                    error))
                return false;
            Result oid = Run(db, "SELECT $1::regtype::oid", {Text("tarvo." + QuoteIdentifier(name))});
            if (!oid.Ok() || oid.Rows() != 1) {
                error = oid.Error();
                return false;
            }
            present[name] = uint32_t(oid.Int(0, 0));
        }
        m_domains[present[name]] = type;
    }
    // The sign-in failures every server on this database counts into: made
    // when missing, as the domains are, since no older server reads it.
    if (!Do(db,
            "CREATE TABLE IF NOT EXISTS tarvo.sign_in_failures(key TEXT PRIMARY KEY, "
            "failures DOUBLE PRECISION NOT NULL, updated DOUBLE PRECISION NOT NULL)",
            error))
        return false;
    if (!RevokeRefusedFunctions(db, error)) {
        error = "The functions readers may not call could not be revoked: " + error;
        return false;
    }
    return Do(db, "COMMIT", error);
}

bool PostgresStore::CountSignInFailures(const std::vector<std::string>& keys, double forgetSeconds,
                                        std::vector<double>& counts)
{
    if (keys.empty())
        return false;
    // The database's clock, so every server decays the counts alike.
    std::string sql = "INSERT INTO tarvo.sign_in_failures AS f(key, failures, updated) "
                      "SELECT k, 1, extract(epoch FROM clock_timestamp()) FROM (VALUES ";
    std::vector<Param> params = {Text(std::to_string(forgetSeconds))};
    for (size_t i = 0; i < keys.size(); ++i) {
        sql += (i ? ", ($" : "($") + std::to_string(i + 2) + "::text)";
        params.push_back(Text(keys[i]));
    }
    sql += ") AS v(k) ON CONFLICT (key) DO UPDATE SET failures = "
           "greatest(0, f.failures - (excluded.updated - f.updated) / $1::float8) + 1, updated = excluded.updated "
           "RETURNING key, failures";
    // Now and then the forgotten ones go, so the table stays the size of
    // the recent failures.
    static std::atomic<uint64_t> calls{0};
    const bool sweep = calls++ % 512 == 511;
    std::map<std::string, double> found;
    std::string error;
    const bool ok = WithConnection(
        [&](PGconn* db, std::string& why) {
            Result counted = Run(db, sql, params);
            if (!counted.Ok()) {
                why = Lost(db) ? Unavailable(db) : counted.Error();
                return false;
            }
            for (int r = 0; r < counted.Rows(); ++r)
                found[counted.Value(r, 0)] = std::strtod(counted.Value(r, 1).c_str(), nullptr);
            if (sweep)
                Do(db,
                   "DELETE FROM tarvo.sign_in_failures WHERE failures - "
                   "(extract(epoch FROM clock_timestamp()) - updated) / $1::float8 <= 0",
                   why, {params[0]});
            return true;
        },
        error);
    if (!ok || found.size() != keys.size())
        return false;
    counts.clear();
    for (const std::string& key : keys)
        counts.push_back(found[key]);
    return true;
}

int PostgresStore::StoredSchemaVersion()
{
    int version = -1;
    std::string error;
    WithConnection(
        [&](PGconn* db, std::string&) {
            Result stored = Run(db, "SELECT version FROM tarvo.schema_version");
            if (stored.Ok() && stored.Rows() == 1)
                version = int(stored.Int(0, 0));
            return stored.Ok();
        },
        error);
    return version;
}

std::vector<std::vector<std::string>> PostgresStore::Select(const std::string& sql,
                                                           const std::vector<std::string>& params, bool binary)
{
    std::vector<std::vector<std::string>> out;
    std::vector<Param> texts;
    for (const std::string& p : params)
        texts.push_back(Text(p));
    std::string error;
    WithConnection(
        [&](PGconn* db, std::string& why) {
            Result rows = Run(db, sql, texts, binary ? 1 : 0);
            if (!rows.Ok()) {
                why = rows.Error();
                return false;
            }
            out.assign(size_t(rows.Rows()), {});
            for (int r = 0; r < rows.Rows(); ++r)
                for (int c = 0; c < PQnfields(rows.get()); ++c)
                    out[size_t(r)].push_back(rows.Value(r, c));
            return true;
        },
        error);
    return out;
}

std::vector<std::string> PostgresStore::FirstColumn(const std::vector<std::vector<std::string>>& rows)
{
    std::vector<std::string> out;
    for (const auto& row : rows)
        out.push_back(row.empty() ? std::string() : row[0]);
    return out;
}

// ---- Names --------------------------------------------------------------------------

std::string PostgresStore::GroupSchema(const std::string& group)
{
    const std::string name = "tarvo_g_" + group;
    if (name.size() <= kMaxIdentifier)
        return name;
    return name.substr(0, kMaxIdentifier - 17) + "_" + HexOfNumber(Fnv(group));
}

std::string PostgresStore::ReaderRole(const std::string& group) const
{
    // Roles belong to the whole cluster: the database's name keeps two
    // servers' groups of one name apart.
    return "tarvo_r_" + HexOfNumber(Fnv(m_database + "/" + group));
}

std::string PostgresStore::SqlType(int32_t tarvoType)
{
    if (PlainType(tarvoType))
        return BaseSqlType(ColumnBaseTypeOf(tarvoType));
    if (!IsColumnTypeId(tarvoType) || tarvoType == TypeDrop)
        return "text";
    return "tarvo." + QuoteIdentifier(StoreTypeName(tarvoType));
}

// Made inside the caller's transaction, under the group's lock.
bool PostgresStore::EnsureGroup(PGconn* db, const std::string& group, std::string& error)
{
    const std::string schema = QuoteIdentifier(GroupSchema(group));
    const std::string role = ReaderRole(group);
    if (!Do(db, "CREATE SCHEMA IF NOT EXISTS " + schema, error))
        return false;
    Result exists = Run(db, "SELECT 1 FROM pg_roles WHERE rolname = $1", {Text(role)});
    if (!exists.Ok()) {
        error = exists.Error();
        return false;
    }
    Result login = Run(db, "SELECT 1 FROM tarvo.reader_logins WHERE role = $1", {Text(role)});
    if (!login.Ok()) {
        error = login.Error();
        return false;
    }
    if (login.Rows() == 0) {
        // Read statements run on connections that log in as this role: no
        // statement can step back to the server's own login, whatever role
        // it names, since a session only ever switches among the roles its
        // login belongs to, and this one belongs to none. A role an older
        // server made without a login gets one here.
        // The database is sent only the password's hash, so no log of
        // statements shows the password itself.
        const std::string password = RandomText(32);
        char* hashed = PQencryptPasswordConn(db, password.c_str(), role.c_str(), nullptr);
        if (!hashed) {
            error = "The group's reader login could not be made: " + std::string(PQerrorMessage(db));
            return false;
        }
        const std::string words =
            " WITH LOGIN NOINHERIT NOCREATEDB NOCREATEROLE PASSWORD '" + std::string(hashed) + "'";
        PQfreemem(hashed);
        if (!Do(db, (exists.Rows() == 0 ? "CREATE ROLE " : "ALTER ROLE ") + QuoteIdentifier(role) + words, error) ||
            !Do(db, "INSERT INTO tarvo.reader_logins(role, password) VALUES($1, $2)", error,
                {Text(role), Text(password)})) {
            error = "The group's reader login could not be made (the server's login needs CREATEROLE): " + error;
            return false;
        }
    }
    return Do(db, "GRANT USAGE ON SCHEMA " + schema + " TO " + QuoteIdentifier(role), error);
}

bool PostgresStore::ReaderLogin(const std::string& group, std::string& role, std::string& error)
{
    role = ReaderRole(group);
    {
        std::lock_guard<std::mutex> lock(m_poolMutex);
        if (m_readerPasswords.count(role))
            return true;
    }
    std::string password;
    const bool found = WithConnection(
        [&](PGconn* db, std::string& why) {
            const auto read = [&] {
                Result row = Run(db,
                                 "SELECT (SELECT 1 FROM pg_namespace WHERE nspname = $1), "
                                 "(SELECT password FROM tarvo.reader_logins WHERE role = $2)",
                                 {Text(GroupSchema(group)), Text(role)});
                if (!row.Ok() || row.Rows() != 1) {
                    why = Lost(db) ? Unavailable(db) : row.Error();
                    return false;
                }
                if (row.Null(0, 0)) {
                    why = "No such database: " + group;
                    return false;
                }
                password = row.Null(0, 1) ? std::string() : row.Value(0, 1);
                return true;
            };
            if (!read())
                return false;
            if (!password.empty())
                return true;
            return Do(db, "BEGIN", why) &&
                   Do(db, "SELECT pg_advisory_xact_lock($1::bigint)", why, {Number(LockKey("group/" + group))}) &&
                   EnsureGroup(db, group, why) && Do(db, "COMMIT", why) && read();
        },
        error);
    if (!found)
        return false;
    std::lock_guard<std::mutex> lock(m_poolMutex);
    m_readerPasswords[role] = password;
    return true;
}

// ---- Groups -------------------------------------------------------------------------

std::vector<std::string> PostgresStore::Groups()
{
    return FirstColumn(Select("SELECT name FROM tarvo.groups_list ORDER BY name COLLATE \"C\"", {}, false));
}

bool PostgresStore::AddGroup(const std::string& group, std::string& error)
{
    if (!ValidGroupName(group)) {
        error = kGroupError + group;
        return false;
    }
    return WithConnection(
        [&](PGconn* db, std::string& why) {
            return Do(db, "BEGIN", why) &&
                   Do(db, "SELECT pg_advisory_xact_lock($1::bigint)", why, {Number(LockKey("group/" + group))}) &&
                   EnsureGroup(db, group, why) &&
                   Do(db, "INSERT INTO tarvo.groups_list(name) VALUES($1) ON CONFLICT DO NOTHING", why,
                      {Text(group)}) &&
                   Do(db, "COMMIT", why);
        },
        error);
}

// ---- Tables -------------------------------------------------------------------------

std::vector<std::string> PostgresStore::Tables(const std::string& group)
{
    if (!ValidGroupName(group))
        return {};
    return FirstColumn(Select("SELECT tablename FROM pg_tables WHERE schemaname = $1 ORDER BY tablename COLLATE \"C\"",
                              {GroupSchema(group)}, false));
}

bool PostgresStore::WriteTable(const std::string& group, const std::string& table, const MiniFrad& rows, bool replace,
                               std::string& error)
{
    std::vector<int64_t> columns;
    if (!ColumnsToWrite(group, table, rows, columns, error))
        return false;
    if (table.size() > kMaxIdentifier) {
        error = "Not a table name this server keeps: " + table + " (PostgreSQL holds names of at most 63 bytes)";
        return false;
    }
    const std::string schema = GroupSchema(group);
    return WithConnection(
        [&](PGconn* db, std::string& why) {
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
            const std::string target =
                QuoteIdentifier(schema) + "." + QuoteIdentifier(exists && !replace ? found.Value(0, 0) : table);
            if (replace || !exists) {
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
                    const auto domain = m_domains.find(uint32_t(shape.Int(i, 0)));
                    stored.push_back(domain != m_domains.end() ? domain->second
                                                               : BuiltinTarvoType(uint32_t(shape.Int(i, 1))));
                }
                if (!AppendFitsColumns(table, rows, columns, stored, why))
                    return false;
                // Columns of other types (a table made elsewhere) take the
                // text form, which PostgreSQL converts as the column's type says.
                for (size_t i = 0; i < columns.size(); ++i) {
                    const uint32_t oid = BinaryOid(rows.BaseType(columns[i]));
                    if (oid != 0 && uint32_t(shape.Int(int(i), 1)) != oid)
                        binary = false;
                }
            }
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

int32_t PostgresStore::ColumnTarvoType(PGconn* db, uint32_t typeOid, uint32_t table, int column)
{
    if (table != 0 && column > 0) {
        Result declared = Run(db, "SELECT atttypid FROM pg_catalog.pg_attribute WHERE attrelid = $1 AND attnum = $2",
                              {Number(table), Number(column)});
        if (declared.Ok() && declared.Rows() == 1) {
            auto it = m_domains.find(uint32_t(declared.Int(0, 0)));
            if (it != m_domains.end())
                return it->second;
        }
    }
    return BuiltinTarvoType(typeOid);
}

std::string PostgresStore::QueryParameter(size_t n) const
{
    return "current_setting('tarvo.parameter_" + std::to_string(n) + "')";
}

bool PostgresStore::Query(const std::string& group, const std::string& statement, const QueryLimits& limits,
                          MiniFrad& result, std::string& error, const std::vector<std::string>& parameters)
{
    ResultRows rows;
    return QueryRows(group, statement, limits, rows, error, parameters) && BuildTable(rows, result, error);
}

bool PostgresStore::QueryRows(const std::string& group, const std::string& statement, const QueryLimits& limits,
                              ResultRows& result, std::string& error, const std::vector<std::string>& parameters)
{
    result = ResultRows();
    if (!ValidGroupName(group)) {
        error = "No such database: " + group;
        return false;
    }
    std::string text = statement;
    while (!text.empty() && (std::isspace(static_cast<unsigned char>(text.back())) || text.back() == ';'))
        text.pop_back();
    if (text.find_first_not_of(" \t\r\n;") == std::string::npos) {
        error = "The statement is empty";
        return false;
    }
    // What PostgreSQL's grammar makes of the text decides, not its words.
    if (!CheckReaderStatement(text, error))
        return false;
    // PostgreSQL's text holds no NUL, and a value sent as text would end at one.
    for (const std::string& value : parameters)
        if (value.find('\0') != std::string::npos) {
            error = "A value given to the statement holds a NUL character, which PostgreSQL's text cannot hold";
            return false;
        }
    const std::string schema = GroupSchema(group);
    const auto deadline = std::chrono::steady_clock::now() + limits.maxTime;
    std::string reader;
    if (!ReaderLogin(group, reader, error))
        return false;
    return WithLogin(
        reader,
        [&](PGconn* db, std::string& why) {
            Result present = Run(db, "SELECT 1 FROM pg_namespace WHERE nspname = $1", {Text(schema)});
            if (!present.Ok()) {
                why = Lost(db) ? Unavailable(db) : present.Error();
                return false;
            }
            if (present.Rows() == 0) {
                why = "No such database: " + group;
                return false;
            }
            const long long timeout = std::max<long long>(1, static_cast<long long>(limits.maxTime.count()));
            if (!Do(db, "BEGIN TRANSACTION READ ONLY", why) ||
                !Do(db, "SET LOCAL statement_timeout = " + std::to_string(timeout), why) ||
                !Do(db, "SET LOCAL search_path = " + QuoteIdentifier(schema) + ", pg_catalog", why))
                return false;
            for (size_t n = 1; n <= parameters.size(); ++n) {
                const Result set = Run(db, "SELECT pg_catalog.set_config($1, $2, true)",
                                       {Text("tarvo.parameter_" + std::to_string(n)), Text(parameters[n - 1])});
                if (!set.Ok()) {
                    why = Lost(db) ? Unavailable(db) : "The statement's values could not be given: " + set.Error();
                    return false;
                }
            }
            const auto failed = [&](const Result& r) {
                if (Lost(db)) {
                    why = Unavailable(db);
                    return false;
                }
                const std::string state = r.State();
                const std::string message = r.Error();
                if (state == "57014")
                    why = TimeLimitText(limits.maxTime);
                else if (message.find("multiple commands") != std::string::npos)
                    why = "Only one statement is run at a time";
                else if (state == "25006")
                    why = "Only reading statements (SELECT) are run";
                else if (state == "42501" && message.rfind("permission denied for table ", 0) == 0)
                    why = "The statement may not read the table " + message.substr(28);
                else if (state == "42501")
                    why = "The statement was refused: " + message;
                else if (state.rfind("42", 0) == 0)
                    why = "The statement does not read: " + message;
                else
                    why = "The statement failed: " + message;
                return false;
            };

            std::vector<ResultColumn> columns;
            std::vector<uint32_t> oids;
            int64_t rows = 0;
            uint64_t bytes = 0;
            const int64_t wanted = limits.takeRows >= 0 ? std::min(limits.takeRows, limits.maxRows + 1)
                                                        : limits.maxRows + 1;
            bool inFlight = false;
            bool copying = false; // the COPY's rows are still coming
            // A request that leaves with its statement unfinished (a path
            // that could not wait for its end) leaves the connection too:
            // asking for its results now could wait without end.
            struct Unsettled {
                bool& inFlight;
                bool& copying;
                ~Unsettled()
                {
                    if (inFlight || copying)
                        t_abandoned = true;
                }
            } unsettled{inFlight, copying};
            // The results of what was sent, up to the rows of a COPY (whose
            // result stands until its rows are read) or to the end.
            const auto receive = [&]() {
                Result last;
                while (PGresult* next = PQgetResult(db)) {
                    const ExecStatusType status = PQresultStatus(next);
                    last = Result(next);
                    if (status == PGRES_COPY_OUT) {
                        copying = true;
                        return last;
                    }
                }
                inFlight = false;
                return last;
            };
            // Waits for the answer until the time; false when it has not
            // come. PostgreSQL looks at its own statement_timeout only
            // between steps, and one long LIKE is one step: the wait here is
            // what bounds it.
            const auto answered = [&](std::chrono::steady_clock::time_point until) {
                bool looked = false;
                while (PQisBusy(db)) {
                    if (!looked) {
                        looked = true;
                        if (!PQconsumeInput(db))
                            return true;
                        continue;
                    }
                    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        until - std::chrono::steady_clock::now());
                    if (left.count() <= 0)
                        return false;
                    pollfd ready{PQsocket(db), POLLIN, 0};
                    ::poll(&ready, 1, int(std::min<long long>(left.count(), 1000)));
                    if (!PQconsumeInput(db))
                        return true; // the loss is the answer's to tell
                }
                return true;
            };
            // The next row of the COPY: > 0 its length, -1 at its end, -2 on
            // a loss, 0 when the time ran out first. What has arrived is
            // read even when the time is already out.
            char* line = nullptr;
            const auto nextLine = [&](std::chrono::steady_clock::time_point until) {
                bool looked = false;
                while (true) {
                    const int length = PQgetCopyData(db, &line, 1);
                    if (length != 0)
                        return length;
                    if (!looked) {
                        looked = true;
                        if (!PQconsumeInput(db))
                            return -2;
                        continue;
                    }
                    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        until - std::chrono::steady_clock::now());
                    if (left.count() <= 0)
                        return 0;
                    pollfd ready{PQsocket(db), POLLIN, 0};
                    ::poll(&ready, 1, int(std::min<long long>(left.count(), 1000)));
                    if (!PQconsumeInput(db))
                        return -2;
                }
            };
            // Reads what the statement still sends, rows and results, until
            // the connection is idle again: true once it is, false when the
            // time ran out or the connection was lost first. cancelled says
            // whether the statement ended by a cancel (its last error).
            const auto settle = [&](std::chrono::steady_clock::time_point until, bool& cancelled) {
                while (copying || inFlight) {
                    if (copying) {
                        const int length = nextLine(until);
                        if (length > 0) {
                            PQfreemem(line);
                            continue;
                        }
                        if (length == 0)
                            return false;
                        copying = false;
                        if (length == -2)
                            return false;
                    }
                    if (!answered(until))
                        return false;
                    PGresult* next = PQgetResult(db);
                    if (!next) {
                        inFlight = false;
                        break;
                    }
                    const Result taken(next);
                    if (taken.Status() == PGRES_COPY_OUT)
                        copying = true;
                    else if (taken.State() == "57014")
                        cancelled = taken.Error().find("user request") != std::string::npos;
                    if (Lost(db))
                        return false;
                }
                return true;
            };
            // Stops the statement where it is. When all it sends has come
            // already there is nothing to stop; else it is cancelled and
            // what it still sends is read to its end. A cancel travels apart
            // from the connection and may land on whatever runs next: unless
            // the statement is seen ending by it, the connection is not used
            // again. Should the statement not end, the connection is left to
            // the database and closed.
            const auto stop = [&]() {
                bool cancelled = false;
                if (settle(std::chrono::steady_clock::now(), cancelled))
                    return;
                if (PGcancel* cancel = PQgetCancel(db)) {
                    char reason[256];
                    PQcancel(cancel, reason, sizeof reason);
                    PQfreeCancel(cancel);
                }
                if (!settle(std::chrono::steady_clock::now() + std::chrono::seconds(2), cancelled)) {
                    inFlight = copying = false;
                    t_abandoned = true;
                    return;
                }
                if (!cancelled)
                    t_abandoned = true;
            };
            const auto abandon = [&]() {
                stop();
                why = TimeLimitText(limits.maxTime);
                return false;
            };
            const auto refuse = [&](std::string reason) {
                stop();
                why = std::move(reason);
                return false;
            };
            // One step of the read, sent (or not, the connection gone) and
            // its answer waited for until the deadline.
            const auto step = [&](bool sent, Result& answer) {
                inFlight = sent;
                if (!inFlight) {
                    why = Unavailable(db);
                    return false;
                }
                if (!answered(deadline))
                    return abandon();
                answer = receive();
                return true;
            };
            // One statement only: the extended protocol refuses a second.
            // Its description (names and types of its columns) comes before
            // any row, from the statement as written.
            Result prepared, described, opened;
            if (!step(PQsendPrepare(db, "", text.c_str(), 0, nullptr) == 1, prepared))
                return false;
            if (!prepared.Ok())
                return failed(prepared);
            if (!step(PQsendDescribePrepared(db, "") == 1, described))
                return false;
            if (!described.Ok())
                return failed(described);
            const int count = PQnfields(described.get());
            for (int c = 0; c < count; ++c) {
                const uint32_t oid = PQftype(described.get(), c);
                oids.push_back(oid);
                const char* name = PQfname(described.get(), c);
                columns.emplace_back(name ? name : "", ColumnTarvoType(db, oid, PQftable(described.get(), c),
                                                                       PQftablecol(described.get(), c)));
            }
            // Columns of plain types come in binary form: neither side prints
            // or parses their numbers. The statement stands alone between
            // lines of its own, so nothing in it reaches past the parentheses
            // (it parsed alone just now).
            const bool binary = std::all_of(oids.begin(), oids.end(), BinaryReadable);
            const std::string copy =
                "COPY (\n" + text + "\n) TO STDOUT" + std::string(binary ? " (FORMAT binary)" : "");
            if (!step(PQsendQueryParams(db, copy.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0) == 1, opened))
                return false;
            if (opened.Status() != PGRES_COPY_OUT)
                return failed(opened);
            copying = true;
            if ((PQbinaryTuples(opened.get()) == 1) != binary || PQnfields(opened.get()) != count)
                return refuse("The statement's rows did not come as asked");
            BinaryCopyRows binaryRows;
            std::string cellText;
            if (limits.takeRows == 0)
                stop(); // no row asked for: none is waited for
            while (copying) {
                const int length = nextLine(deadline);
                if (length == 0)
                    return abandon();
                if (length < 0) {
                    copying = false;
                    break;
                }
                struct Freed {
                    char* line;
                    ~Freed() { PQfreemem(line); }
                } freed{line};
                uint64_t added = 0;
                bool row = false, read = false;
                if (binary) {
                    read = binaryRows.Row(reinterpret_cast<const unsigned char*>(line), size_t(length),
                                          columns.size(), row,
                                          [&](size_t c, const unsigned char* bytes, int size) {
                                              added += AddBinaryValue(columns[c], bytes, size, oids[c], cellText);
                                          });
                } else {
                    read = row = TextCopyRow(line, size_t(length), columns.size(), cellText,
                                             [&](size_t c, const char* cell, size_t size, bool null) {
                                                 added += AddValue(columns[c], cell, size, null, oids[c]);
                                             });
                }
                if (!read)
                    return refuse("The statement's rows did not read");
                if (!row)
                    continue;
                if (rows >= limits.maxRows)
                    return refuse(RowLimitText(limits.maxRows));
                bytes += added;
                if (bytes > limits.maxBytes)
                    return refuse(ByteLimitText(limits.maxBytes));
                if (++rows >= wanted && limits.takeRows >= 0) {
                    // What was asked for is here: the rest is not waited for.
                    stop();
                    break;
                }
            }
            if (inFlight) {
                if (!answered(deadline))
                    return abandon();
                Result ended = receive();
                if (!ended.Ok())
                    return failed(ended);
            }
            // A connection that goes anyway is not asked for more.
            if (!t_abandoned)
                Do(db, "ROLLBACK", why);
            result.columns = std::move(columns);
            result.rows = rows;
            result.Finish();
            return true;
        },
        error);
}

// ---- Assets -------------------------------------------------------------------------

bool PostgresStore::PutAssets(const std::string& group, const std::string& table, const std::vector<Asset>& assets,
                              std::string& error)
{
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
    const auto rows = Select("SELECT bytes FROM tarvo.assets WHERE grp = $1 AND path = $2 AND kind = $3",
                             {group, path, std::string(1, kind)}, true);
    if (rows.size() != 1)
        return false;
    bytes = rows[0][0];
    return true;
}

// ---- Dashboards ---------------------------------------------------------------------

bool PostgresStore::PutDashboard(const std::string& group, const std::string& name, const std::string& document,
                                 const std::vector<DashboardFile>& files, std::string& error)
{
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
            for (const DashboardFile& f : files)
                if (!Do(db,
                        "INSERT INTO tarvo.dashboard_files(grp, name, kind, file, bytes) VALUES($1, $2, $3, $4, $5) "
                        "ON CONFLICT (grp, name, kind, file) DO UPDATE SET bytes = excluded.bytes",
                        why, {Text(group), Text(name), Text(f.kind), Text(f.name), Bytes(f.bytes)}))
                    return false;
            return Do(db, "COMMIT", why);
        },
        error);
}

std::vector<DashboardEntry> PostgresStore::Dashboards()
{
    std::vector<DashboardEntry> out;
    for (const auto& row :
         Select("SELECT grp, name FROM tarvo.dashboards ORDER BY grp COLLATE \"C\", name COLLATE \"C\"", {}, false))
        out.push_back({row[0], row[1]});
    return out;
}

bool PostgresStore::GetDashboard(const std::string& group, const std::string& name, std::string& document)
{
    const auto rows = Select("SELECT document FROM tarvo.dashboards WHERE grp = $1 AND name = $2", {group, name}, true);
    if (rows.size() != 1)
        return false;
    document = rows[0][0];
    return true;
}

int64_t PostgresStore::DataVersion(const std::string& group)
{
    const auto rows = Select("SELECT last FROM tarvo.issued_ids WHERE kind = $1", {"data " + group}, false);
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
    const auto rows = Select("SELECT bytes FROM tarvo.dashboard_files WHERE grp = $1 AND name = $2 AND kind = $3 "
                             "AND file = $4",
                             {group, name, kind, file}, true);
    if (rows.size() != 1)
        return false;
    bytes = rows[0][0];
    return true;
}

// ---- Sessions -----------------------------------------------------------------------

bool PostgresStore::AddSession(const SessionRecord& session, std::string& error)
{
    return WithConnection(
        [&](PGconn* db, std::string& why) {
            return Do(db,
                      "DELETE FROM tarvo.session_widgets WHERE digest IN "
                      "(SELECT digest FROM tarvo.sessions WHERE expires <= $1)",
                      why, {Number(session.created)}) &&
                   Do(db, "DELETE FROM tarvo.sessions WHERE expires <= $1", why, {Number(session.created)}) &&
                   Do(db,
                      "INSERT INTO tarvo.sessions(digest, user_id, user_name, kind, created, expires) "
                      "VALUES($1, $2, $3, $4, $5, $6) ON CONFLICT (digest) DO NOTHING",
                      why,
                      {Text(session.digest), Number(session.userId), Text(session.userName),
                       Text(std::string(1, session.kind)), Number(session.created), Number(session.expires)});
        },
        error);
}

bool PostgresStore::FindSession(const std::string& digest, int64_t now, SessionRecord& session)
{
    const auto rows = Select("SELECT digest, user_id, user_name, kind, created, expires FROM tarvo.sessions "
                             "WHERE digest = $1 AND expires > $2",
                             {digest, std::to_string(now)}, false);
    if (rows.size() != 1 || rows[0].size() != 6)
        return false;
    session.digest = rows[0][0];
    session.userId = std::strtoll(rows[0][1].c_str(), nullptr, 10);
    session.userName = rows[0][2];
    session.kind = rows[0][3].empty() ? 'B' : rows[0][3][0];
    session.created = std::strtoll(rows[0][4].c_str(), nullptr, 10);
    session.expires = std::strtoll(rows[0][5].c_str(), nullptr, 10);
    return true;
}

bool PostgresStore::RemoveSession(const std::string& digest)
{
    std::string error;
    return WithConnection(
        [&](PGconn* db, std::string& why) {
            return Do(db, "BEGIN", why) &&
                   Do(db, "DELETE FROM tarvo.session_widgets WHERE digest = $1", why, {Text(digest)}) &&
                   Do(db, "DELETE FROM tarvo.sessions WHERE digest = $1", why, {Text(digest)}) &&
                   Do(db, "COMMIT", why);
        },
        error);
}

// ---- Widget values of browser sessions ----------------------------------------------

namespace {

// A stamp of use at now or after every stamp kept, so that the order of use
// holds however close together the uses and however skewed the servers' clocks.
constexpr const char* kNextWidgetStamp = "greatest($1::bigint, coalesce((SELECT max(used) FROM tarvo.session_widgets), 0) + 1)";

} // namespace

WidgetKept PostgresStore::SetSessionWidget(const std::string& digest, const std::string& dashboard,
                                           const std::string& widget, const std::string& value, int64_t nowMs,
                                           const WidgetBounds& bounds, std::string& error)
{
    WidgetKept kept = WidgetKept::Failed;
    const bool ran = WithConnection(
        [&](PGconn* db, std::string& why) {
            kept = WidgetKept::Failed;
            // One writer of widget values at a time on the whole database, so
            // that two servers cannot both take the last place of a bound;
            // readers go on reading.
            if (!Do(db, "BEGIN", why) || !Do(db, "LOCK TABLE tarvo.session_widgets IN EXCLUSIVE MODE", why))
                return false;
            Result held = Run(db,
                              "SELECT count(*), count(CASE WHEN widget = $3 THEN 1 END) FROM tarvo.session_widgets "
                              "WHERE digest = $1 AND dashboard = $2",
                              {Text(digest), Text(dashboard), Text(widget)});
            if (!held.Ok() || held.Rows() != 1) {
                why = Lost(db) ? Unavailable(db) : held.Error();
                return false;
            }
            const int64_t values = held.Int(0, 0);
            if (held.Int(0, 1) == 0 && values >= int64_t(bounds.values)) {
                kept = WidgetKept::TooMany;
                return Do(db, "ROLLBACK", why);
            }
            if (!Do(db,
                    std::string("INSERT INTO tarvo.session_widgets(digest, dashboard, widget, value, used) "
                                "VALUES($2, $3, $4, $5, ") +
                        kNextWidgetStamp +
                        ") ON CONFLICT (digest, dashboard, widget) DO UPDATE SET value = excluded.value",
                    why, {Number(nowMs), Text(digest), Text(dashboard), Text(widget), Text(value)}) ||
                !Do(db,
                    std::string("UPDATE tarvo.session_widgets SET used = ") + kNextWidgetStamp +
                        " WHERE digest = $2 AND dashboard = $3",
                    why, {Number(nowMs), Text(digest), Text(dashboard)}))
                return false;
            if (values == 0) {
                Result pairs = Run(db, "SELECT count(*) FROM (SELECT 1 FROM tarvo.session_widgets "
                                       "GROUP BY digest, dashboard) AS pairs");
                if (!pairs.Ok() || pairs.Rows() != 1) {
                    why = Lost(db) ? Unavailable(db) : pairs.Error();
                    return false;
                }
                const int64_t over = pairs.Int(0, 0) - int64_t(bounds.pairs);
                if (over > 0 && !Do(db,
                                    "DELETE FROM tarvo.session_widgets WHERE (digest, dashboard) IN "
                                    "(SELECT digest, dashboard FROM tarvo.session_widgets GROUP BY digest, dashboard "
                                    "ORDER BY max(used) LIMIT $1)",
                                    why, {Number(over)}))
                    return false;
            }
            if (!Do(db, "COMMIT", why))
                return false;
            kept = WidgetKept::Kept;
            return true;
        },
        error);
    return ran ? kept : WidgetKept::Failed;
}

std::map<std::string, std::string> PostgresStore::SessionWidgetValues(const std::string& digest,
                                                                      const std::string& dashboard, int64_t nowMs,
                                                                      int64_t touchBeforeMs)
{
    std::map<std::string, std::string> values;
    const auto rows = Select("SELECT widget, value, used FROM tarvo.session_widgets WHERE digest = $1 AND dashboard = $2",
                             {digest, dashboard}, false);
    int64_t used = std::numeric_limits<int64_t>::max();
    for (const auto& row : rows) {
        if (row.size() != 3)
            continue;
        values[row[0]] = row[1];
        used = std::min(used, int64_t(std::strtoll(row[2].c_str(), nullptr, 10)));
    }
    // A use older than the caller cares to tell apart is stamped again; a
    // touch that cannot be written only leaves the pair's older stamp.
    if (!values.empty() && used < touchBeforeMs) {
        std::string error;
        WithConnection(
            [&](PGconn* db, std::string& why) {
                return Do(db,
                          std::string("UPDATE tarvo.session_widgets SET used = ") + kNextWidgetStamp +
                              " WHERE digest = $2 AND dashboard = $3",
                          why, {Number(nowMs), Text(digest), Text(dashboard)});
            },
            error);
    }
    return values;
}

int64_t PostgresStore::SessionWidgetPairs()
{
    const auto rows =
        Select("SELECT count(*) FROM (SELECT 1 FROM tarvo.session_widgets GROUP BY digest, dashboard) AS pairs", {}, false);
    return rows.size() == 1 && rows[0].size() == 1 ? std::strtoll(rows[0][0].c_str(), nullptr, 10) : 0;
}

// ---- Accounts -----------------------------------------------------------------------

std::vector<UserRecord> PostgresStore::Users()
{
    std::vector<UserRecord> out;
    std::string error;
    WithConnection(
        [&](PGconn* db, std::string& why) {
            Result rows = Run(db, std::string("SELECT ") + kUserColumns + " FROM tarvo.users ORDER BY id");
            if (!rows.Ok()) {
                why = rows.Error();
                return false;
            }
            out.clear();
            for (int r = 0; r < rows.Rows(); ++r)
                out.push_back(ReadUser(rows, r));
            return true;
        },
        error);
    return out;
}

// The first account the condition (on $1) picks.
bool PostgresStore::FindUserWhere(const char* condition, const std::string& value, UserRecord& user)
{
    bool found = false;
    std::string error;
    WithConnection(
        [&](PGconn* db, std::string& why) {
            Result row = Run(db,
                             std::string("SELECT ") + kUserColumns + " FROM tarvo.users WHERE " + condition +
                                 " ORDER BY id LIMIT 1",
                             {Text(value)});
            if (!row.Ok()) {
                why = row.Error();
                return false;
            }
            found = row.Rows() == 1;
            if (found)
                user = ReadUser(row, 0);
            return true;
        },
        error);
    return found;
}

bool PostgresStore::FindUser(const std::string& name, UserRecord& user)
{
    return FindUserWhere("lower(name) = lower($1)", name, user);
}

bool PostgresStore::FindUserByEmail(const std::string& email, UserRecord& user)
{
    return !email.empty() && FindUserWhere("lower(email) = lower($1)", email, user);
}


bool PostgresStore::ChangeUsers(std::vector<UserRecord>& save, const std::vector<int64_t>& remove, std::string& error)
{
    for (const UserRecord& user : save) {
        if (user.name.empty()) {
            error = "An account needs a user name";
            return false;
        }
        for (const std::string& group : user.groups)
            if (!ValidGroupName(group)) {
                error = kGroupError + group;
                return false;
            }
    }
    return WithConnection(
        [&](PGconn* db, std::string& why) {
            // One writer of accounts at a time. An id is never given twice: a
            // change made in a user table loaded before an account was deleted
            // names that account's id, and must not reach an account made since.
            return Do(db, "BEGIN", why) && Do(db, "LOCK TABLE tarvo.users IN EXCLUSIVE MODE", why) &&
                   SaveUsersLocked(db, save, remove, why) && Do(db, "COMMIT", why);
        },
        error);
}

bool PostgresStore::SaveUsersLocked(PGconn* db, std::vector<UserRecord>& save, const std::vector<int64_t>& remove,
                                    std::string& why)
{
    for (int64_t id : remove)
        if (!Do(db, "DELETE FROM tarvo.users WHERE id = $1", why, {Number(id)}))
            return false;
    std::set<std::string> groups;
    for (UserRecord& user : save) {
        if (user.id < 0) {
            Result next = Run(db, "SELECT greatest(coalesce((SELECT max(id) FROM tarvo.users), -1), "
                                  "coalesce((SELECT last FROM tarvo.issued_ids WHERE kind = 'user'), -1)) + 1");
            if (!next.Ok() || next.Rows() != 1) {
                why = next.Error();
                return false;
            }
            user.id = next.Int(0, 0);
        }
        // An upsert on the id alone: a name another account holds is
        // an error, never a reason to drop that account.
        Result saved = Run(db,
                           std::string("INSERT INTO tarvo.users(") + kUserColumns +
                               ") VALUES($1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11) ON CONFLICT(id) DO UPDATE SET " +
                               UserFieldUpdates(user.fields),
                           {Number(user.id), Text(user.name), Text(user.email), Text(user.displayName),
                            Text(AccessName(user.access)), Text(user.passwordHash), Text(JoinGroupList(user.groups)),
                            Text(user.roles), Number(user.created), Number(user.lastSignIn),
                            Text(user.cookieHash)});
        if (!saved.Ok()) {
            why = Lost(db) ? Unavailable(db)
                  : saved.State() == "23505" ? "The user name " + user.name + " is taken"
                                             : saved.Error();
            return false;
        }
        if (!Do(db,
                "INSERT INTO tarvo.issued_ids(kind, last) VALUES('user', $1) ON CONFLICT(kind) "
                "DO UPDATE SET last = greatest(tarvo.issued_ids.last, excluded.last)",
                why, {Number(user.id)}))
            return false;
        groups.insert(user.groups.begin(), user.groups.end());
    }
    // A group named by an account exists, with its schema and role.
    for (const std::string& group : groups)
        if (!Do(db, "SELECT pg_advisory_xact_lock($1::bigint)", why, {Number(LockKey("group/" + group))}) ||
            !EnsureGroup(db, group, why) ||
            !Do(db, "INSERT INTO tarvo.groups_list(name) VALUES($1) ON CONFLICT DO NOTHING", why,
                {Text(group)}))
            return false;
    return true;
}

bool PostgresStore::AddFirstAccount(UserRecord& user, bool& added, std::string& error)
{
    added = false;
    // The look for any account and the insert under the lock every writer
    // of accounts takes: of servers starting at once on this database, the
    // second waits until the first one's account is committed, then finds it.
    return WithConnection(
        [&](PGconn* db, std::string& why) {
            if (!Do(db, "BEGIN", why) || !Do(db, "LOCK TABLE tarvo.users IN EXCLUSIVE MODE", why))
                return false;
            Result any = Run(db, "SELECT count(*) FROM tarvo.users");
            if (!any.Ok() || any.Rows() != 1) {
                why = Lost(db) ? Unavailable(db) : any.Error();
                return false;
            }
            if (any.Int(0, 0) > 0)
                return Do(db, "COMMIT", why);
            std::vector<UserRecord> one{user};
            if (!SaveUsersLocked(db, one, {}, why) || !Do(db, "COMMIT", why))
                return false;
            user = one.front();
            added = true;
            return true;
        },
        error);
}

bool PostgresStore::RecordSignIn(int64_t id, const std::string& cookieHash, int64_t when, std::string& error)
{
    return WithConnection(
        [&](PGconn* db, std::string& why) {
            return Do(db,
                      "UPDATE tarvo.users SET last_sign_in = $1, "
                      "cookie_hash = CASE WHEN $2 = '' THEN cookie_hash ELSE $2 END WHERE id = $3",
                      why, {Number(when), Text(cookieHash), Number(id)});
        },
        error);
}

} // namespace DataServer
