// LIKE, GLOB, instr, replace and trim that stop at the statement's deadline,
// and printf that refuses at once what would pass the value's size limit.
#include "dataserver/store/BoundedTextFunctions.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace DataServer {

namespace {

// One UTF-8 character at text[i] (a stray byte is a character of its own).
uint32_t Decode(const unsigned char* text, size_t length, size_t i, size_t& size)
{
    const unsigned char lead = text[i];
    size_t expected = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 1;
    if (i + expected > length)
        expected = 1;
    uint32_t code = expected == 1 ? lead : lead & (0x7F >> expected);
    for (size_t k = 1; k < expected; ++k) {
        if ((text[i + k] & 0xC0) != 0x80) {
            size = 1;
            return lead;
        }
        code = (code << 6) | (text[i + k] & 0x3F);
    }
    size = expected;
    return code;
}

uint32_t FoldAscii(uint32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }

struct Token {
    enum Kind { Literal, One, Many, Class } kind = Literal;
    uint32_t code = 0;
    bool negate = false;
    std::vector<std::pair<uint32_t, uint32_t>> ranges;

    bool Matches(uint32_t c) const
    {
        switch (kind) {
        case Literal:
            return c == code;
        case One:
            return true;
        case Class: {
            bool in = false;
            for (const auto& [low, high] : ranges)
                in = in || (c >= low && c <= high);
            return in != negate;
        }
        default:
            return false;
        }
    }
};

// The greedy match with a return to the last '%' or '*': at most text x
// pattern steps, the stop asked every 64K of them.
bool MatchTokens(const unsigned char* text, size_t length, const std::vector<Token>& tokens, bool fold,
                 bool (*stop)(void*), void* context, bool& stopped)
{
    stopped = false;
    size_t s = 0, p = 0, starText = 0;
    size_t starToken = SIZE_MAX;
    uint64_t steps = 0;
    while (s < length) {
        if ((++steps & 0xFFFF) == 0 && stop && stop(context)) {
            stopped = true;
            return false;
        }
        size_t size = 1;
        uint32_t c = Decode(text, length, s, size);
        if (fold)
            c = FoldAscii(c);
        if (p < tokens.size() && tokens[p].kind == Token::Many) {
            starToken = p++;
            starText = s;
        } else if (p < tokens.size() && tokens[p].Matches(c)) {
            s += size;
            ++p;
        } else if (starToken != SIZE_MAX) {
            p = starToken + 1;
            size_t skipped = 1;
            Decode(text, length, starText, skipped);
            starText += skipped;
            s = starText;
        } else {
            return false;
        }
    }
    while (p < tokens.size() && tokens[p].kind == Token::Many)
        ++p;
    return p == tokens.size();
}

bool Stopped(void* context)
{
    const auto* deadline = static_cast<const std::chrono::steady_clock::time_point*>(context);
    return deadline && std::chrono::steady_clock::now() >= *deadline;
}

const char* TextOf(sqlite3_value* value, size_t& length)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    length = size_t(sqlite3_value_bytes(value));
    return text ? text : "";
}

