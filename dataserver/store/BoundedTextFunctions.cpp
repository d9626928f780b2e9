// LIKE, GLOB, instr, replace and trim that stop at the statement's deadline,
// and printf that looks at it between the parts of its format. Each follows
// SQLite's own step by step (its reading of UTF-8, its C strings where it
// reads one, the types it answers with), so that it answers as SQLite does.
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

bool Stopped(void* context)
{
    const auto* deadline = static_cast<const std::chrono::steady_clock::time_point*>(context);
    return deadline && std::chrono::steady_clock::now() >= *deadline;
}

// SQLite's reading of one UTF-8 character of a text that ends with a 0 byte:
// a lead byte takes every continuation byte after it, and what decodes to
// an overlong form, a surrogate or 0xFFFE/0xFFFF reads as U+FFFD. A stray
// continuation byte is a character of its own.
uint32_t ReadUtf8(const unsigned char*& z)
{
    static const unsigned char kTrans1[] = {
        0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
        0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x1b, 0x1c, 0x1d, 0x1e, 0x1f,
        0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x0e, 0x0f,
        0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x00, 0x01, 0x02, 0x03, 0x00, 0x01, 0x00, 0x00,
    };
    uint32_t c = *z++;
    if (c >= 0xC0) {
        c = kTrans1[c - 0xC0];
        while ((*z & 0xC0) == 0x80)
            c = (c << 6) + (0x3F & *z++);
        if (c < 0x80 || (c & 0xFFFFF800) == 0xD800 || (c & 0xFFFFFFFE) == 0xFFFE)
            c = 0xFFFD;
    }
    return c;
}

uint32_t ReadChar(const unsigned char*& z) { return *z < 0x80 ? *z++ : ReadUtf8(z); }

void SkipUtf8(const unsigned char*& z)
{
    if (*z++ >= 0xC0)
        while ((*z & 0xC0) == 0x80)
            ++z;
}

