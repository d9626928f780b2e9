// Criterion predicates of the column kernels: comparisons, wildcard
// equality, case-blind containment, the operator table, and the 6-decimal
// float conversion that sums and averages share.
#include "formula/kernels/FradEval.h"

#include "core/basics/StringLib.h"
#include "core/basics/VectorTools.h"
#include "core/system/ch_Tools.h"

#include <array>
#include <cmath>
#include <cstring>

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

bool WildcardMatch(const char* pattern, const char* text)
{
    // Greedy matching with a return to the last star: each star is retried at
    // most once per text byte, so the time is bounded by pattern x text.
    const char* starPattern = nullptr; // pattern just after the last star run
    const char* starText = nullptr;    // text where that star's run ends
    const char* p = pattern;
    const char* t = text;
    for (;;) {
        if (*p == '*') {
            while (*p == '*')
                ++p;
            if (*p == '\0')
                return true;
            starPattern = p;
            starText = t;
            continue;
        }
        bool matched = false;
        int width = 1;
        if (*p == '\0') {
            if (*t == '\0')
                return true;
        } else if (*t != '\0') {
            if (*p == '?') {
                matched = true;
            } else if (*p == '~' && (p[1] == '*' || p[1] == '?' || p[1] == '~')) {
                matched = *t == p[1];
                width = 2;
            } else {
                matched = *t == *p;
            }
        }
        if (matched) {
            p += width;
            ++t;
            continue;
        }
        if (!starPattern || *starText == '\0')
            return false;
        t = ++starText;
        p = starPattern;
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