// pattern(argv[0]) against text(argv[1]) by the matcher, as SQLite answers:
// NULL for a NULL, an error for a pattern past the connection's limit.
template <class Matcher> void Match(sqlite3_context* context, sqlite3_value** argv, Matcher matcher)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return;
    size_t patternLength = 0, textLength = 0;
    // The pattern is copied first: the text's conversion could move it.
    const char* pattern = TextOf(argv[0], patternLength);
    if (patternLength > size_t(sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1))) {
        sqlite3_result_error(context, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    const std::string kept(pattern, patternLength);
    const char* text = TextOf(argv[1], textLength);
    bool stopped = false;
    const bool matched = matcher(text, textLength, kept, stopped, sqlite3_user_data(context));
    if (stopped) {
        sqlite3_result_error(context, kTextFunctionStopped, -1);
        return;
    }
    sqlite3_result_int(context, matched ? 1 : 0);
}

void Like(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    unsigned escape = 0;
    if (argc == 3) {
        if (sqlite3_value_type(argv[2]) == SQLITE_NULL)
            return;
        size_t length = 0;
        const char* text = TextOf(argv[2], length);
        size_t size = 0;
        if (length == 0 || (Decode(reinterpret_cast<const unsigned char*>(text), length, 0, size), size != length)) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = Decode(reinterpret_cast<const unsigned char*>(text), length, 0, size);
    }
    Match(context, argv, [escape](const char* text, size_t length, const std::string& pattern, bool& stopped,
                                  void* deadline) {
        return LikeMatch(text, length, pattern.data(), pattern.size(), escape, &Stopped, deadline, stopped);
    });
}

void Glob(sqlite3_context* context, int, sqlite3_value** argv)
{
    Match(context, argv, [](const char* text, size_t length, const std::string& pattern, bool& stopped,
                            void* deadline) {
        return GlobMatch(text, length, pattern.data(), pattern.size(), &Stopped, deadline, stopped);
    });
}

// The byte offset of the first needle in the haystack from start, or npos;
// stopped when the deadline passed on the way.
size_t Find(const char* haystack, size_t length, const char* needle, size_t size, size_t start,
            void* deadline, bool& stopped)
{
    stopped = false;
    if (size == 0)
        return start <= length ? start : std::string::npos;
    // Asked about every megabyte of comparisons.
    const size_t every = std::max<size_t>(1, (size_t(1) << 20) / size);
    size_t tried = 0;
    for (size_t at = start; at + size <= length;) {
        const void* first = std::memchr(haystack + at, needle[0], length - size + 1 - at);
        if (!first)
            return std::string::npos;
        at = size_t(static_cast<const char*>(first) - haystack);
        if (std::memcmp(haystack + at, needle, size) == 0)
            return at;
        ++at;
        if (++tried % every == 0 && Stopped(deadline)) {
            stopped = true;
            return std::string::npos;
        }
    }
    return std::string::npos;
}

void Instr(sqlite3_context* context, int, sqlite3_value** argv)
{
    const int haystackType = sqlite3_value_type(argv[0]), needleType = sqlite3_value_type(argv[1]);
    if (haystackType == SQLITE_NULL || needleType == SQLITE_NULL)
        return;
    const bool bytes = haystackType == SQLITE_BLOB && needleType == SQLITE_BLOB;
    std::string haystack, needle;
    if (bytes) {
        haystack.assign(static_cast<const char*>(sqlite3_value_blob(argv[0])), size_t(sqlite3_value_bytes(argv[0])));
        needle.assign(static_cast<const char*>(sqlite3_value_blob(argv[1])), size_t(sqlite3_value_bytes(argv[1])));
    } else {
        size_t length = 0;
        const char* text = TextOf(argv[0], length);
        haystack.assign(text, length);
        text = TextOf(argv[1], length);
        needle.assign(text, length);
    }
    bool stopped = false;
    const size_t at = Find(haystack.data(), haystack.size(), needle.data(), needle.size(), 0,
                           sqlite3_user_data(context), stopped);
    if (stopped) {
        sqlite3_result_error(context, kTextFunctionStopped, -1);
        return;
    }
    if (at == std::string::npos) {
        sqlite3_result_int(context, 0);
        return;
    }
    if (bytes) {
        sqlite3_result_int64(context, int64_t(at) + 1);
        return;
    }
    // Characters, not bytes, before the match.
    int64_t characters = 1;
    for (size_t i = 0; i < at; ++i)
        characters += (static_cast<unsigned char>(haystack[i]) & 0xC0) != 0x80;
    sqlite3_result_int64(context, characters);
}

void Replace(sqlite3_context* context, int, sqlite3_value** argv)
{
    for (int i = 0; i < 3; ++i)
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return;
    size_t length = 0;
    const char* text = TextOf(argv[0], length);
    const std::string haystack(text, length);
    text = TextOf(argv[1], length);
    const std::string needle(text, length);
    text = TextOf(argv[2], length);
    const std::string with(text, length);
    if (needle.empty()) {
        sqlite3_result_text(context, haystack.data(), int(haystack.size()), SQLITE_TRANSIENT);
        return;
    }
    const size_t limit = size_t(sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LENGTH, -1));
    std::string out;
    size_t from = 0;
    while (true) {
        bool stopped = false;
        const size_t at = Find(haystack.data(), haystack.size(), needle.data(), needle.size(), from,
                               sqlite3_user_data(context), stopped);
        if (stopped) {
            sqlite3_result_error(context, kTextFunctionStopped, -1);
            return;
        }
        if (at == std::string::npos)
            break;
        out.append(haystack, from, at - from);
        out += with;
        from = at + needle.size();
        if (out.size() > limit) {
            sqlite3_result_error_toobig(context);
            return;
        }
    }
    out.append(haystack, from, std::string::npos);
    if (out.size() > limit) {
        sqlite3_result_error_toobig(context);
        return;
    }
    sqlite3_result_text(context, out.data(), int(out.size()), SQLITE_TRANSIENT);
}