uint32_t FoldedAscii(uint32_t c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; }
uint32_t RaisedAscii(uint32_t c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

// How a pattern reads: LIKE's or GLOB's wildcards, and whether case folds.
struct PatternKind {
    uint32_t matchAll, matchOne, matchSet;
    bool noCase;
};

enum MatchResult { Match = 0, NoMatch = 1, NoWildcardMatch = 2, StoppedMatch = 3, AtWildcard = 4 };

// Asks the stop every 64K steps.
struct Budget {
    bool (*stop)(void*);
    void* context;
    uint64_t steps = 0;
    bool Over()
    {
        return (++steps & 0xFFFF) == 0 && stop && stop(context);
    }
};

// Where SQLite's comparison recurses after a wildcard: the rest of the
// pattern, tried from each place of the text where the character after the
// wildcard stands (or, for a GLOB set right after it, from every place).
struct WildcardTries {
    enum Mode { Ascii, Wide, Set } mode = Ascii;
    const unsigned char* rest = nullptr; // the pattern tried at each place
    const unsigned char* at = nullptr;   // the text still to look through
    uint32_t c = 0;
    char stop[3] = {0, 0, 0};
    bool started = false;

    // The next place to try from; false when there is none (or the budget
    // ran out: stopped).
    bool Next(const unsigned char*& from, Budget& budget, bool& stopped)
    {
        if (budget.Over()) {
            stopped = true;
            return false;
        }
        switch (mode) {
        case Set:
            if (started)
                SkipUtf8(at);
            started = true;
            if (!*at)
                return false;
            from = at;
            return true;
        case Ascii:
            at += std::strcspn(reinterpret_cast<const char*>(at), stop);
            if (at[0] == 0)
                return false;
            from = ++at;
            return true;
        case Wide:
            for (uint32_t c2; (c2 = ReadChar(at)) != 0;) {
                if (c2 == c) {
                    from = at;
                    return true;
                }
                if (budget.Over()) {
                    stopped = true;
                    return false;
                }
            }
            return false;
        }
        return false;
    }
};

// SQLite's pattern comparison from one place, step for step, over texts
// that end with a 0 byte, up to the first wildcard that has characters
// after it: there it leaves its tries (AtWildcard).
int CompareFrom(const unsigned char* zPattern, const unsigned char* zString, const PatternKind& kind,
                uint32_t matchOther, Budget& budget, WildcardTries& tries)
{
    uint32_t c, c2;
    const uint32_t matchOne = kind.matchOne, matchAll = kind.matchAll;
    const unsigned char* zEscaped = nullptr;
    while ((c = ReadChar(zPattern)) != 0) {
        if (budget.Over())
            return StoppedMatch;
        if (c == matchAll) {
            while ((c = ReadChar(zPattern)) == matchAll || (c == matchOne && matchOne != 0)) {
                if (c == matchOne && ReadUtf8(zString) == 0)
                    return NoWildcardMatch;
            }
            if (c == 0)
                return Match;
            tries = WildcardTries{};
            if (c == matchOther) {
                if (kind.matchSet == 0) {
                    c = ReadUtf8(zPattern);
                    if (c == 0)
                        return NoWildcardMatch;
                } else {
                    tries.mode = WildcardTries::Set;
                    tries.rest = zPattern - 1;
                    tries.at = zString;
                    return AtWildcard;
                }
            }
            tries.rest = zPattern;
            tries.at = zString;
            tries.c = c;
            if (c < 0x80) {
                tries.mode = WildcardTries::Ascii;
                tries.stop[0] = char(kind.noCase ? RaisedAscii(c) : c);
                tries.stop[1] = char(kind.noCase ? FoldedAscii(c) : 0);
            } else {
                tries.mode = WildcardTries::Wide;
            }
            return AtWildcard;
        }
        if (c == matchOther) {
            if (kind.matchSet == 0) {
                c = ReadUtf8(zPattern);
                if (c == 0)
                    return NoMatch;
                zEscaped = zPattern;
            } else {
                uint32_t prior = 0;
                bool seen = false, invert = false;
                c = ReadUtf8(zString);
                if (c == 0)
                    return NoMatch;
                c2 = ReadUtf8(zPattern);
                if (c2 == '^') {
                    invert = true;
                    c2 = ReadUtf8(zPattern);
                }
                if (c2 == ']') {
                    if (c == ']')
                        seen = true;
                    c2 = ReadUtf8(zPattern);
                }
                // A set may be as long as the pattern: each of its
                // characters is a step, for every character of the text.
                while (c2 && c2 != ']') {
                    if (budget.Over())
                        return StoppedMatch;
                    if (c2 == '-' && zPattern[0] != ']' && zPattern[0] != 0 && prior > 0) {
                        c2 = ReadUtf8(zPattern);
                        if (c >= prior && c <= c2)
                            seen = true;
                        prior = 0;
                    } else {
                        if (c == c2)
                            seen = true;
                        prior = c2;
                    }
                    c2 = ReadUtf8(zPattern);
                }
                if (c2 == 0 || seen == invert)
                    return NoMatch;
                continue;
            }
        }
        c2 = ReadChar(zString);
        if (c == c2)
            continue;
        if (kind.noCase && c < 0x80 && c2 < 0x80 && FoldedAscii(c) == FoldedAscii(c2))
            continue;
        if (c == matchOne && zPattern != zEscaped && c2 != 0)
            continue;
        return NoMatch;
    }
    return *zString == 0 ? Match : NoMatch;
}

// The whole comparison. SQLite recurses at each wildcard, and any answer
// but "no match" from a try is the answer of every level above it: so the
// levels are kept here as a list of tries, as deep as the pattern has
// wildcards, off the thread's stack. The answer that no later place can
// match keeps it within pattern x text steps, each counted.
int PatternCompare(const unsigned char* zPattern, const unsigned char* zString, const PatternKind& kind,
                   uint32_t matchOther, Budget& budget)
{
    std::vector<WildcardTries> levels;
    WildcardTries found;
    int result = CompareFrom(zPattern, zString, kind, matchOther, budget, found);
    while (true) {
        if (result == AtWildcard)
            levels.push_back(found);
        else if (result != NoMatch)
            return result;
        else if (levels.empty())
            return NoMatch;
        // The deepest level tries its next place.
        WildcardTries& tries = levels.back();
        const unsigned char* from = nullptr;
        bool stopped = false;
        if (!tries.Next(from, budget, stopped))
            return stopped ? StoppedMatch : NoWildcardMatch;
        result = CompareFrom(tries.rest, from, kind, matchOther, budget, found);
    }
}

// pattern against text as C strings (each to its first 0 byte, as SQLite
// reads them); stopped when the budget ran out first.
bool Compare(const char* text, size_t textLength, const char* pattern, size_t patternLength, const PatternKind& kind,
             uint32_t matchOther, bool (*stop)(void*), void* context, bool& stopped)
{
    const std::string t(text, strnlen(text, textLength)), p(pattern, strnlen(pattern, patternLength));
    Budget budget{stop, context};
    const int result = PatternCompare(reinterpret_cast<const unsigned char*>(p.c_str()),
                                      reinterpret_cast<const unsigned char*>(t.c_str()), kind, matchOther, budget);
    stopped = result == StoppedMatch;
    return result == Match;
}

// SQLite's like() and glob(): a BLOB on either side matches nothing (this
// SQLite is built so), a pattern past the connection's limit is an error,
// and the escape must be one character (and then stands for itself, not
// for a wildcard).
void LikeOrGlob(sqlite3_context* context, int argc, sqlite3_value** argv, bool like)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_BLOB || sqlite3_value_type(argv[1]) == SQLITE_BLOB) {
        sqlite3_result_int(context, 0);
        return;
    }
    const int patternBytes = sqlite3_value_bytes(argv[0]);
    if (patternBytes > sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LIKE_PATTERN_LENGTH, -1)) {
        sqlite3_result_error(context, "LIKE or GLOB pattern too complex", -1);
        return;
    }
    PatternKind kind = like ? PatternKind{'%', '_', 0, true} : PatternKind{'*', '?', '[', false};
    uint32_t escape = kind.matchSet;
    if (argc == 3) {
        const auto* zEsc = sqlite3_value_text(argv[2]);
        if (!zEsc)
            return;
        int characters = 0;
        for (const unsigned char* z = zEsc; *z; ++characters)
            SkipUtf8(z);
        if (characters != 1) {
            sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
            return;
        }
        escape = ReadUtf8(zEsc);
        if (escape == kind.matchAll)
            kind.matchAll = 0;
        if (escape == kind.matchOne)
            kind.matchOne = 0;
    }
    const auto* pattern = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const std::string kept = pattern ? pattern : "";
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    if (!pattern || !text)
        return;
    bool stopped = false;
    const bool matched = Compare(text, std::strlen(text), kept.c_str(), kept.size(), kind, escape, &Stopped,
                                 sqlite3_user_data(context), stopped);
    if (stopped) {
        sqlite3_result_error(context, kTextFunctionStopped, -1);
        return;
    }
    sqlite3_result_int(context, matched ? 1 : 0);
}

