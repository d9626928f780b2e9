// Criterion predicates of the column kernels: comparisons, wildcard
// equality, case-blind containment, the operator table, and the 6-decimal
// float conversion that sums and averages share.
#include "formula/kernels/FradEval.h"

#include "core/basics/StringLib.h"
#include "core/basics/VectorTools.h"
#include "core/system/ch_Tools.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace FRADEVAL {

double FloatToDoubleThroughText(float value)
{
    // Whole numbers whose fixed text is short read back unchanged.
    if (std::fabs(value) < 1e15f)
        return value;
    const std::string text = SLib::STR_FromNum(value, 6);
    double out = _null_value_bigfloat;
    MLib::MConvertCharsToFLT(&out, text.data(), text.size(), _null_value_bigfloat);
    return out;
}

namespace {

// One pattern position as it matches a text byte: that byte, or any byte
// for "?"; "~" before "*", "?" or "~" stands for the byte after it.
struct WildToken {
    unsigned char byte;
    bool any;
    int width;
};

WildToken WildTokenAt(const char* p)
{
    if (*p == '?')
        return {0, true, 1};
    if (*p == '~' && (p[1] == '*' || p[1] == '?' || p[1] == '~'))
        return {static_cast<unsigned char>(p[1]), false, 2};
    return {static_cast<unsigned char>(*p), false, 1};
}

// A star-free piece of the pattern, [begin, end), matching `bytes` text bytes.
struct WildPiece {
    const char* begin;
    const char* end;
    size_t bytes;
};

WildPiece WildPieceAt(const char* p)
{
    WildPiece piece{p, p, 0};
    while (*piece.end != '\0' && *piece.end != '*') {
        piece.end += WildTokenAt(piece.end).width;
        ++piece.bytes;
    }
    return piece;
}

// Whether the piece matches the text starting at `text` (which holds at
// least piece.bytes bytes).
bool WildPieceMatchesAt(const WildPiece& piece, const unsigned char* text)
{
    size_t i = 0;
    for (const char* p = piece.begin; p < piece.end; ++i) {
        const WildToken token = WildTokenAt(p);
        if (!token.any && text[i] != token.byte)
            return false;
        p += token.width;
    }
    return true;
}

constexpr size_t kNoPlace = static_cast<size_t>(-1);

// The bit-parallel search: one state bit per piece byte, each text byte one
// pass over the piece's words, so the time is the text's length times the
// piece's over 64 whatever the bytes are.
size_t WildAutomatonFind(const WildPiece& piece, const unsigned char* text, size_t from, size_t n)
{
    const size_t words = (piece.bytes + 63) / 64;
    std::vector<uint64_t> masks(256 * words, 0), any(words, 0), state(words, 0);
    size_t i = 0;
    for (const char* p = piece.begin; p < piece.end; ++i) {
        const WildToken token = WildTokenAt(p);
        const uint64_t bit = uint64_t(1) << (i % 64);
        (token.any ? any[i / 64] : masks[token.byte * words + i / 64]) |= bit;
        p += token.width;
    }
    const size_t top = (piece.bytes - 1) / 64;
    const uint64_t done = uint64_t(1) << ((piece.bytes - 1) % 64);
    for (size_t j = from; j < n; ++j) {
        const uint64_t* mask = &masks[text[j] * words];
        uint64_t carry = 1; // a match may start at every byte
        for (size_t w = 0; w < words; ++w) {
            const uint64_t next = state[w] >> 63;
            state[w] = ((state[w] << 1) | carry) & (mask[w] | any[w]);
            carry = next;
        }
        if (state[top] & done)
            return j + 1 - piece.bytes;
    }
    return kNoPlace;
}

// A run of a piece without "?": its bytes (quotes resolved) and the number
// of piece bytes before it.
struct WildFragment {
    size_t offset;
    std::string bytes;
};

std::vector<WildFragment> WildFragments(const WildPiece& piece)
{
    std::vector<WildFragment> fragments;
    size_t at = 0;
    bool open = false;
    for (const char* p = piece.begin; p < piece.end; ++at) {
        const WildToken token = WildTokenAt(p);
        p += token.width;
        if (token.any) {
            open = false;
            continue;
        }
        if (!open)
            fragments.push_back({at, std::string()});
        fragments.back().bytes.push_back(static_cast<char>(token.byte));
        open = true;
    }
    return fragments;
}

// The first start at or after `from` where the piece matches text[0, n), or
// kNoPlace. Short searches try each start. A longer piece is a few runs
// without "?" at fixed offsets: each run's next place is searched in linear
// time (memmem) and kept, and the start moves to the farthest place a run
// asks for until every run agrees, so each run's search only goes forward.
// A run found nowhere ends the search at once. When the searches have cost
// a few times the text (a text of near misses), the automaton takes over
// from there, so the worst case is the automaton's.
size_t WildFindPiece(const WildPiece& piece, const unsigned char* text, size_t from, size_t n)
{
    if (n - from < piece.bytes)
        return kNoPlace;
    const size_t last = n - piece.bytes;
    if (piece.bytes * (n - from) <= 2048) {
        for (size_t s = from; s <= last; ++s)
            if (WildPieceMatchesAt(piece, text + s))
                return s;
        return kNoPlace;
    }
    std::vector<WildFragment> fragments = WildFragments(piece);
    if (fragments.empty())
        return from; // question marks only: any place with room for them
    // The longest runs first: they are the rarest, and move the start farthest.
    std::stable_sort(fragments.begin(), fragments.end(), [](const WildFragment& a, const WildFragment& b) {
        return a.bytes.size() > b.bytes.size();
    });
    std::vector<size_t> found(fragments.size(), kNoPlace);
    const size_t budget = 4 * (n - from) + piece.bytes;
    size_t spent = 0;
    for (size_t s = from; s <= last;) {
        bool agreed = true;
        for (size_t k = 0; k < fragments.size() && agreed; ++k) {
            const WildFragment& fragment = fragments[k];
            const size_t need = s + fragment.offset;
            if (found[k] == kNoPlace || found[k] < need) {
                spent += fragment.bytes.size();
                const void* hit = memmem(text + need, last + fragment.offset + fragment.bytes.size() - need,
                                         fragment.bytes.data(), fragment.bytes.size());
                if (!hit)
                    return kNoPlace;
                found[k] = static_cast<size_t>(static_cast<const unsigned char*>(hit) - text);
            }
            if (found[k] > need) {
                s = found[k] - fragment.offset;
                agreed = false;
            }
        }
        if (agreed)
            return s;
        if (spent > budget)
            return WildAutomatonFind(piece, text, s, n);
    }
    return kNoPlace;
}

} // namespace

