// libFuzzer target for the deadline-checking remakes of SQLite's LIKE, GLOB,
// instr, replace, trim, ltrim, rtrim, printf and format: the input picks a
// function and gives its arguments (texts, BLOBs, numbers, NULLs, any bytes);
// the call is made on a connection with SQLite's own functions and on one
// with the remakes in their place, and both must answer alike: the same
// value of the same type, or the same error.
// Fuzz sources: dataserver wire media data core
#include "dataserver/store/BoundedTextFunctions.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Connections {
    sqlite3* own = nullptr;
    sqlite3* bounded = nullptr;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::now() + std::chrono::hours(24 * 365);
    Connections()
    {
        sqlite3_open(":memory:", &own);
        sqlite3_open(":memory:", &bounded);
        // Small values keep printf's widths quick on both.
        for (sqlite3* db : {own, bounded})
            sqlite3_limit(db, SQLITE_LIMIT_LENGTH, 200'000);
        DataServer::InstallBoundedTextFunctions(bounded, &deadline);
    }
};

// The call's value as quote() and typeof() give it, or its error.
std::string Answer(sqlite3* db, const std::string& sql, const std::vector<std::string>& values)
{
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        return "prepare: " + std::string(sqlite3_errmsg(db));
    for (size_t i = 0; i < values.size(); ++i) {
        const std::string& v = values[i];
        const int at = int(i) + 1;
        if (v.empty()) {
            sqlite3_bind_null(statement, at); // an argument the input does not give
            continue;
        }
        const unsigned char kind = static_cast<unsigned char>(v[0]);
        const std::string bytes = v.substr(1);
        if (kind % 4 == 0)
            sqlite3_bind_text(statement, at, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
        else if (kind % 4 == 1)
            sqlite3_bind_blob(statement, at, bytes.data(), int(bytes.size()), SQLITE_TRANSIENT);
        else if (kind % 4 == 2)
            sqlite3_bind_int64(statement, at, std::strtoll(bytes.c_str(), nullptr, 10));
        else
            sqlite3_bind_null(statement, at);
    }
    std::string out;
    if (sqlite3_step(statement) == SQLITE_ROW) {
        const auto* quoted = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(statement, 1));
        out = std::string(quoted ? quoted : "") + " " + (type ? type : "");
    } else {
        out = "error: " + std::string(sqlite3_errmsg(db));
    }
    sqlite3_finalize(statement);
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    static Connections connections;
    static const char* const calls[] = {
        "like(?1, ?2)", "like(?1, ?2, ?3)", "glob(?1, ?2)", "instr(?1, ?2)", "replace(?1, ?2, ?3)", "trim(?1)",
        "trim(?1, ?2)", "ltrim(?1, ?2)", "rtrim(?1, ?2)", "printf(?1, ?2, ?3, ?4)", "format(?1, ?2, ?3)",
    };
    const std::string call = calls[data[0] % (sizeof calls / sizeof calls[0])];
    // The arguments: the rest of the input cut at 0xFF bytes, each led by
    // a byte that says its kind (by its remainder of 4: a text, a BLOB, an
    // integer, NULL).
    std::vector<std::string> values(4);
    size_t v = 0;
    for (size_t i = 1; i < size && v < values.size(); ++i) {
        if (data[i] == 0xFF)
            ++v;
        else
            values[v] += char(data[i]);
    }
    // printf's widths and precisions are kept within the small limit's reach.
    for (std::string& value : values)
        if (call.rfind("printf", 0) == 0 || call.rfind("format", 0) == 0)
            for (char& c : value)
                if (c >= '5' && c <= '9')
                    c = '1';
    const std::string sql = "SELECT quote(" + call + "), typeof(" + call + ")";
    const std::string own = Answer(connections.own, sql, values);
    const std::string bounded = Answer(connections.bounded, sql, values);
    if (own != bounded) {
        std::fprintf(stderr, "%s: SQLite gives %s, the remake %s\n", call.c_str(), own.c_str(), bounded.c_str());
        std::abort();
    }
    return 0;
}