void Like(sqlite3_context* context, int argc, sqlite3_value** argv) { LikeOrGlob(context, argc, argv, true); }

void Glob(sqlite3_context* context, int argc, sqlite3_value** argv) { LikeOrGlob(context, argc, argv, false); }

// Comparisons between two looks at the deadline: about a megabyte of bytes
// compared for a needle of size bytes.
size_t CheckEvery(size_t size) { return std::max<size_t>(1, (size_t(1) << 20) / std::max<size_t>(size, 1)); }

// SQLite's instr(): two BLOBs compare as bytes, anything else as texts,
// where a step past a place skips the continuation bytes after it (so a
// stray one counts as a character, and no match starts at one unless the
// haystack does); an empty needle is found at 1.
void Instr(sqlite3_context* context, int, sqlite3_value** argv)
{
    const int typeHaystack = sqlite3_value_type(argv[0]), typeNeedle = sqlite3_value_type(argv[1]);
    if (typeHaystack == SQLITE_NULL || typeNeedle == SQLITE_NULL)
        return;
    const bool isText = !(typeHaystack == SQLITE_BLOB && typeNeedle == SQLITE_BLOB);
    // A BLOB beside a text is read as a text from a copy, which leaves the
    // argument's own value as it was.
    const bool mixed = isText && (typeHaystack == SQLITE_BLOB || typeNeedle == SQLITE_BLOB);
    std::string haystack, needle;
    for (int i = 0; i < 2; ++i) {
        sqlite3_value* value = mixed ? sqlite3_value_dup(argv[i]) : argv[i];
        if (!value) {
            sqlite3_result_error_nomem(context);
            return;
        }
        const void* bytes = isText ? static_cast<const void*>(sqlite3_value_text(value)) : sqlite3_value_blob(value);
        const size_t size = size_t(sqlite3_value_bytes(value));
        (i == 0 ? haystack : needle).assign(bytes ? static_cast<const char*>(bytes) : "", bytes ? size : 0);
        if (mixed)
            sqlite3_value_free(value);
    }
    int64_t n = 1;
    if (!needle.empty()) {
        // Ends with a 0 byte, as SQLite's value does, where the skip stops.
        const char* z = haystack.c_str();
        size_t left = haystack.size();
        const size_t every = CheckEvery(needle.size());
        size_t tried = 0;
        while (needle.size() <= left && (*z != needle[0] || std::memcmp(z, needle.data(), needle.size()) != 0)) {
            ++n;
            do {
                --left;
                ++z;
            } while (isText && (static_cast<unsigned char>(*z) & 0xC0) == 0x80 && left > 0);
            if (++tried % every == 0 && Stopped(sqlite3_user_data(context))) {
                sqlite3_result_error(context, kTextFunctionStopped, -1);
                return;
            }
        }
        if (needle.size() > left)
            n = 0;
    }
    sqlite3_result_int64(context, n);
}