bool WildcardMatch(const char* pattern, const char* text)
{
    // The pattern is star-free pieces between runs of stars. The first piece
    // holds the text's start and the last its end; each one between takes
    // its leftmost place after the one before, which leaves the most text to
    // what follows, so no place is ever tried again.
    const auto* t = reinterpret_cast<const unsigned char*>(text);
    const size_t n = std::strlen(text);
    const WildPiece first = WildPieceAt(pattern);
    if (first.bytes > n || !WildPieceMatchesAt(first, t))
        return false;
    size_t at = first.bytes;
    const char* p = first.end;
    if (*p == '\0')
        return at == n;
    for (;;) {
        size_t stars = 0;
        while (*p == '*') {
            ++p;
            ++stars;
        }
        const WildPiece piece = WildPieceAt(p);
        // A star that is not the pattern's last byte needs one more text
        // byte after it: "a*" matches "a", but "a**" needs a byte after the
        // "a" for the second star to stand on.
        if (piece.bytes == 0)
            return stars == 1 || at < n;
        if (*piece.end == '\0')
            return n - at >= piece.bytes && WildPieceMatchesAt(piece, t + n - piece.bytes);
        const size_t found = WildFindPiece(piece, t, at, n);
        if (found == kNoPlace)
            return false;
        at = found + piece.bytes;
        p = piece.end;
    }
}