// SQLite's trim, ltrim and rtrim. The set is split as SQLite splits it (a
// byte, and the continuation bytes after a lead byte) and its characters
// are compared with the text as bytes; where several match at one place
// the first in the set is taken, as SQLite's loop over the set takes it.
// SQLite tries every character of the set at every place, text x set
// steps; here the characters are looked up by their length, so a place
// costs one look-up per length the set holds, and the deadline is asked
// as they go.
enum TrimSides { TrimStart = 1, TrimEnd = 2, TrimBoth = 3 };

template <int sides> void Trim(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || (argc > 1 && sqlite3_value_type(argv[1]) == SQLITE_NULL))
        return;
    size_t length = 0;
    const char* text = TextOf(argv[0], length);
    const std::string kept(text, length);
    std::string set = " ";
    if (argc > 1) {
        text = TextOf(argv[1], length);
        set.assign(text, length);
    }
    // The set's characters by their length, each with its first place in
    // the set; a set of one-byte characters (the usual) is a table of bytes.
    std::array<bool, 256> bytes{};
    std::map<size_t, std::unordered_map<std::string_view, size_t>> byLength;
    const auto characterEnd = [&set](size_t at) {
        size_t end = at + 1;
        if (static_cast<unsigned char>(set[at]) >= 0xC0)
            while (end < set.size() && (static_cast<unsigned char>(set[end]) & 0xC0) == 0x80)
                ++end;
        return end;
    };
    bool oneByte = true;
    for (size_t at = 0; at < set.size() && oneByte; ++at) {
        oneByte = characterEnd(at) == at + 1;
        bytes[static_cast<unsigned char>(set[at])] = true;
    }
    for (size_t at = 0, index = 0; !oneByte && at < set.size(); ++index) {
        const size_t end = characterEnd(at);
        byLength[end - at].emplace(std::string_view(set).substr(at, end - at), index);
        at = end;
    }
    const std::string_view all(kept);
    size_t from = 0, to = all.size();
    uint64_t steps = 0;
    bool stopped = false;
    // The length of the set's first character that matches at the start
    // (atEnd: at the end) of what is left; 0 when none does.
    const auto matched = [&](bool atEnd) {
        if ((++steps & 0x3F) == 0 && Stopped(sqlite3_user_data(context))) {
            stopped = true;
            return size_t(0);
        }
        if (oneByte)
            return size_t(bytes[static_cast<unsigned char>(all[atEnd ? to - 1 : from])] ? 1 : 0);
        size_t best = SIZE_MAX, size = 0;
        for (const auto& [characterLength, characters] : byLength) {
            if (characterLength > to - from)
                break;
            const auto found = characters.find(all.substr(atEnd ? to - characterLength : from, characterLength));
            if (found != characters.end() && found->second < best) {
                best = found->second;
                size = characterLength;
            }
        }
        return size;
    };
    if (sides & TrimStart) {
        while (from < to) {
            const size_t size = matched(false);
            if (size == 0)
                break;
            from += size;
        }
    }
    if (sides & TrimEnd) {
        while (from < to && !stopped) {
            const size_t size = matched(true);
            if (size == 0)
                break;
            to -= size;
        }
    }
    if (stopped) {
        sqlite3_result_error(context, kTextFunctionStopped, -1);
        return;
    }
    sqlite3_result_text64(context, all.data() + from, to - from, SQLITE_TRANSIENT, SQLITE_UTF8);
}