// SQLite's replace(): the pattern read as a C string decides whether it is
// empty (the first argument then comes back as it is, of its own type);
// matches are found byte by byte, left to right, none overlapping.
void Replace(sqlite3_context* context, int, sqlite3_value** argv)
{
    const auto* zStr = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (!zStr)
        return;
    const std::string haystack(zStr, size_t(sqlite3_value_bytes(argv[0])));
    const auto* zPattern = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    if (!zPattern)
        return;
    if (zPattern[0] == 0) {
        sqlite3_result_value(context, argv[0]);
        return;
    }
    const std::string needle(zPattern, size_t(sqlite3_value_bytes(argv[1])));
    const auto* zRep = reinterpret_cast<const char*>(sqlite3_value_text(argv[2]));
    if (!zRep)
        return;
    const std::string with(zRep, size_t(sqlite3_value_bytes(argv[2])));
    const int64_t limit = sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LENGTH, -1);
    int64_t nOut = int64_t(haystack.size()) + 1;
    std::string out;
    const size_t every = CheckEvery(needle.size());
    size_t i = 0, tried = 0;
    for (; needle.size() <= haystack.size() && i <= haystack.size() - needle.size(); ++i) {
        if (++tried % every == 0 && Stopped(sqlite3_user_data(context))) {
            sqlite3_result_error(context, kTextFunctionStopped, -1);
            return;
        }
        if (haystack[i] != needle[0] || std::memcmp(&haystack[i], needle.data(), needle.size()) != 0) {
            out += haystack[i];
            continue;
        }
        if (with.size() > needle.size()) {
            nOut += int64_t(with.size() - needle.size());
            if (nOut - 1 > limit) {
                sqlite3_result_error_toobig(context);
                return;
            }
        }
        out += with;
        i += needle.size() - 1;
    }
    out.append(haystack, std::min(i, haystack.size()), std::string::npos);
    sqlite3_result_text64(context, out.data(), out.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

const char* TextOf(sqlite3_value* value, size_t& length)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    length = size_t(sqlite3_value_bytes(value));
    return text ? text : "";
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
    // The set is read as SQLite reads it, to its first 0 byte.
    std::string set = " ";
    if (argc > 1) {
        text = TextOf(argv[1], length);
        set.assign(text, strnlen(text, length));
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

// SQLite's printf reads its format as a C string, conversion by
// conversion: flags, a width and a precision (each '*' taking the next
// argument), the conversion's letter and, for every letter but '%' and 'n',
// one more argument. A letter it does not know (or one kept for SQLite's
// own use) ends the output there. Nothing of one conversion reaches the
// next but the length of all: so the format is cut into parts, each run by
// SQLite's own printf with its arguments, the deadline looked at between
// them; a part asks for at most about a megabyte of work or holds one
// conversion alone, whose work the value's size limit bounds. But for one:
// a %c writes each character of its precision one by one, past the limit
// too (and SQLite's buffer, grown near the limit in small steps, is copied
// as often): so a format whose widths and precisions alone make a value
// past the limit, which SQLite answers with NULL, is answered NULL at once.
// Each conversion writes at least its width, and those of a number or a
// character at least their precision (a float's as SQLite bounds it).
struct FormatPart {
    size_t begin = 0, end = 0; // of the format
    int firstArgument = 1, arguments = 0;
    bool last = false; // the output ends with this part
};

// One conversion of a format: the work its width and precision ask for,
// its letter, and whether the output ends at it.
struct Conversion {
    uint64_t cost = 0, width = 0, precision = 0;
    char letter = 0;
    bool stops = false;
};

// The least bytes a conversion writes: its width, and for a number or a
// character its precision (a float's as SQLite bounds it).
uint64_t LeastBytes(const Conversion& conversion)
{
    const char c = conversion.letter;
    return std::max(conversion.width, std::strchr("cdiouxXpr", c) ? conversion.precision
                                      : std::strchr("feE", c)     ? std::min<uint64_t>(conversion.precision, 100'000'000)
                                                                  : 0);
}

// A format's conversions read as SQLite's printf reads them, with the
// arguments each '*' and each conversion takes, in order.
class FormatReader {
public:
    FormatReader(const std::string& format, int argc, sqlite3_value** argv) : m_format(format), m_argc(argc), m_argv(argv)
    {
    }
    // The argument the next '*' or conversion takes.
    int Next() const { return m_next; }

    // The conversion whose '%' stands at i; i ends past its letter.
    Conversion Read(size_t& i)
    {
        Conversion conversion;
        char c = At(++i);
        if (c == 0) {
            conversion.stops = true; // a '%' at the end is written as it is
            return conversion;
        }
        c = ReadSpecification(i, c, conversion);
        conversion.letter = c;
        if (c == 0 || !std::strchr("dsgzqQwcouxXfeEGinpr%", c))
            conversion.stops = true;
        else if (c != '%' && c != 'n')
            ++m_next;
        if (c != 0)
            ++i; // past the letter
        return conversion;
    }

private:
    char At(size_t i) const { return i < m_format.size() ? m_format[i] : '\0'; }

    // The next argument as a width or a precision.
    uint64_t Number()
    {
        const int64_t n = m_next < m_argc ? int64_t(int32_t(sqlite3_value_int64(m_argv[m_next]))) : 0;
        ++m_next;
        return n == INT32_MIN ? 0 : uint64_t(n < 0 ? -n : n);
    }

    // Digits from c on, as SQLite reads them: 32 bits that wrap, the top
    // one dropped. c ends at the first character that is no digit.
    uint32_t Digits(size_t& i, char& c) const
    {
        uint32_t digits = 0;
        while (c >= '0' && c <= '9') {
            digits = digits * 10 + uint32_t(c - '0');
            c = At(++i);
        }
        return digits & 0x7fffffff;
    }

    // The flags, width and precision from c (just past the '%') on: the
    // letter after them, or 0 where the format ends first.
    char ReadSpecification(size_t& i, char c, Conversion& conversion)
    {
        bool done = false;
        do {
            switch (c) {
            case '-': case '+': case ' ': case '#': case '!': case '0': case ',':
                break;
            case 'l':
                c = At(++i);
                if (c == 'l')
                    c = At(++i);
                done = true;
                break;
            case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
                conversion.width = Digits(i, c);
                conversion.cost += conversion.width;
                if (c != '.' && c != 'l')
                    done = true;
                else
                    --i;
                break;
            case '*':
                conversion.width = Number();
                conversion.cost += conversion.width;
                if ((c = At(i + 1)) != '.' && c != 'l') {
                    c = At(++i);
                    done = true;
                }
                break;
            case '.':
                c = At(++i);
                if (c == '*') {
                    conversion.precision = Number();
                    c = At(++i);
                } else {
                    conversion.precision = Digits(i, c);
                }
                conversion.cost += conversion.precision;
                if (c == 'l')
                    --i;
                else
                    done = true;
                break;
            default:
                done = true;
                break;
            }
        } while (!done && (c = At(++i)) != 0);
        return c;
    }

    const std::string& m_format;
    const int m_argc;
    sqlite3_value** const m_argv;
    int m_next = 1;
};

std::vector<FormatPart> FormatParts(const std::string& format, int argc, sqlite3_value** argv, uint64_t limit,
                                    bool& null)
{
    null = false;
    uint64_t least = 0; // bytes the output holds at least
    constexpr uint64_t kPartWork = uint64_t(1) << 20;
    std::vector<FormatPart> parts;
    FormatPart part;
    uint64_t work = 0;
    FormatReader reader(format, argc, argv);
    size_t i = 0;
    while (i < format.size()) {
        const size_t start = i;
        i = std::min(format.find('%', i), format.size());
        uint64_t cost = i - start;
        bool stops = false;
        const int argumentsBefore = reader.Next();
        if (i < format.size()) {
            const Conversion conversion = reader.Read(i);
            cost += conversion.cost;
            stops = conversion.stops;
            if (!stops && conversion.letter != 'n') {
                least += LeastBytes(conversion);
                null = least >= limit;
            }
        }
        // A part of its own for a conversion of much work, and a new one
        // once the work gathered would pass a part's.
        if (work > 0 && (cost > kPartWork || work + cost > kPartWork)) {
            part.end = start;
            parts.push_back(part);
            part = FormatPart{start, start, argumentsBefore, 0, false};
            work = 0;
        }
        work += cost;
        part.end = std::min(i, format.size());
        part.arguments = std::max(0, std::min(reader.Next(), argc) - part.firstArgument);
        if (stops || null) {
            part.last = true;
            break;
        }
    }
    if (part.end > part.begin || parts.empty())
        parts.push_back(part);
    return parts;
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

    // The statement of a call of argc arguments: the format, then argv
    // bound; null when it cannot be made.
    sqlite3_stmt* Bound(const std::string& format, int argc, sqlite3_value** argv, int lengthLimit)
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
        sqlite3_bind_text64(statement, 1, format.data(), format.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        for (int i = 1; i < argc; ++i)
            sqlite3_bind_value(statement, i + 1, argv[i - 1]);
        return statement;
    }

private:
    sqlite3* m_db = nullptr;
    std::vector<sqlite3_stmt*> m_statements;
};

// One part run by SQLite's own printf: its output appended to out, and
// whether the part wrote anything at all (SQLite answers NULL for a format
// that wrote nothing, as for one past the limit: a NULL is run again behind
// a byte of its own to tell the two apart). False with the error set, or
// with error empty for a value past the limit.
bool RunPart(OwnPrintf& own, const std::string& format, const FormatPart& part, sqlite3_value** argv, int limit,
             std::string& out, bool& wrote, std::string& error)
{
    for (const bool marked : {false, true}) {
        const std::string text = (marked ? "\x01" : "") + format.substr(part.begin, part.end - part.begin);
        sqlite3_stmt* statement = own.Bound(text, part.arguments + 1, argv + part.firstArgument, limit);
        if (!statement) {
            error = "printf could not be run";
            return false;
        }
        const int step = sqlite3_step(statement);
        bool null = true;
        if (step == SQLITE_ROW) {
            sqlite3_value* value = sqlite3_column_value(statement, 0);
            null = sqlite3_value_type(value) == SQLITE_NULL;
            const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value));
            if (bytes && !marked)
                out.append(bytes, size_t(sqlite3_value_bytes(value)));
        } else {
            error = sqlite3_errmsg(sqlite3_db_handle(statement));
        }
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (step != SQLITE_ROW)
            return false;
        if (!null) {
            wrote = wrote || !marked;
            return true;
        }
    }
    return false; // past the limit even alone
}