const unsigned char* CaseBlindKeys()
{
    // The case-blind sort weights, except that "f" takes the key of "F" like
    // every other letter, and no byte shares a digit's key (the weights give
    // superscript one to three those of "1" to "3"); those bytes get keys of
    // their own above the weights' range.
    static const std::array<unsigned char, 256> keys = [] {
        std::array<unsigned char, 256> k{};
        std::memcpy(k.data(), AppCore::Tools::ascii_map_no_case, 256);
        k['f'] = k['F'];
        int spare = 255;
        for (int b = 0; b < 256; ++b) {
            if (b >= '0' && b <= '9')
                continue;
            for (int d = '0'; d <= '9'; ++d)
                if (k[b] == k[d])
                    k[b] = static_cast<unsigned char>(spare--);
        }
        return k;
    }();
    return keys.data();
}

namespace {

bool ContainsCaseBlind(std::string_view cell, std::string_view criterion)
{
    const size_t m = criterion.size();
    const size_t n = cell.size();
    if (m == 0)
        return true;
    if (m > n)
        return false;
    const unsigned char* key = CaseBlindKeys();
    for (size_t s = 0; s + m <= n; ++s) {
        size_t i = 0;
        while (i < m && key[static_cast<unsigned char>(cell[s + i])] == key[static_cast<unsigned char>(criterion[i])])
            ++i;
        if (i == m)
            return true;
    }
    return false;
}

} // namespace

template <typename T> bool EqualTo(const T& cell, const T& criterion) { return cell == criterion; }
template <typename T> bool NotEqualTo(const T& cell, const T& criterion) { return cell != criterion; }
template <typename T> bool LessThan(const T& cell, const T& criterion) { return cell < criterion; }
template <typename T> bool LessThanEqualTo(const T& cell, const T& criterion) { return cell <= criterion; }
template <typename T> bool GreaterThan(const T& cell, const T& criterion) { return cell > criterion; }
template <typename T> bool GreaterThanEqualTo(const T& cell, const T& criterion) { return cell >= criterion; }
template <typename T> bool SearchContains(const T& cell, const T& criterion)
{
    return ContainsCaseBlind(SLib::STR_FromNum(cell), SLib::STR_FromNum(criterion));
}

// Texts are seen up to their first NUL byte, so the null text cell (one
// byte 0) equals the empty criterion.
template <> bool EqualTo<std::string>(const std::string& cell, const std::string& criterion)
{
    return WildcardMatch(criterion.c_str(), cell.c_str());
}
template <> bool NotEqualTo<std::string>(const std::string& cell, const std::string& criterion)
{
    return !WildcardMatch(criterion.c_str(), cell.c_str());
}
template <> bool SearchContains<std::string>(const std::string& cell, const std::string& criterion)
{
    return ContainsCaseBlind(cell, criterion);
}

template <typename T> Predicate<T> CriteriaFunction(const std::string& op)
{
    if (op == "<>")
        return &NotEqualTo<T>;
    if (op == "<=")
        return &LessThanEqualTo<T>;
    if (op == ">=")
        return &GreaterThanEqualTo<T>;
    if (op == "*=")
        return &SearchContains<T>;
    if (op == "<")
        return &LessThan<T>;
    if (op == ">")
        return &GreaterThan<T>;
    return &EqualTo<T>;
}

#define FRADEVAL_ORDER_PREDICATES(T)                                                                                   \
    template bool LessThan<T>(const T&, const T&);                                                                     \
    template bool LessThanEqualTo<T>(const T&, const T&);                                                              \
    template bool GreaterThan<T>(const T&, const T&);                                                                  \
    template bool GreaterThanEqualTo<T>(const T&, const T&);                                                           \
    template Predicate<T> CriteriaFunction<T>(const std::string&);
#define FRADEVAL_PREDICATES(T)                                                                                         \
    FRADEVAL_ORDER_PREDICATES(T)                                                                                       \
    template bool EqualTo<T>(const T&, const T&);                                                                      \
    template bool NotEqualTo<T>(const T&, const T&);                                                                   \
    template bool SearchContains<T>(const T&, const T&);

FRADEVAL_PREDICATES(int)
FRADEVAL_PREDICATES(long)
FRADEVAL_PREDICATES(float)
FRADEVAL_PREDICATES(double)
FRADEVAL_ORDER_PREDICATES(std::string)
#undef FRADEVAL_PREDICATES
#undef FRADEVAL_ORDER_PREDICATES

} // namespace FRADEVAL