// How much work SQLite's printf does for a format and its arguments, read as
// its printf reads them: the widths and precisions of its conversions (a
// '*' takes the next argument, a negative one counting as its size), since
// each precision of a character, number or float conversion is written one
// by one, whatever the value's size limit (a text's precision only cuts
// it). A sum past that limit makes a value past it, which SQLite's printf
// answers with NULL; that answer is given at once instead of after seconds
// spent on bytes it drops. (A %g's precision is written and then its
// trailing zeros dropped: one past the limit alone is NULL in SQLite too.)
uint64_t PrintfWork(int argc, sqlite3_value** argv)
{
    if (argc < 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return 0;
    size_t length = 0;
    const char* text = TextOf(argv[0], length);
    const std::string format(text, length);
    int next = 1;
    const auto number = [&]() -> uint64_t {
        const int32_t n = next < argc ? int32_t(sqlite3_value_int64(argv[next])) : 0;
        ++next;
        return n < 0 ? uint64_t(-int64_t(n)) : uint64_t(n);
    };
    const auto digits = [&](size_t& i) {
        uint64_t n = 0;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9')
            n = std::min<uint64_t>(n * 10 + uint64_t(format[i++] - '0'), 0x7fffffff);
        return n;
    };
    uint64_t work = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        ++i;
        while (i < format.size() && std::strchr("-+ #!0,", format[i]))
            ++i;
        uint64_t width = 0, precision = 0;
        if (i < format.size() && format[i] == '*') {
            width = number();
            ++i;
        } else {
            width = digits(i);
        }
        if (i < format.size() && format[i] == '.') {
            ++i;
            if (i < format.size() && format[i] == '*') {
                precision = number();
                ++i;
            } else {
                precision = digits(i);
            }
        }
        while (i < format.size() && format[i] == 'l')
            ++i;
        if (i >= format.size() || !std::strchr("dsgzqQwcouxXfeEGinpr%", format[i]))
            break; // SQLite stops at a conversion it does not know
        const char conversion = format[i];
        if (conversion != '%' && conversion != 'n')
            ++next;
        work += width + (std::strchr("szqQw", conversion) ? 0 : precision);
    }
    return work;
}

// SQLite's own printf (and format, its other name), on a connection of this
// thread's where nothing is put in its place, statements kept by their
// count of arguments.
class OwnPrintf {
public:
    OwnPrintf() = default;
    OwnPrintf(const OwnPrintf&) = delete;
    OwnPrintf& operator=(const OwnPrintf&) = delete;
    ~OwnPrintf()
    {
        for (sqlite3_stmt* statement : m_statements)
            sqlite3_finalize(statement);
        if (m_db)
            sqlite3_close(m_db);
    }

    // The call's statement with its arguments bound; null when it cannot
    // be made.
    sqlite3_stmt* Bound(int argc, sqlite3_value** argv, int lengthLimit)
    {
        if (!m_db && sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY, nullptr) != SQLITE_OK)
            return nullptr;
        sqlite3_limit(m_db, SQLITE_LIMIT_LENGTH, lengthLimit);
        if (size_t(argc) >= m_statements.size())
            m_statements.resize(size_t(argc) + 1, nullptr);
        sqlite3_stmt*& statement = m_statements[size_t(argc)];
        if (!statement) {
            // SQLite's own function of the name, on a connection that
            // does not have this one in its place.
            const std::string own = "printf";
            std::string sql = "SELECT " + own + "(";
            for (int i = 0; i < argc; ++i)
                sql += (i ? ",?" : "?") + std::to_string(i + 1);
            sql += ")";
            if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
                return nullptr;
        }
        for (int i = 0; i < argc; ++i)
            sqlite3_bind_value(statement, i + 1, argv[i]);
        return statement;
    }

private:
    sqlite3* m_db = nullptr;
    std::vector<sqlite3_stmt*> m_statements;
};

void Printf(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    const int limit = sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LENGTH, -1);
    if (PrintfWork(argc, argv) > uint64_t(limit)) {
        sqlite3_result_null(context);
        return;
    }
    thread_local OwnPrintf own;
    sqlite3_stmt* statement = own.Bound(argc, argv, limit);
    if (!statement) {
        sqlite3_result_error(context, "printf could not be run", -1);
        return;
    }
    const int step = sqlite3_step(statement);
    if (step == SQLITE_ROW)
        sqlite3_result_value(context, sqlite3_column_value(statement, 0));
    else if (step == SQLITE_TOOBIG)
        sqlite3_result_error_toobig(context);
    else if (step == SQLITE_NOMEM)
        sqlite3_result_error_nomem(context);
    else
        sqlite3_result_error(context, sqlite3_errmsg(sqlite3_db_handle(statement)), -1);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
}

} // namespace