void Printf(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (argc < 1)
        return;
    const auto* format = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    if (!format)
        return;
    const std::string kept(format);
    const int limit = sqlite3_limit(sqlite3_context_db_handle(context), SQLITE_LIMIT_LENGTH, -1);
    thread_local OwnPrintf own;
    std::string out;
    bool null = false, wrote = false;
    const std::vector<FormatPart> parts = FormatParts(kept, argc, argv, uint64_t(limit), null);
    if (null)
        return;
    for (const FormatPart& part : parts) {
        if (Stopped(sqlite3_user_data(context))) {
            sqlite3_result_error(context, kTextFunctionStopped, -1);
            return;
        }
        std::string error;
        if (!RunPart(own, kept, part, argv, limit, out, wrote, error)) {
            if (!error.empty())
                sqlite3_result_error(context, error.c_str(), -1);
            return;
        }
        // SQLite's printf answers NULL for a value past the limit, whatever
        // comes after.
        if (out.size() >= size_t(limit))
            return;
        if (part.last)
            break;
    }
    if (wrote)
        sqlite3_result_text64(context, out.data(), out.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

} // namespace

bool LikeMatch(const char* text, size_t textLength, const char* pattern, size_t patternLength, unsigned escape,
               bool (*stop)(void*), void* context, bool& stopped)
{
    PatternKind kind{'%', '_', 0, true};
    if (escape == kind.matchAll)
        kind.matchAll = 0;
    if (escape == kind.matchOne)
        kind.matchOne = 0;
    return Compare(text, textLength, pattern, patternLength, kind, escape, stop, context, stopped);
}

bool GlobMatch(const char* text, size_t textLength, const char* pattern, size_t patternLength,
               bool (*stop)(void*), void* context, bool& stopped)
{
    return Compare(text, textLength, pattern, patternLength, PatternKind{'*', '?', '[', false}, '[', stop, context,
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
        sqlite3_create_function_v2(db, name, -1, flags, context, &Printf, nullptr, nullptr, nullptr);
}

} // namespace DataServer
