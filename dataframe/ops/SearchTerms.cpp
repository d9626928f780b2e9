// The search-box language: splitting, comparisons, numbers and text terms.
#include "dataframe/ops/SearchTerms.h"

#include "core/system/ch_Tools.h"
#include "data/values/ColumnTypes.h"

#include <charconv>
#include <limits>

// Turns search text into tests on cells. TokenizeString cuts the text into terms and operators,
// and JoiningOperator reduces the operators to one. For numeric columns ParseComparison splits a
// term into a code and the written number, which ReadNumber turns into a NumberTest, relying on
// there being at most one sign and one point. For text columns a term becomes a TextTerm, prepared
// once before the rows are scanned, and MatchTextTerms combines the answers of several.
SearchTokens CEval::TokenizeString(std::string text)
{
    // Words are the runs between spaces; only a whole word AND or OR is an
    // operator, so NORTH or BRAND stay search words. A term keeps the exact
    // spaces between its words.
    SearchTokens out;
    std::string term;
    size_t i = 0;
    while (i < text.size()) {
        const size_t spaceStart = i;
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (i == text.size())
            break;
        const size_t wordStart = i;
        while (i < text.size() && text[i] != ' ')
            ++i;
        const std::string_view word(text.data() + wordStart, i - wordStart);
        if (word == "AND" || word == "OR") {
            // The term is pushed even when empty, so "AND b" gives the terms "" and "b". After a
            // last operator nothing is pushed: "a AND" gives one term and one operator.
            out.Terms.push_back(std::move(term));
            // A moved-from string holds an unspecified value, so it is cleared before the next
            // term collects words.
            term.clear();
            out.Operators.emplace_back(word);
        } else {
            // Spaces go in only between two words of a term; those before its first word are
            // dropped.
            if (!term.empty())
                term.append(text, spaceStart, wordStart - spaceStart);
            term.append(word);
        }
    }
    if (!term.empty())
        out.Terms.push_back(std::move(term));
    return out;
}

bool CEval::ParseComparison(std::string& term, int& code, std::string& number)
{
    number.clear();
    // An empty term is valid and compares nothing, while a term of spaces alone is refused below.
    if (term.empty()) {
        code = SearchTerms::NoComparison;
        return true;
    }
    size_t i = 0;
    const size_t n = term.size();
    while (i < n && term[i] == ' ')
        ++i;
    if (i == n)
        return false;
    int found = 0;
    const bool nextIsEqual = i + 1 < n && term[i + 1] == '=';
    switch (term[i]) {
    case '=':
        // A single = is refused: equality is written ==.
        if (!nextIsEqual)
            return false;
        found = SearchTerms::Equal;
        break;
    case '<': found = nextIsEqual ? SearchTerms::LessEqual : SearchTerms::Less; break;
    case '>': found = nextIsEqual ? SearchTerms::GreaterEqual : SearchTerms::Greater; break;
    default: return false;
    }
    i += nextIsEqual ? 2 : 1;
    while (i < n && term[i] == ' ')
        ++i;
    bool sign = false;
    bool point = false;
    std::string digits;
    for (; i < n; ++i) {
        const char c = term[i];
        // A sign or point passes at any place, so 5-3 is kept whole and ReadNumber later stops
        // after the 5. No digit is required either: "<" alone succeeds with an empty number.
        if (c >= '0' && c <= '9') {
        } else if (c == '+' || c == '-') {
            if (sign)
                return false;
            sign = true;
        } else if (c == '.') {
            if (point)
                return false;
            point = true;
        } else {
            return false; // a space after the number, or any other byte
        }
        digits += c;
    }
    // Both results are set only once the whole term has passed. On a refusal number is empty and
    // code keeps the caller's value.
    number = std::move(digits);
    code = found;
    return true;
}

namespace SearchTerms {

bool JoiningOperator(const SearchTokens& tokens, std::string& op, std::string& error)
{
    for (const std::string& other : tokens.Operators)
        if (other != tokens.Operators.front()) {
            error = "Must be all AND or all OR.";
            return false;
        }
    op = tokens.Operators.empty() ? "OR" : tokens.Operators.front();
    return true;
}

bool ReadNumber(const std::string& number, int code, int32_t base, NumberTest& out)
{
    out = NumberTest{};
    out.Code = code;
    if (code == NoComparison)
        return true;
    const char* p = number.data();
    const char* end = p + number.size();
    bool negative = false;
    // std::from_chars takes no leading plus, so the sign is read by hand and applied to the
    // result.
    if (p < end && (*p == '+' || *p == '-')) {
        negative = *p == '-';
        ++p;
    }
    if (base == BaseFloat || base == BaseBigFloat) {
        // A second sign cannot follow: ParseComparison allows one.
        if (base == BaseFloat) {
            float v = 0;
            const auto res = std::from_chars(p, end, v);
            if (res.ec != std::errc())
                return false;
            out.Single = negative ? -v : v;
        } else {
            double v = 0;
            const auto res = std::from_chars(p, end, v);
            if (res.ec != std::errc())
                return false;
            out.Double = negative ? -v : v;
        }
        return true;
    }
    if (base != BaseInt && base != BaseBigInt)
        return false;
    const char* digits = p;
    unsigned __int128 whole = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        whole = whole * 10 + unsigned(*p - '0');
        // Stopping past 2 to the 64th keeps a long row of digits from overflowing the 128-bit
        // value. No usable number is lost, since the widest integer column ends near 2 to the
        // 63rd.
        if (whole > (unsigned __int128)1 << 64)
            return false;
        ++p;
    }
    if (p == digits)
        return false;
    bool fraction = false;
    // Only a nonzero digit makes a fraction, so 7.00 still counts as the integer 7.
    if (p < end && *p == '.')
        for (++p; p < end && *p >= '0' && *p <= '9'; ++p)
            fraction = fraction || *p != '0';
    const __int128 value = negative ? -(__int128)whole : (__int128)whole;
    const __int128 lowest = base == BaseInt ? std::numeric_limits<int32_t>::min() : std::numeric_limits<int64_t>::min();
    const __int128 highest = base == BaseInt ? std::numeric_limits<int32_t>::max() : std::numeric_limits<int64_t>::max();
    // The whole part is checked before it is floored. The floor may then lie one below the
    // column's minimum, which the 128-bit Integer can hold.
    if (value < lowest || value > highest)
        return false;
    if (!fraction) {
        out.Integer = value;
        return true;
    }
    // The written value lies strictly between floor and floor + 1, where no
    // integer cell is: equality never holds and each order test becomes one
    // against floor.
    const __int128 floor = negative ? value - 1 : value;
    // The whole part was cut toward zero, so a negative number goes one down: -7.9 has the whole
    // part -7 and the floor -8, and > -7.9 becomes > -8, which a cell of -7 passes.
    out.Integer = floor;
    switch (code) {
    case Equal: out.Never = true; break;
    case Less:
    case LessEqual: out.Code = LessEqual; break;
    default: out.Code = Greater; break;
    }
    return true;
}

