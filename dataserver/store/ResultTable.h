// The table a read statement's rows become, column by column as they
// arrive: shared by the stores, whatever engine runs the statement.
#pragma once

#include "data/values/ColumnTypes.h"
#include "core/system/ch_Tools.h"
#include "data/frames/MiniFrad.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace DataServer {

// Values appended one by one into memory of the malloc family: a large
// column grows by having its pages remapped by the C library rather than
// copied, and each page is touched once.
template <class T> class AppendBuffer {
public:
    AppendBuffer() = default;
    AppendBuffer(AppendBuffer&& other) noexcept { *this = std::move(other); }
    AppendBuffer& operator=(AppendBuffer&& other) noexcept
    {
        m_bytes = std::move(other.m_bytes);
        m_count = std::exchange(other.m_count, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
        return *this;
    }

    void push_back(T value)
    {
        if (m_count == m_capacity)
            Reserve(std::max<size_t>(4096, 2 * m_capacity));
        std::memcpy(m_bytes.data + m_count * sizeof(T), &value, sizeof(T));
        ++m_count;
    }
    void append(const T* values, size_t count)
    {
        if (count > m_capacity - m_count)
            Reserve(std::max(m_count + count, std::max<size_t>(4096, 2 * m_capacity)));
        if (count > 0)
            std::memcpy(m_bytes.data + m_count * sizeof(T), values, count * sizeof(T));
        m_count += count;
    }
    const T* data() const { return reinterpret_cast<const T*>(m_bytes.data); }
    const T* begin() const { return data(); }
    const T* end() const { return data() + m_count; }
    T operator[](size_t i) const { return data()[i]; }
    size_t size() const { return m_count; }
    bool empty() const { return m_count == 0; }
    void clear() { m_count = 0; }
    // Gives the memory back.
    void release()
    {
        m_bytes.Clear();
        m_count = m_capacity = 0;
    }

private:
    void Reserve(size_t capacity)
    {
        m_bytes.Resize(capacity * sizeof(T));
        m_capacity = capacity;
    }
    AppCore::CharBuffer m_bytes;
    size_t m_count = 0, m_capacity = 0;
};

// One result column as its rows arrive. A column of a table has its Tarvo
// type from its declared type; an expression's column takes the kind of its
// values, widening from integers to reals to texts as they come.
class ResultColumn {
public:
    enum Kind { Unknown, Integer, Real, Text };

    ResultColumn(std::string name, int32_t declared) : m_name(std::move(name))
    {
        if (declared < 0)
            return;
        m_type = declared;
        switch (ColumnBaseTypeOf(declared)) {
        case BaseInt:
        case BaseBigInt:
            m_kind = Integer;
            break;
        case BaseFloat:
        case BaseBigFloat:
            m_kind = Real;
            break;
        case BaseText:
            m_kind = Text;
            break;
        default:
            m_kind = Unknown; // a NULL column: its cells carry nothing
            break;
        }
        m_fixed = true;
    }

    // A real read into an integer column: its whole part, or a null when it
    // has none an integer holds (NaN, infinities, past +-2^63).
    static int64_t IntegerOf(double real)
    {
        if (!(real >= -9223372036854775808.0 && real < 9223372036854775808.0))
            return _null_value_bigint;
        return static_cast<int64_t>(real);
    }

    // Adds the row's value of the given kind (Unknown: a null); a text value
    // comes with its integer and real readings, used when the column is
    // declared numeric. Returns the bytes it takes in the result.
    uint64_t Add(Kind value, int64_t integer, double real, std::string_view text)
    {
        if (!m_fixed && value != Unknown)
            Widen(value);
        switch (m_kind) {
        case Integer:
            m_integers.push_back(value == Unknown ? _null_value_bigint
                                 : value == Real  ? IntegerOf(real)
                                                  : integer);
            return 8;
        case Real:
            m_reals.push_back(value == Unknown ? _null_value_bigfloat : value == Integer ? double(integer) : real);
            return 8;
        case Text: {
            if (value == Unknown) {
                PushNullText();
                return 11;
            }
            char number[40];
            if (value == Integer) {
                const char* end = std::to_chars(number, number + sizeof number, integer).ptr;
                text = std::string_view(number, size_t(end - number));
            } else if (value == Real) {
                // As SQLite shows a real among texts: 15 digits, and "4.0" rather than "4".
                size_t n = size_t(std::clamp(std::snprintf(number, sizeof number - 2, "%.15g", real), 0,
                                             int(sizeof number) - 3));
                if (std::isfinite(real) && std::string_view(number, n).find_first_of(".e") == std::string_view::npos) {
                    number[n++] = '.';
                    number[n++] = '0';
                }
                text = std::string_view(number, n);
            }
            return AddText(text);
        }
        case Unknown:
            if (!m_fixed)
                ++m_leadingNulls;
            return 0;
        }
        return 0;
    }

    // The kind of value that goes into the column as it is: an integer
    // into an integer column, a real into a real one, a text into a text
    // one. Unknown while an expression's column has had no value yet.
    Kind Holds() const { return m_kind; }
    // A value of the kind the column holds, added with no conversion; only
    // for that kind. A text returns the bytes it takes.
    void AddInteger(int64_t value) { m_integers.push_back(value); }
    void AddReal(double value) { m_reals.push_back(value); }
    uint64_t AddText(std::string_view text)
    {
        const size_t length = std::min<size_t>(text.size(), size_t(MiniFrad::MaxTextLength));
        PushText(text.substr(0, length));
        return 10 + length;
    }

    int32_t Type() const
    {
        if (m_fixed)
            return m_type;
        switch (m_kind) {
        case Integer:
            return TypeBigInt;
        case Real:
            return TypeBigFloat;
        default:
            return TypeText;
        }
    }
    int32_t Size() const
    {
        const int32_t type = Type();
        return ColumnBaseTypeOf(type) == BaseText ? std::max<int32_t>(m_longest, 1) : column_types_lookup[type].Width;
    }
    const std::string& Name() const { return m_name; }
    // Whether a text value is read as a number here: only in a column
    // declared numeric.
    bool ReadsTextAsNumber() const { return m_fixed && (m_kind == Integer || m_kind == Real); }
    uint64_t HeapBytes() const { return m_heap.size(); }

    // Hands the column's cells over as they lie in a table of rows rows:
    // put(at, bytes, count) with at counted from the column's first cell,
    // heap(at, bytes, count) with at counted from the column's first text
    // (its text offsets start at heapStart). Cells of the layout's own width
    // go whole; converted ones in short runs.
    template <class Put, class Heap> void EmitCells(int64_t rows, uint64_t heapStart, Put&& put, Heap&& heap) const
    {
        const size_t count = rows > 0 ? size_t(rows) : 0;
        switch (rows > 0 ? ColumnBaseTypeOf(Type()) : -1) {
        case BaseInt:
            PutRuns<int32_t>(count, put, [this](size_t r) {
                const int64_t v = m_integers[r];
                const bool fits = v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
                return fits ? int32_t(v) : _null_value_int;
            });
            break;
        case BaseBigInt:
            put(0, m_integers.data(), count * 8);
            break;
        case BaseFloat:
            PutRuns<uint32_t>(count, put, [this](size_t r) {
                const double v = m_reals[r];
                return std::bit_cast<uint64_t>(v) == _null_value_bigfloat_bits ? _null_value_float_bits
                                                                                : std::bit_cast<uint32_t>(float(v));
            });
            break;
        case BaseBigFloat:
            put(0, m_reals.data(), count * 8);
            break;
        case BaseText:
            // Each text lies right after the one before: its offset is the
            // lengths before it (the runs come in row order).
            PutRuns<uint64_t>(count, put, [this, at = heapStart](size_t r) mutable {
                const uint64_t offset = at;
                at += m_lengths[r];
                return offset;
            });
            put(8 * count, m_lengths.data(), count * 2);
            if (!m_heap.empty())
                heap(0, m_heap.data(), m_heap.size());
            break;
        default:
            break;
        }
    }

    // Moves the column's cells into the table (column c, rows already sized);
    // the column keeps none of them.
    void WriteCells(MiniFrad& table, int64_t c, uint64_t heapStart)
    {
        char* cells = table.cTile + table.NbRows * table.ColOffsets[size_t(c)];
        char* texts = table.cMint + heapStart;
        EmitCells(
            table.NbRows, heapStart, [cells](uint64_t at, const void* bytes, size_t n) { std::memcpy(cells + at, bytes, n); },
            [texts](uint64_t at, const void* bytes, size_t n) { std::memcpy(texts + at, bytes, n); });
        Release();
    }

    // Gives the column's memory back.
    void Release()
    {
        m_integers.release();
        m_reals.release();
        m_lengths.release();
        m_heap.release();
    }

private:
    void PushText(std::string_view text)
    {
        m_lengths.push_back(uint16_t(text.size()));
        m_heap.append(text.data(), text.size());
        m_longest = std::max<int32_t>(m_longest, int32_t(text.size()));
    }
    void PushNullText()
    {
        m_lengths.push_back(1);
        m_heap.push_back('\0');
    }

    void Widen(Kind wanted)
    {
        if (wanted <= m_kind)
            return;
        if (m_kind == Unknown) {
            m_kind = wanted;
            FinishLeadingNulls();
            return;
        }
        if (m_kind == Integer && wanted == Real) {
            for (int64_t v : m_integers)
                m_reals.push_back(v == _null_value_bigint ? _null_value_bigfloat : double(v));
            m_integers.release();
        } else {
            const Kind from = m_kind;
            AppendBuffer<int64_t> integers = std::move(m_integers);
            AppendBuffer<double> reals = std::move(m_reals);
            m_integers.release();
            m_reals.release();
            const size_t count = from == Integer ? integers.size() : reals.size();
            for (size_t i = 0; i < count; ++i) {
                const bool null = from == Integer ? integers[i] == _null_value_bigint
                                                  : std::bit_cast<uint64_t>(reals[i]) == _null_value_bigfloat_bits;
                if (null)
                    PushNullText();
                else if (from == Integer)
                    PushText(std::to_string(integers[i]));
                else {
                    char text[32];
                    const int n = std::snprintf(text, sizeof text, "%.17g", reals[i]);
                    PushText(std::string_view(text, size_t(std::max(n, 0))));
                }
            }
        }
        m_kind = wanted;
    }

public:
    // Nulls seen before the column's kind was known (nothing else is held
    // yet): called once all rows are in.
    void FinishLeadingNulls()
    {
        if (m_fixed)
            return;
        if (m_kind == Unknown)
            m_kind = Text;
        for (; m_leadingNulls > 0; --m_leadingNulls) {
            if (m_kind == Integer)
                m_integers.push_back(_null_value_bigint);
            else if (m_kind == Real)
                m_reals.push_back(_null_value_bigfloat);
            else
                PushNullText();
        }
    }

private:
    // Puts count cells of type Cell, cell r being cell(r), a short run at a
    // time.
    template <class Cell, class Put, class Make> static void PutRuns(size_t count, Put& put, Make&& cell)
    {
        constexpr size_t kRun = 4096;
        Cell run[kRun];
        for (size_t r = 0; r < count; r += kRun) {
            const size_t n = std::min(kRun, count - r);
            for (size_t i = 0; i < n; ++i)
                run[i] = cell(r + i);
            put(sizeof(Cell) * r, run, sizeof(Cell) * n);
        }
    }

    std::string m_name;
    Kind m_kind = Unknown;
    bool m_fixed = false;
    int32_t m_type = TypeText;
    int64_t m_leadingNulls = 0;
    int32_t m_longest = 0;
    AppendBuffer<int64_t> m_integers;
    AppendBuffer<double> m_reals;
    AppendBuffer<uint16_t> m_lengths;
    AppendBuffer<char> m_heap;
};

// The rows a read statement gave, still column by column: made into a
// table, or laid out straight into the reply that carries them.
struct ResultRows {
    std::vector<ResultColumn> columns;
    int64_t rows = 0;

    // The columns' kinds settled (nulls before a column's first value
    // included): called once all rows are in.
    void Finish()
    {
        for (ResultColumn& column : columns)
            column.FinishLeadingNulls();
    }
    // The heap bytes of the text columns, in column order.
    uint64_t HeapBytes() const
    {
        uint64_t heap = 0;
        for (const ResultColumn& column : columns)
            heap += ColumnBaseTypeOf(column.Type()) == BaseText ? column.HeapBytes() : 0;
        return heap;
    }
};

// Makes the result table of the rows, whose columns give their memory up to
// it; false with a reason when it cannot be held in memory.
bool BuildTable(ResultRows& rows, MiniFrad& result, std::string& error);

// The table the rows make without its cells: its name, counts, column
// names, types, widths and formats, with the layout their cells take.
void DescribeTable(const ResultRows& rows, MiniFrad& table);

} // namespace DataServer
