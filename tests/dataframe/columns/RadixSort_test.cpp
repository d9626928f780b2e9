// The radix index and value sorts order like std::stable_sort on the
// transformed keys, for every key type, threaded or not.
#include "dataframe/columns/RadixSort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

using namespace EvalCore;

namespace {

// Declared without a body: each key type needs its own specialisation below, and a type without
// one does not link.
template <class T> std::vector<T> SpecialKeys();
template <> std::vector<int32_t> SpecialKeys()
{
    // Both ends of the range are here, where a mistake with the sign shows. 256 and 65536 have
    // zero low bytes, so only their higher bytes tell them from 0.
    return {0, -1, 1, INT32_MIN, INT32_MAX, INT32_MIN + 1, 256, -256, 65536};
}
template <> std::vector<int64_t> SpecialKeys()
{
    return {0, -1, 1, INT64_MIN, INT64_MAX, INT64_MIN + 1, int64_t(1) << 40, -(int64_t(1) << 40), 65536};
}
template <class F> std::vector<F> FloatSpecials()
{
    using L = std::numeric_limits<F>;
    // Inverting the bits of zero sets every bit, which makes a NaN with the sign bit set. It is
    // the pattern that NullsTransformToZero expects to sort first, and it has to be built from
    // bits because no arithmetic promises it.
    const F allOnes = std::bit_cast<F>(~std::bit_cast<std::conditional_t<sizeof(F) == 4, uint32_t, uint64_t>>(F(0)));
    return {F(0), -F(0), L::infinity(), -L::infinity(), L::quiet_NaN(), -L::quiet_NaN(), allOnes, L::denorm_min(),
            -L::denorm_min(), L::max(), L::lowest(), F(1.5), F(-1.5)};
}
template <> std::vector<float> SpecialKeys() { return FloatSpecials<float>(); }
template <> std::vector<double> SpecialKeys() { return FloatSpecials<double>(); }

// Keys drawn from the specials and a few random values, so ties are common.
template <class T> std::vector<T> KeySet(size_t n, unsigned seed)
{
    // A fixed seed makes the keys the same on each run, so a failure can be repeated.
    std::mt19937_64 rng(seed);
    const std::vector<T> specials = SpecialKeys<T>();
    std::vector<T> keys(n);
    for (T& k : keys) {
        if (rng() % 3 == 0) {
            k = specials[rng() % specials.size()];
        } else if constexpr (std::is_floating_point_v<T>) {
            // A whole number from -1000 to 1000 scaled by a power of two from -20 to 19, which
            // spreads the keys over many exponents and both signs.
            k = static_cast<T>(std::ldexp(double(int64_t(rng() % 2001) - 1000), int(rng() % 40) - 20));
        } else {
            // Values from -2500 to 2499, half of them scaled up to fill the higher bytes. For
            // 4-byte keys the largest size is 2500 * 65536 = 163840000, which still fits.
            k = static_cast<T>(int64_t(rng() % 5000) - 2500) * static_cast<T>(rng() % 2 ? 1 : (sizeof(T) == 4 ? 1 << 16 : 1 << 20));
        }
    }
    return keys;
}

// Sorts the index it is given instead of starting from row order, so that calls can be chained for
// several keys. It compares transformed keys because a plain less-than on floats gives no valid
// order once NaNs are present.
template <class T> std::vector<uint32_t> Reference(const std::vector<T>& keys, std::vector<uint32_t> index)
{
    std::stable_sort(index.begin(), index.end(),
                     [&](uint32_t a, uint32_t b) { return RadixKey(keys[a]) < RadixKey(keys[b]); });
    return index;
}

// Picks the sorter by key size and the method by key kind, at compile time. Each call makes a new
// sorter, so nothing carries over from one sort to the next.
template <class T> void IndexSort(const T* keys, size_t n, uint32_t* index, bool init, size_t threads)
{
    if constexpr (sizeof(T) == 4) {
        RadixSort32 sorter(0);
        if constexpr (std::is_integral_v<T>)
            sorter.SortINT(keys, n, index, init, threads);
        else
            sorter.SortFLT(keys, n, index, init, threads);
    } else {
        RadixSort64 sorter(0);
        if constexpr (std::is_integral_v<T>)
            sorter.SortINT(keys, n, index, init, threads);
        else
            sorter.SortFLT(keys, n, index, init, threads);
    }
}

template <class T> class RadixIndexSort : public ::testing::Test {};
using KeyTypes = ::testing::Types<int32_t, float, int64_t, double>;
TYPED_TEST_SUITE(RadixIndexSort, KeyTypes);

TYPED_TEST(RadixIndexSort, MatchesStableSortOnTransformedKeys)
{
    using T = TypeParam;
    // From a single key up to 70000, so that the threads get anything from no keys to many
    // thousands each.
    for (size_t n : {1u, 2u, 7u, 1000u, 70000u}) {
        const std::vector<T> keys = KeySet<T>(n, static_cast<unsigned>(n));
        std::vector<uint32_t> identity(n);
        std::iota(identity.begin(), identity.end(), 0u);
        const std::vector<uint32_t> expected = Reference(keys, identity);
        // More threads than keys leaves some threads without a range.
        for (size_t threads : {size_t(1), size_t(3), std::min<size_t>(n + 2, 9)}) {
            // 77 is not the right answer for a lone key, so even n = 1 shows whether init wrote
            // the row numbers.
            std::vector<uint32_t> index(n, 77);
            IndexSort(keys.data(), n, index.data(), true, threads);
            EXPECT_EQ(index, expected) << "n " << n << " threads " << threads;
        }
    }
}

// Sorting by the minor key first and then by the major key, with init false, orders by both. This
// works only if the second sort is stable, also across the ranges of different threads.
TYPED_TEST(RadixIndexSort, SortsAGivenOrderStablyForTwoKeys)
{
    using T = TypeParam;
    const size_t n = 5000;
    const std::vector<T> first = KeySet<T>(n, 11);
    const std::vector<T> second = KeySet<T>(n, 12);
    std::vector<uint32_t> identity(n);
    std::iota(identity.begin(), identity.end(), 0u);
    const std::vector<uint32_t> expected = Reference(second, Reference(first, identity));
    for (size_t threads : {size_t(1), size_t(4)}) {
        std::vector<uint32_t> index(n);
        IndexSort(first.data(), n, index.data(), true, threads);
        IndexSort(second.data(), n, index.data(), false, threads);
        EXPECT_EQ(index, expected) << "threads " << threads;
    }
}

// The column store packs cells, so a column may start at any byte.
TYPED_TEST(RadixIndexSort, ReadsUnalignedKeys)
{
    using T = TypeParam;
    const size_t n = 300;
    const std::vector<T> keys = KeySet<T>(n, 5);
    // One spare byte lets the keys start at offset 1, which is not a multiple of 4 or 8 from the
    // aligned start of the buffer.
    std::vector<unsigned char> bytes(n * sizeof(T) + 1);
    std::memcpy(bytes.data() + 1, keys.data(), n * sizeof(T));
    std::vector<uint32_t> identity(n);
    std::iota(identity.begin(), identity.end(), 0u);
    std::vector<uint32_t> index(n);
    IndexSort(reinterpret_cast<const T*>(bytes.data() + 1), n, index.data(), true, 2);
    EXPECT_EQ(index, Reference(keys, identity));
}

TYPED_TEST(RadixIndexSort, ValueSortMatchesStableSort)
{
    using T = TypeParam;
    std::vector<T> values = KeySet<T>(20000, 3);
    std::vector<T> expected = values;
    std::stable_sort(expected.begin(), expected.end(), [](T a, T b) { return RadixKey(a) < RadixKey(b); });
    RadixSort(values.data(), values.size());
    ASSERT_EQ(values.size(), expected.size());
    // Compares bytes rather than values: a NaN is not equal to itself, and -0 equals 0, so a value
    // comparison would fail on right results and miss swapped zeros.
    EXPECT_EQ(std::memcmp(values.data(), expected.data(), values.size() * sizeof(T)), 0);
}

TEST(RadixSort, NamedCases)
{
    {
        const int32_t keys[] = {5, -3, INT32_MIN, 7};
        uint32_t index[4];
        RadixSort32(0).SortINT(keys, 4, index, true);
        EXPECT_EQ(std::vector<uint32_t>(index, index + 4), (std::vector<uint32_t>{2, 1, 0, 3}));
    }
    {
        const float keys[] = {1.5f, -0.0f, 0.0f, -2.0f, std::bit_cast<float>(0xFFFFFFFFu)};
        uint32_t index[5];
        RadixSort32(0).SortFLT(keys, 5, index, true);
        // The all-ones pattern in row 4 comes first, then -2.0, -0.0, 0.0 and 1.5. The two zeros
        // are told apart, so their order is not a tie.
        EXPECT_EQ(std::vector<uint32_t>(index, index + 5), (std::vector<uint32_t>{4, 3, 1, 2, 0}));
    }
    {
        const double keys[] = {2.0, 2.0, 1.0};
        uint32_t index[3];
        RadixSort64 sorter(3);
        // Eight threads for three keys. The two equal keys in rows 0 and 1 must stay in that order
        // behind row 2.
        sorter.SortFLT(keys, 3, index, true, 8);
        EXPECT_EQ(std::vector<uint32_t>(index, index + 3), (std::vector<uint32_t>{2, 0, 1}));
        EXPECT_EQ(sorter.NbKeys, 3u);
    }
    {
        int64_t values[] = {3, -1, INT64_MIN};
        RadixSort(values, 3);
        EXPECT_EQ(std::vector<int64_t>(values, values + 3), (std::vector<int64_t>{INT64_MIN, -1, 3}));
    }
}

// With no keys the index must stay as it was even though init is true, both with the default
// thread count and with four threads.
TEST(RadixSort, NoKeysTouchesNothing)
{
    uint32_t index[2] = {9, 9};
    const int32_t keys[1] = {0};
    RadixSort32 sorter(0);
    sorter.SortINT(keys, 0, index, true);
    sorter.SortINT(keys, 0, index, true, 4);
    EXPECT_EQ(index[0], 9u);
    EXPECT_EQ(index[1], 9u);
}

// The null cells of the column store all sort first.
TEST(RadixSort, NullsTransformToZero)
{
    EXPECT_EQ(RadixKey(INT32_MIN), 0u);
    EXPECT_EQ(RadixKey(INT64_MIN), 0u);
    EXPECT_EQ(RadixKey(std::bit_cast<float>(0xFFFFFFFFu)), 0u);
    EXPECT_EQ(RadixKey(std::bit_cast<double>(~uint64_t(0))), 0u);
    // The transform separates the two zeros, which compare equal as doubles.
    EXPECT_LT(RadixKey(-0.0), RadixKey(0.0));
    EXPECT_LT(RadixKey(-std::numeric_limits<double>::infinity()), RadixKey(-1e300));
}

} // namespace