namespace {

inline unsigned char SwapCase(unsigned char c)
{
    if (c >= 'A' && c <= 'Z')
        return c + 32;
    if (c >= 'a' && c <= 'z')
        return c - 32;
    return c;
}

// The matcher's two state rows, kept per thread so a scan allocates nothing
// per cell.
struct WildcardRows {
    std::vector<unsigned char> old, next;
};

bool MatchWildcard(const unsigned char* pattern, size_t length, const unsigned char* text, size_t textLength)
{
    if (length == 0)
        return textLength == 0;
    thread_local WildcardRows rows;
    std::vector<unsigned char>& old = rows.old;
    std::vector<unsigned char>& next = rows.next;
    // Entry k tells whether the first k pattern bytes match the text read so far: old before the
    // current byte, next after it.
    old.assign(length + 1, 0);
    next.assign(length + 1, 0);
    // Before any byte: the empty prefix, and what zero-width pattern bytes
    // (stars, an escaping tilde) reach from it.
    old[0] = 1;
    for (size_t k = 0; k < length; ++k) {
        if (pattern[k] == '*')
            old[k + 1] = old[k];
        else if (pattern[k] == '~' && k + 1 == length)
            old[k + 1] = old[k];
        else
            break;
    }
    for (size_t t = 0; t < textLength; ++t) {
        const unsigned char c = text[t];
        // Once a byte is read, the empty prefix no longer covers the text.
        next[0] = 0;
        bool escaped = false;
        for (size_t k = 0; k < length; ++k) {
            const unsigned char pc = pattern[k];
            unsigned char state;
            if (escaped) {
                // The byte after a tilde continues from the state before the tilde, hence k - 1.
                // The first row leaves 0 behind a tilde inside the pattern, so old[k] would make
                // "~a" miss the text "a".
                state = old[k - 1] && pc == c;
                escaped = false;
            } else if (pc == '~') {
                // A tilde uses up no text, so it hands on its predecessor's state within the same
                // row.
                state = next[k];
                escaped = true;
            } else if (pc == '*') {
                // A star either stands for nothing here, which is next[k], or swallows this byte
                // as well, which is old[k + 1].
                state = next[k] || old[k + 1];
            } else if (pc == '?' || pc == c || pc == SwapCase(c)) {
                state = old[k];
            } else {
                state = 0;
            }
            next[k + 1] = state;
        }
        old.swap(next);
    }
    return old[length] != 0;
}

} // namespace

bool StringMatchWildcard(const std::string& pattern, const char* text, unsigned length)
{
    return MatchWildcard(reinterpret_cast<const unsigned char*>(pattern.data()), pattern.size(),
                         reinterpret_cast<const unsigned char*>(text), length);
}

TextTerm::TextTerm(const std::string& term) : m_term(term)
{
    m_pattern = term.find_first_of("*?~") != std::string::npos;
    if (!m_pattern)
        for (unsigned char c : term)
            m_weights.push_back(AppCore::Tools::ascii_map_no_case[c]);
}

bool TextTerm::Matches(const unsigned char* text, unsigned length) const
{
    // A pattern must cover the whole text, while a plain term may lie anywhere in it: "b" matches
    // "abc", but "b*" does not.
    if (m_pattern)
        return MatchWildcard(reinterpret_cast<const unsigned char*>(m_term.data()), m_term.size(), text, length);
    const size_t n = m_weights.size();
    if (n == 0)
        return true;
    if (n > length)
        return false;
    const unsigned char* weights = AppCore::Tools::ascii_map_no_case;
    const unsigned char first = m_weights[0];
    for (size_t start = 0; start + n <= length; ++start) {
        if (weights[text[start]] != first)
            continue;
        size_t k = 1;
        while (k < n && weights[text[start + k]] == m_weights[k])
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

// Stops at the first term that settles the answer, a match under OR or a miss under AND.
bool MatchTextTerms(const std::vector<TextTerm>& terms, bool orJoin, const unsigned char* text, unsigned length)
{
    for (const TextTerm& term : terms)
        if (term.Matches(text, length) == orJoin)
            return orJoin;
    return !orJoin;
}

} // namespace SearchTerms
