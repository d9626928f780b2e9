// The table a read statement's rows become, column by column as they
// arrive: shared by the stores, whatever engine runs the statement.
#pragma once

#include "data/ColumnTypes.h"
#include "data/MiniFrad.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace DataServer {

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

    // Adds the row's value of the given kind (Unknown: a null); a text value
    // comes with its integer and real readings, used when the column is
    // declared numeric. Returns the bytes it takes in the result.
    uint64_t Add(Kind value, int64_t integer, double real, std::string_view text)
    {
        if (!m_fixed && value != Unknown)
            Widen(value);
        ++m_rows;
        switch (m_kind) {
        case Integer:
            m_integers.push_back(value == Unknown ? _null_value_bigint
                                 : value == Real  ? static_cast<int64_t>(real)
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
            std::string own;
            if (value == Integer) {
                own = std::to_string(integer);
                text = own;
            } else if (value == Real) {
                // As SQLite shows a real among texts: 15 digits, and "4.0" rather than "4".
                char number[40];
                const int n = std::snprintf(number, sizeof number, "%.15g", real);
                own.assign(number, size_t(std::max(n, 0)));
                if (std::isfinite(real) && own.find_first_of(".e") == std::string::npos)
                    own += ".0";
                text = own;
            }
            const size_t length = std::min<size_t>(text.size(), size_t(MiniFrad::MaxTextLength));
            PushText(text.substr(0, length));
            return 10 + length;
        }
        case Unknown:
            if (!m_fixed)
                ++m_leadingNulls;
            return 0;
        }
        return 0;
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

    // Writes the column's cells into the table (column c, rows already sized).
    void WriteCells(MiniFrad& table, int64_t c, uint64_t heapStart)
    {
        const int64_t rows = table.NbRows;
        char* cells = table.cTile + rows * table.ColOffsets[size_t(c)];
        const int32_t base = ColumnBaseTypeOf(Type());
        for (int64_t r = 0; r < rows; ++r) {
            switch (base) {
            case BaseInt: {
                const int64_t v = m_integers[size_t(r)];
                const bool fits = v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max();
                MiniFradCell::Store<int32_t>(cells + 4 * r, fits ? int32_t(v) : _null_value_int);
                break;
            }
            case BaseBigInt:
                MiniFradCell::Store<int64_t>(cells + 8 * r, m_integers[size_t(r)]);
                break;
            case BaseFloat: {
                const double v = m_reals[size_t(r)];
                if (std::bit_cast<uint64_t>(v) == _null_value_bigfloat_bits)
                    MiniFradCell::Store<uint32_t>(cells + 4 * r, _null_value_float_bits);
                else
                    MiniFradCell::Store<float>(cells + 4 * r, float(v));
                break;
            }
            case BaseBigFloat:
                MiniFradCell::Store<double>(cells + 8 * r, m_reals[size_t(r)]);
                break;
            case BaseText:
                MiniFradCell::Store<uint64_t>(cells + 8 * r, heapStart + m_offsets[size_t(r)]);
                MiniFradCell::Store<uint16_t>(cells + 8 * rows + 2 * r, m_lengths[size_t(r)]);
                break;
            default:
                break;
            }
        }
        if (base == BaseText && !m_heap.empty())
            std::memcpy(table.cMint + heapStart, m_heap.data(), m_heap.size());
    }

private:
    void PushText(std::string_view text)
    {
        m_offsets.push_back(m_heap.size());
        m_lengths.push_back(uint16_t(text.size()));
        m_heap.append(text);
        m_longest = std::max<int32_t>(m_longest, int32_t(text.size()));
    }
    void PushNullText()
    {
        m_offsets.push_back(m_heap.size());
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
            m_integers.clear();
        } else {
            const Kind from = m_kind;
            std::vector<int64_t> integers = std::move(m_integers);
            std::vector<double> reals = std::move(m_reals);
            m_integers.clear();
            m_reals.clear();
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
    std::string m_name;
    Kind m_kind = Unknown;
    bool m_fixed = false;
    int32_t m_type = TypeText;
    int64_t m_rows = 0;
    int64_t m_leadingNulls = 0;
    int32_t m_longest = 0;
    std::vector<int64_t> m_integers;
    std::vector<double> m_reals;
    std::vector<uint64_t> m_offsets;
    std::vector<uint16_t> m_lengths;
    std::string m_heap;
};

// Makes the result table of the columns (each holding rows values); false
// with a reason when it cannot be held in memory.
bool BuildTable(std::vector<ResultColumn>& columns, int64_t rows, MiniFrad& result, std::string& error);

} // namespace DataServer
