// The sequential column kernels: greatest common divisor (stops at the first
// refused value) and the text builders CONCAT and TEXTJOIN.
#include "formula/kernels/FradEvalCells.h"

#include "core/basics/StringLib.h"

#include <cmath>
#include <numeric>

namespace FRADEVAL {

namespace {

using namespace Cells;

// Appends a non-null cell's text: numbers as their shortest decimal text.
template <typename T> void AppendCell(std::string& out, const T& v)
{
    out += SLib::STR_FromNum(v);
}
// For a string_view this plain overload wins over the template, so text is copied by its length
// and needs no terminating zero.
void AppendCell(std::string& out, std::string_view v) { out.append(v.data(), v.size()); }

template <typename T> bool IsEmptyItem(const T& v)
{
    // A text of no bytes counts as empty as well as a null one; a number is empty only when null,
    // so 0 is still an item.
    if constexpr (std::is_same_v<T, std::string_view>)
        return v.empty() || IsNull(v);
    else
        return IsNull(v);
}

// The cell as a non-negative integer; false for a negative value, and for a
// float that is NaN or too large to truncate to 64 bits.
template <typename T> bool GcdOperand(T v, int64_t& out)
{
    if constexpr (std::is_integral_v<T>) {
        if (v < 0)
            return false;
        out = v;
        return true;
    } else {
        // Written as negated tests so that NaN, which fails every comparison, is refused too. The
        // upper bound is 2^63: casting that or more to int64_t is undefined. The sign is tested
        // before truncation, so 7.9 gives 7 but -0.5 is refused.
        if (!(v >= 0) || !(v < 9223372036854775808.0))
            return false;
        out = static_cast<int64_t>(v);
        return true;
    }
}

} // namespace

template <typename T>
bool GCD(const MiniFrad* frame, int64_t column, int64_t& gcd, int64_t listLength, const uint32_t* rowList)
{
    Reader<T> reader;
    // A frame without rows is a failure here, whereas CONCAT returns true with an empty text.
    if (!reader.Open(frame, column) || frame->NbRows == 0)
        return false;
    const Positions positions{listLength, rowList};
    const uint64_t n = positions.Count(*frame);
    // Zero is the neutral start, since gcd(0, x) is x. Cells 12, null and 18 give 12, then 6; a
    // column of nulls returns true with 0.
    gcd = 0;
    for (uint64_t p = 0; p < n; ++p) {
        const T v = reader.Get(listLength > 0 ? rowList[p] : p);
        if (IsNull(v))
            continue;
        int64_t value = 0;
        // The loop goes on even once the divisor is 1, because a later negative cell must still
        // refuse the whole column.
        if (!GcdOperand(v, value))
            return false;
        gcd = std::gcd(gcd, value);
    }
    return true;
}

template <typename T>
bool CONCAT(const MiniFrad* frame, int64_t column, std::string& out, int64_t listLength, const uint32_t* rowList)
{
    Reader<T> reader;
    if (!reader.Open(frame, column))
        return false;
    const Positions positions{listLength, rowList};
    out.clear();
    positions.ForEach(0, positions.Count(*frame), [&](uint64_t, uint64_t row) {
        const auto v = reader.Get(row);
        if (!IsNull(v))
            AppendCell(out, v);
    });
    return true;
}

template <typename T>
bool TEXTJOIN(const MiniFrad* frame, int64_t column, const std::string& delimiter, std::string& out, bool started,
              bool ignoreEmpty, int64_t listLength, const uint32_t* rowList)
{
    Reader<T> reader;
    if (!reader.Open(frame, column))
        return false;
    // With started set, out already holds an earlier call's items: it is kept, and the first item
    // added here gets a delimiter before it.
    if (!started)
        out.clear();
    bool needDelimiter = started;
    const Positions positions{listLength, rowList};
    positions.ForEach(0, positions.Count(*frame), [&](uint64_t, uint64_t row) {
        const auto v = reader.Get(row);
        const bool empty = IsEmptyItem(v);
        if (empty && ignoreEmpty)
            return;
        // The delimiter goes before an item, never after, so none trails. For "a", null, "b" and a
        // comma the result is "a,b" when empties are ignored, else "a,,b".
        if (needDelimiter)
            out += delimiter;
        if (!empty)
            AppendCell(out, v);
        // Set for an empty item too, so a leading empty cell that is not ignored still gets its
        // delimiter.
        needDelimiter = true;
    });
    // False when no item was joined by this or an earlier call, which lets the caller pass the
    // result on as the next started.
    return needDelimiter;
}

#define FRADEVAL_SEQUENTIAL(T)                                                                                         \
    template bool CONCAT<T>(const MiniFrad*, int64_t, std::string&, int64_t, const uint32_t*);                        \
    template bool TEXTJOIN<T>(const MiniFrad*, int64_t, const std::string&, std::string&, bool, bool, int64_t,        \
                              const uint32_t*);

template bool GCD<int>(const MiniFrad*, int64_t, int64_t&, int64_t, const uint32_t*);
template bool GCD<long>(const MiniFrad*, int64_t, int64_t&, int64_t, const uint32_t*);
template bool GCD<float>(const MiniFrad*, int64_t, int64_t&, int64_t, const uint32_t*);
template bool GCD<double>(const MiniFrad*, int64_t, int64_t&, int64_t, const uint32_t*);
FRADEVAL_SEQUENTIAL(int)
FRADEVAL_SEQUENTIAL(long)
FRADEVAL_SEQUENTIAL(float)
FRADEVAL_SEQUENTIAL(double)
FRADEVAL_SEQUENTIAL(std::string)
#undef FRADEVAL_SEQUENTIAL

} // namespace FRADEVAL