bool LikeMatch(const char* text, size_t textLength, const char* pattern, size_t patternLength, unsigned escape,
               bool (*stop)(void*), void* context, bool& stopped)
{
    const auto* patternBytes = reinterpret_cast<const unsigned char*>(pattern);
    std::vector<Token> tokens;
    for (size_t i = 0; i < patternLength;) {
        size_t size = 1;
        uint32_t c = Decode(patternBytes, patternLength, i, size);
        i += size;
        Token token;
        if (escape && c == escape) {
            if (i >= patternLength) {
                stopped = false;
                return false; // an escape with nothing after it matches nothing
            }
            c = Decode(patternBytes, patternLength, i, size);
            i += size;
            token.code = FoldAscii(c);
        } else if (c == '%') {
            token.kind = Token::Many;
            if (!tokens.empty() && tokens.back().kind == Token::Many)
                continue;
        } else if (c == '_') {
            token.kind = Token::One;
        } else {
            token.code = FoldAscii(c);
        }
        tokens.push_back(std::move(token));
    }
    return MatchTokens(reinterpret_cast<const unsigned char*>(text), textLength, tokens, true, stop, context,
                       stopped);
}

bool GlobMatch(const char* text, size_t textLength, const char* pattern, size_t patternLength,
               bool (*stop)(void*), void* context, bool& stopped)
{
    const auto* patternBytes = reinterpret_cast<const unsigned char*>(pattern);
    std::vector<Token> tokens;
    for (size_t i = 0; i < patternLength;) {
        size_t size = 1;
        const uint32_t c = Decode(patternBytes, patternLength, i, size);
        i += size;
        Token token;
        if (c == '*') {
            token.kind = Token::Many;
            if (!tokens.empty() && tokens.back().kind == Token::Many)
                continue;
        } else if (c == '?') {
            token.kind = Token::One;
        } else if (c == '[') {
            token.kind = Token::Class;
            size_t at = i;
            if (at < patternLength && patternBytes[at] == '^') {
                token.negate = true;
                ++at;
            }
            bool first = true, closed = false;
            while (at < patternLength) {
                uint32_t low = Decode(patternBytes, patternLength, at, size);
                if (low == ']' && !first) {
                    at += size;
                    closed = true;
                    break;
                }
                at += size;
                first = false;
                uint32_t high = low;
                if (at + 1 < patternLength && patternBytes[at] == '-' && patternBytes[at + 1] != ']') {
                    ++at;
                    high = Decode(patternBytes, patternLength, at, size);
                    at += size;
                }
                token.ranges.emplace_back(low, high);
            }
            if (!closed) {
                stopped = false;
                return false; // an unclosed class matches nothing, as in SQLite
            }
            i = at;
        } else {
            token.code = c;
        }
        tokens.push_back(std::move(token));
    }
    return MatchTokens(reinterpret_cast<const unsigned char*>(text), textLength, tokens, false, stop, context,
                       stopped);
}

void InstallBoundedTextFunctions(sqlite3* db, const std::chrono::steady_clock::time_point* deadline)
{
    void* context = const_cast<std::chrono::steady_clock::time_point*>(deadline);
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(db, "like", 2, flags, context, &Like, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "like", 3, flags, context, &Like, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "glob", 2, flags, context, &Glob, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "instr", 2, flags, context, &Instr, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "replace", 3, flags, context, &Replace, nullptr, nullptr, nullptr);
    for (int argc : {1, 2}) {
        sqlite3_create_function_v2(db, "ltrim", argc, flags, context, &Trim<TrimStart>, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db, "rtrim", argc, flags, context, &Trim<TrimEnd>, nullptr, nullptr, nullptr);
        sqlite3_create_function_v2(db, "trim", argc, flags, context, &Trim<TrimBoth>, nullptr, nullptr, nullptr);
    }
    for (const char* name : {"printf", "format"})
        sqlite3_create_function_v2(db, name, -1, flags, nullptr, &Printf, nullptr, nullptr, nullptr);
}

} // namespace DataServer
