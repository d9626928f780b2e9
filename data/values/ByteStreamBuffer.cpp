// Record holder, vector value layouts and their bounds-checked readers.
#include "data/values/ByteStreamBuffer.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <type_traits>

// Packs typed values into a single record (a type byte, a 64-bit key length, the key, then the
// value running to the end) and reads them back with bounds checks. Writers compute the exact
// value size, resize the record, and only then fetch the value address and fill it, because
// resizing can move the memory. Readers pass through Decode, which turns the raw value into a
// VectorLayout that getters and element accessors share. Whole-vector getters check the full
// offset table first, while element accessors check just the entries they use. An object either
// owns its memory or views a caller's memory, and a view cannot change length.
const char* const ByteStreamDataStrings[dt_last + 1] = {
    "dt_none", "dt_int8", "dt_uint8", "dt_int16", "dt_uint16", "dt_int32", "dt_uint32", "dt_int64",
    "dt_uint64", "dt_float", "dt_double", "dt_string", "dt_vec2", "dt_vec3", "dt_vec4", "dt_mat2",
    "dt_mat3", "dt_mat4", "dt_int8_vector", "dt_uint8_vector", "dt_int16_vector", "dt_uint16_vector",
    "dt_int32_vector", "dt_uint32_vector", "dt_int64_vector", "dt_uint64_vector", "dt_float_vector",
    "dt_double_vector", "dt_string_vector", "dt_vec2_vector", "dt_vec3_vector", "dt_vec4_vector",
    "dt_mat2_vector", "dt_mat3_vector", "dt_mat4_vector", "dt_int8_vector2D", "dt_uint8_vector2D",
    "dt_int16_vector2D", "dt_uint16_vector2D", "dt_int32_vector2D", "dt_uint32_vector2D",
    "dt_int64_vector2D", "dt_uint64_vector2D", "dt_float_vector2D", "dt_double_vector2D",
    "dt_string_vector2D", "dt_vec2_vector2D", "dt_vec3_vector2D", "dt_vec4_vector2D",
    "dt_mat2_vector2D", "dt_mat3_vector2D", "dt_mat4_vector2D", "dt_buffer", "dt_stream",
    "dt_stream_vector", "dt_buffer_vector", "dt_table", "dt_json", "dt_last"};

// Indexed by scalar type code, so the entries must stay in enum order from dt_none to dt_double.
const uint64_t PODSize[dt_double + 1] = {0, 1, 1, 2, 2, 4, 4, 8, 8, 4, 8};

// Every vector template exists for exactly these element types.
#define BYTESTREAM_FOR_EACH_ELEMENT(X) \
    X(int8_t) X(uint8_t) X(int16_t) X(uint16_t) X(int32_t) X(uint32_t) X(int64_t) X(uint64_t) \
    X(float) X(double) X(std::string)

namespace {

// Keys can have any length, so the numbers after them may be unaligned; copying with memcpy is
// valid at any address where a cast pointer would not be. The bytes are in the machine's native
// order.
uint64_t BufferLoad64(const char* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

void BufferStore64(char* p, uint64_t v) { std::memcpy(p, &v, 8); }

// Fixed shapes store elements back to back, the others find them through a table of 64-bit
// offsets. The 2D shapes put one element count per row before that data.
enum class Shape { None, Fixed, Offsets, Fixed2D, Strings2D };

// How a vector code lays its value out; width is the element width of fixed shapes.
Shape ShapeOf(uint8_t code, uint64_t& width)
{
    width = 0;
    if (code >= dt_int8_vector && code <= dt_double_vector) {
        // Vector codes run in the same order as scalar codes, 17 higher: dt_float_vector is 26 in
        // the name table's order, 26 - 17 = 9, and PODSize[9] is 4. The 2D codes below are 34
        // higher. Inserting a type code means adjusting both distances.
        width = PODSize[code - 17];
        return Shape::Fixed;
    }
    if (code == dt_string_vector || code == dt_stream_vector || code == dt_buffer_vector)
        return Shape::Offsets;
    if (code >= dt_int8_vector2D && code <= dt_double_vector2D) {
        width = PODSize[code - 34];
        return Shape::Fixed2D;
    }
    if (code == dt_string_vector2D)
        return Shape::Strings2D;
    // Vectors of vec and mat types end up here, so Decode rejects them.
    return Shape::None;
}

// Row count R and the sum of the R row counts, when the count table fits.
bool RowTotals(const char* v, uint64_t size, uint64_t& rows, uint64_t& total)
{
    if (size < 8)
        return false;
    rows = BufferLoad64(v);
    // Dividing the space instead of multiplying rows keeps a huge stored count from wrapping. A
    // 32-byte value leaves 24 bytes for the table, so at most 3 rows pass.
    if (rows > (size - 8) / 8)
        return false;
    total = 0;
    // The row counts come from the record, so their sum can overflow; a wrapped total would look
    // small and pass the later size checks.
    for (uint64_t i = 0; i < rows; ++i)
        if (__builtin_add_overflow(total, BufferLoad64(v + 8 + 8 * i), &total))
            return false;
    return true;
}

// A vector value whose counts and tables were checked against its length.
struct VectorLayout {
    uint64_t count = 0;             // elements (1-D) or rows (2-D)
    const char* rowCounts = nullptr; // 2-D only: count entries
    uint64_t total = 0;             // elements over all rows
    uint64_t width = 0;             // 0 when elements are found through offsets
    const char* offsets = nullptr;  // total + 1 entries
    char* area = nullptr;           // first element or first character
    // For fixed widths this is exactly total * width; with offsets it is everything after the
    // table, which bounds what an offset may reach.
    uint64_t areaSize = 0;

    uint64_t RowLength(uint64_t r) const { return BufferLoad64(rowCounts + 8 * r); }
    // Index of the first element of row r (the rows before it are summed).
    uint64_t RowStart(uint64_t r) const
    {
        // Linear in r, so loops over all rows should keep a running index, as GetVector2DValue
        // does.
        uint64_t s = 0;
        for (uint64_t i = 0; i < r; ++i)
            s += RowLength(i);
        return s;
    }
    // Bytes of offset-table element k, when they lie inside the area.
    bool Span(uint64_t k, uint64_t& begin, uint64_t& length) const
    {
        // Entry k + 1 is the end of element k, which is why the table has one entry more than
        // there are elements. Checking a <= b and b <= areaSize bounds both ends and keeps b - a
        // from wrapping.
        uint64_t a = BufferLoad64(offsets + 8 * k), b = BufferLoad64(offsets + 8 * (k + 1));
        if (a > b || b > areaSize)
            return false;
        begin = a;
        length = b - a;
        return true;
    }
};

// checkOffsets walks the whole offset table (getters); element accessors skip
// it and check only the entries they read.
bool Decode(char* v, uint64_t size, Shape shape, uint64_t width, VectorLayout& out, bool checkOffsets)
{
    if (shape == Shape::None || size < 8)
        return false;
    // pos moves past each part once it is known to fit, so size - pos cannot go below zero. The
    // count comes first in every shape.
    uint64_t pos = 8;
    // In one dimension the element count and the total are the same number; for 2D shapes
    // RowTotals replaces both.
    out.count = out.total = BufferLoad64(v);
    if (shape == Shape::Fixed2D || shape == Shape::Strings2D) {
        if (!RowTotals(v, size, out.count, out.total))
            return false;
        out.rowCounts = v + 8;
        pos += 8 * out.count;
    }
    uint64_t rest = size - pos;
    out.width = width;
    if (width > 0) {
        // Three int32 elements in a 20-byte value leave rest = 12, and 12 / 4 = 3 admits them.
        // Bytes beyond the last element are tolerated but stay outside areaSize.
        if (out.total > rest / width)
            return false;
        out.area = v + pos;
        out.areaSize = out.total * width;
        return true;
    }
    // Comparing with >= avoids computing total + 1, which could wrap. For {"ab", "c"} the value
    // has 35 bytes, rest is 27 and 27 / 8 = 3, so 2 elements pass; the table ends at byte 32 and 3
    // characters remain. An empty vector still needs its one final offset.
    if (out.total >= rest / 8) // total + 1 offsets must fit
        return false;
    out.offsets = v + pos;
    pos += 8 * (out.total + 1);
    out.area = v + pos;
    out.areaSize = size - pos;
    if (!checkOffsets)
        return true;
    // Once the offsets never decrease and the last one lies inside the area, every element between
    // them does too, so Span cannot fail afterwards.
    uint64_t previous = BufferLoad64(out.offsets);
    for (uint64_t k = 1; k <= out.total; ++k) {
        uint64_t next = BufferLoad64(out.offsets + 8 * k);
        if (next < previous)
            return false;
        previous = next;
    }
    return previous <= out.areaSize;
}

// Decodes a record by its own type code; element accessors check the offsets
// they read rather than the whole table.
bool DecodeOwn(const ByteStreamBuffer& record, VectorLayout& layout)
{
    // HasHeader is tested before Decode runs, since GetValue returns null without a valid header.
    uint64_t width = 0;
    Shape shape = ShapeOf(record.GetType(), width);
    return record.HasHeader() && Decode(record.GetValue(), record.GetValueSize(), shape, width, layout, false);
}

// Decodes a record's value as a vector of T with every offset checked.
template <class T> bool DecodeAs(const ByteStreamBuffer& record, bool twoD, VectorLayout& layout)
{
    // The layout follows T and twoD, not the record's type code, so the caller must pick the T
    // that matches the stored value.
    constexpr bool text = std::is_same_v<T, std::string>;
    Shape shape = text ? (twoD ? Shape::Strings2D : Shape::Offsets) : (twoD ? Shape::Fixed2D : Shape::Fixed);
    return record.IsWellFormed() &&
           Decode(record.GetValue(), record.GetValueSize(), shape, text ? 0 : sizeof(T), layout, true);
}

template <class T> void AppendElement(std::string& out, const T& value)
{
    // Text is placed between quotes unchanged. Numbers avoid the locale: floating-point values get
    // six decimals, so 1.5 becomes 1.500000, and one-byte integers are printed as numbers, so 65
    // gives 65 and not a letter.
    if constexpr (std::is_same_v<T, std::string>) {
        out += '"';
        out += value;
        out += '"';
    } else {
        char text[64];
        std::to_chars_result r;
        if constexpr (std::is_floating_point_v<T>)
            r = std::to_chars(text, text + sizeof(text), static_cast<double>(value), std::chars_format::fixed, 6);
        else if constexpr (sizeof(T) == 1)
            r = std::to_chars(text, text + sizeof(text), static_cast<int>(value));
        else
            r = std::to_chars(text, text + sizeof(text), value);
        out.append(text, r.ptr);
    }
}

} // namespace

// ---------------------------------------------------------------- holder

ByteStreamBuffer::ByteStreamBuffer(bool view) : m_owned(!view) {}

// Allocates the whole record at once. calloc leaves the value bytes zero until a setter fills
// them.
ByteStreamBuffer::ByteStreamBuffer(std::string_view key, ByteStreamDataType type, uint64_t valueSize)
{
    uint64_t length = HeaderSize + key.size() + valueSize;
    m_data = static_cast<char*>(std::calloc(length, 1));
    if (!m_data)
        throw std::bad_alloc();
    m_size = length;
    m_data[0] = static_cast<char>(type);
    BufferStore64(m_data + 1, key.size());
    // An empty string_view may hold a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (!key.empty())
        std::memcpy(m_data + HeaderSize, key.data(), key.size());
}

// Builds the header inside memory that belongs to the caller and is never freed here. recordLength
// must cover header, key and value, and nothing checks this. Unlike the allocating constructor, it
// leaves the value bytes as they were.
ByteStreamBuffer::ByteStreamBuffer(std::string_view key, ByteStreamDataType type, char* memory, uint64_t recordLength)
    : m_data(memory), m_size(recordLength), m_owned(false)
{
    m_data[0] = static_cast<char>(type);
    BufferStore64(m_data + 1, key.size());
    if (!key.empty())
        std::memcpy(m_data + HeaderSize, key.data(), key.size());
}

ByteStreamBuffer::ByteStreamBuffer(ByteStreamBuffer&& other) noexcept
    : m_data(other.m_data), m_size(other.m_size), m_owned(other.m_owned)
{
    // Emptying the source keeps two destructors from freeing one block. The source is no longer an
    // owner, so it cannot grow through Resize, but CopyFrom or SetView makes it usable again.
    other.m_data = nullptr;
    other.m_size = 0;
    other.m_owned = false;
}

ByteStreamBuffer& ByteStreamBuffer::operator=(ByteStreamBuffer&& other) noexcept
{
    // Without this test, assigning an object to itself would free the record it is about to take
    // over.
    if (this != &other) {
        Release();
        m_data = other.m_data;
        m_size = other.m_size;
        m_owned = other.m_owned;
        other.m_data = nullptr;
        other.m_size = 0;
        other.m_owned = false;
    }
    return *this;
}

ByteStreamBuffer::~ByteStreamBuffer() { Release(); }

// Leaves m_owned unchanged: a cleared owner can grow again through Resize, while a cleared view
// still refuses to.
void ByteStreamBuffer::Release()
{
    if (m_owned)
        std::free(m_data);
    m_data = nullptr;
    m_size = 0;
}

// The memory must outlive the view, and it must not be a block this object owns, since that is
// freed first.
void ByteStreamBuffer::SetView(char* memory, uint64_t length)
{
    Release();
    m_data = memory;
    m_size = length;
    m_owned = false;
}

void ByteStreamBuffer::Clear() { Release(); }

bool ByteStreamBuffer::CopyFrom(const void* bytes, uint64_t length)
{
    // The copy is finished before Release, so a failed allocation leaves the old record intact and
    // bytes may point into that record. A view becomes an owner here.
    char* copy = length ? static_cast<char*>(std::malloc(length)) : nullptr;
    if (length && !copy)
        return false;
    if (length)
        std::memcpy(copy, bytes, length);
    Release();
    m_data = copy;
    m_size = length;
    m_owned = true;
    return true;
}

bool ByteStreamBuffer::Resize(uint64_t length)
{
    // The same length succeeds even for a view, which lets setters overwrite a viewed value whose
    // size does not change.
    if (length == m_size)
        return true;
    if (!m_owned)
        return false;
    if (length == 0) {
        Release();
        return true;
    }
    // After Release m_data is null and realloc acts as malloc. On failure the old block is still
    // valid and stays in place; on success every pointer taken into the record earlier must be
    // fetched again.
    char* grown = static_cast<char*>(std::realloc(m_data, length));
    if (!grown)
        return false;
    // realloc leaves the added bytes undefined, so they are zeroed: growing from 20 to 32 clears
    // bytes 20 to 31.
    if (length > m_size)
        std::memset(grown + m_size, 0, length - m_size);
    m_data = grown;
    m_size = length;
    return true;
}

// Tests run left to right: the size check must come before the key length is read and before the
// subtraction, which would otherwise wrap. Comparing against the remaining space also avoids
// overflow from adding a huge key length.
bool ByteStreamBuffer::HasHeader() const
{
    return m_data && m_size >= HeaderSize && BufferLoad64(m_data + 1) <= m_size - HeaderSize;
}

bool ByteStreamBuffer::IsWellFormed() const
{
    // The cast to uint8_t keeps type bytes above 127 from turning negative and slipping under the
    // limit.
    return HasHeader() && static_cast<uint8_t>(m_data[0]) <= dt_json;
}

// Needs just the first byte, so it gives a type even when the rest of the header is invalid. An
// empty record reads as dt_none.
ByteStreamDataType ByteStreamBuffer::GetType() const
{
    return m_data && m_size > 0 ? static_cast<ByteStreamDataType>(m_data[0]) : dt_none;
}

// Changes the type byte alone; the value is not converted to the new type's layout.
void ByteStreamBuffer::SetType(ByteStreamDataType type)
{
    if (m_data && m_size > 0)
        m_data[0] = static_cast<char>(type);
}

// The result points into the record and is valid until the memory is resized or released.
std::string_view ByteStreamBuffer::GetKey() const
{
    return HasHeader() ? std::string_view(m_data + HeaderSize, BufferLoad64(m_data + 1)) : std::string_view();
}

// With an empty value this points just past the record's end, so check GetValueSize before
// reading.
char* ByteStreamBuffer::GetValue() const
{
    return HasHeader() ? m_data + HeaderSize + BufferLoad64(m_data + 1) : nullptr;
}

uint64_t ByteStreamBuffer::GetValueSize() const
{
    return HasHeader() ? m_size - HeaderSize - BufferLoad64(m_data + 1) : 0;
}

// The value is the last part of the record, so changing its size moves neither the header nor the
// key relative to the start.
bool ByteStreamBuffer::ResizeValue(uint64_t valueSize)
{
    return IsWellFormed() && Resize(HeaderSize + GetKey().size() + valueSize);
}

// Copies exactly GetValueSize() bytes, so source must supply that many; call ResizeValue first if
// the new value has another length.
bool ByteStreamBuffer::SetValue(const void* source)
{
    if (!IsWellFormed())
        return false;
    uint64_t size = GetValueSize();
    if (size > 0)
        std::memcpy(GetValue(), source, size);
    return true;
}

// ---------------------------------------------------------------- vector layouts

template <class T> uint64_t ByteStreamBuffer::VectorValueSize(const std::vector<T>& values)
{
    if constexpr (std::is_same_v<T, std::string>) {
        // The 16 bytes are the element count and the final offset; each string adds an 8-byte
        // offset and its characters. {"ab", "c"} takes 16 + 16 + 3 = 35.
        uint64_t size = 16 + 8 * values.size();
        for (const auto& s : values)
            size += s.size();
        return size;
    } else {
        return 8 + values.size() * sizeof(T);
    }
}

template <class T> uint64_t ByteStreamBuffer::Vector2DValueSize(const std::vector<std::vector<T>>& rows)
{
    // For {{"ab"}, {"c", "d"}} this starts at 8 + 16 = 24, the rows add 10 and 18, and the shared
    // final offset adds 8, giving 60.
    uint64_t size = 8 + 8 * rows.size();
    for (const auto& row : rows) {
        if constexpr (std::is_same_v<T, std::string>)
            size += VectorValueSize(row) - 16; // its offsets and characters; the final offset is added once
        else
            size += row.size() * sizeof(T);
    }
    if constexpr (std::is_same_v<T, std::string>)
        size += 8;
    return size;
}

// value must have room for VectorValueSize(values) bytes; nothing is checked here. The 2D writer
// has the same requirement with Vector2DValueSize.
template <class T> void ByteStreamBuffer::WriteVectorValue(char* value, const std::vector<T>& values)
{
    BufferStore64(value, values.size());
    if constexpr (std::is_same_v<T, std::string>) {
        WriteOffsetTable(
            value + 8, values.size(), [&](uint64_t i) { return values[i].size(); },
            [&](uint64_t i, char* at) { std::memcpy(at, values[i].data(), values[i].size()); });
    } else if (!values.empty()) {
        std::memcpy(value + 8, values.data(), values.size() * sizeof(T));
    }
}

template <class T> void ByteStreamBuffer::WriteVector2DValue(char* value, const std::vector<std::vector<T>>& rows)
{
    BufferStore64(value, rows.size());
    char* cursor = value + 8;
    uint64_t total = 0;
    // All row counts come before the first element, so readers can find any row without touching
    // element data.
    for (const auto& row : rows) {
        BufferStore64(cursor, row.size());
        cursor += 8;
        total += row.size();
    }
    if constexpr (std::is_same_v<T, std::string>) {
        // Texts are numbered across the rows; walk them with a row cursor.
        uint64_t r = 0, j = 0;
        auto next = [&]() -> const std::string& {
            // A loop rather than a single step, because several empty rows can follow each other.
            // It relies on being called at most total times, or r would run past the last row.
            while (j >= rows[r].size()) {
                ++r;
                j = 0;
            }
            return rows[r][j++];
        };
        // The size callback advances the cursor and the copy callback reuses the text it found, so
        // each text's size must be asked for right before it is copied, in order.
        const std::string* current = nullptr;
        WriteOffsetTable(
            cursor, total,
            [&](uint64_t) {
                current = &next();
                return current->size();
            },
            [&](uint64_t, char* at) { std::memcpy(at, current->data(), current->size()); });
    } else {
        for (const auto& row : rows) {
            if (!row.empty())
                std::memcpy(cursor, row.data(), row.size() * sizeof(T));
            cursor += row.size() * sizeof(T);
        }
    }
}

// Sets the value but not the type byte, so the record must already carry the matching type. If
// resizing fails, the old value is untouched.
template <class T> bool ByteStreamBuffer::SetVectorValue(const std::vector<T>& values)
{
    if (!ResizeValue(VectorValueSize(values)))
        return false;
    WriteVectorValue(GetValue(), values);
    return true;
}

template <class T> bool ByteStreamBuffer::SetVector2DValue(const std::vector<std::vector<T>>& rows)
{
    if (!ResizeValue(Vector2DValueSize(rows)))
        return false;
    WriteVector2DValue(GetValue(), rows);
    return true;
}

// Any failure empties the output, so the caller never sees leftovers from an earlier call.
template <class T> bool ByteStreamBuffer::GetVectorValue(std::vector<T>& values) const
{
    VectorLayout l;
    if (!DecodeAs<T>(*this, false, l)) {
        values.clear();
        return false;
    }
    values.resize(l.count);
    if constexpr (std::is_same_v<T, std::string>) {
        for (uint64_t i = 0; i < l.count; ++i) {
            uint64_t begin = 0, length = 0;
            // The result can be ignored because DecodeAs has already checked the whole offset
            // table.
            l.Span(i, begin, length);
            values[i].assign(l.area + begin, length);
        }
    } else if (l.count > 0) {
        std::memcpy(values.data(), l.area, l.areaSize);
    }
    return true;
}

template <class T> bool ByteStreamBuffer::GetVector2DValue(std::vector<std::vector<T>>& rows) const
{
    VectorLayout l;
    if (!DecodeAs<T>(*this, true, l)) {
        rows.clear();
        return false;
    }
    rows.resize(l.count);
    // k counts elements across all rows and gives each row's start without summing the earlier
    // rows again.
    uint64_t k = 0;
    for (uint64_t r = 0; r < l.count; ++r) {
        uint64_t n = l.RowLength(r);
        auto& row = rows[r];
        row.resize(n);
        if constexpr (std::is_same_v<T, std::string>) {
            for (uint64_t j = 0; j < n; ++j, ++k) {
                uint64_t begin = 0, length = 0;
                l.Span(k, begin, length);
                row[j].assign(l.area + begin, length);
            }
        } else {
            if (n > 0)
                std::memcpy(row.data(), l.area + k * sizeof(T), n * sizeof(T));
            k += n;
        }
    }
    return true;
}

// Reads the value as an offset table whatever the type code says. The addresses point into the
// record, and an empty element gets a null address with length 0.
bool ByteStreamBuffer::GetOffsetElements(std::vector<const char*>& addresses, std::vector<uint64_t>& lengths) const
{
    addresses.clear();
    lengths.clear();
    VectorLayout l;
    if (!IsWellFormed() || !Decode(GetValue(), GetValueSize(), Shape::Offsets, 0, l, true))
        return false;
    addresses.reserve(l.count);
    lengths.reserve(l.count);
    for (uint64_t i = 0; i < l.count; ++i) {
        uint64_t begin = 0, length = 0;
        l.Span(i, begin, length);
        addresses.push_back(length ? l.area + begin : nullptr);
        lengths.push_back(length);
    }
    return true;
}

// ---------------------------------------------------------------- element accessors

bool ByteStreamBuffer::IsVectorType() const
{
    uint8_t c = GetType();
    return (c >= dt_int8_vector && c <= dt_mat4_vector) || c == dt_stream_vector || c == dt_buffer_vector;
}

bool ByteStreamBuffer::IsVector2DType() const
{
    uint8_t c = GetType();
    return c >= dt_int8_vector2D && c <= dt_mat4_vector2D;
}

// Gives elements for 1-D and rows for 2-D types. The count is returned as stored, without
// comparing it to the value's length.
uint64_t ByteStreamBuffer::GetVectorSize() const
{
    if (!(IsVectorType() || IsVector2DType()) || GetValueSize() < 8)
        return 0;
    return BufferLoad64(GetValue());
}

// For 2-D types this sums the row counts: rows of 2, 0 and 3 elements give 5.
uint64_t ByteStreamBuffer::GetVectorElemCount() const
{
    if (IsVectorType())
        return GetVectorSize();
    uint64_t rows = 0, total = 0;
    if (IsVector2DType() && RowTotals(GetValue(), GetValueSize(), rows, total))
        return total;
    return 0;
}

// The meaning depends on the type: for 2-D it is the number of elements in row i, for 1-D the byte
// length of element i. The 2-D branch reads just the count table, so it also works for vec and mat
// rows. A result of 0 can mean an empty row or string as well as a bad index or value.
uint64_t ByteStreamBuffer::GetVectorSize(uint64_t i) const
{
    uint8_t c = GetType();
    if (IsVector2DType()) {
        uint64_t rows = 0, total = 0;
        if (!RowTotals(GetValue(), GetValueSize(), rows, total) || i >= rows)
            return 0;
        return BufferLoad64(GetValue() + 8 + 8 * i);
    }
    if (c < dt_int8_vector || c > dt_string_vector)
        return 0;
    VectorLayout l;
    if (!DecodeOwn(*this, l) || i >= l.count)
        return 0;
    uint64_t begin = 0, length = 0;
    if (l.width > 0)
        return l.width;
    return l.Span(i, begin, length) ? length : 0;
}

uint64_t ByteStreamBuffer::GetVectorSize(uint64_t i, uint64_t j) const
{
    uint8_t c = GetType();
    VectorLayout l;
    // The order matters: RowLength may be read only after decoding has set rowCounts and i is
    // known to be below the row count.
    if (c < dt_int8_vector2D || c > dt_string_vector2D || !DecodeOwn(*this, l) || i >= l.count ||
        j >= l.RowLength(i))
        return 0;
    if (l.width > 0)
        return l.width;
    uint64_t begin = 0, length = 0;
    return l.Span(l.RowStart(i) + j, begin, length) ? length : 0;
}

// For 2-D types this is the start of row i, or null if the row is empty. The address may be
// unaligned, so copy elements out instead of casting it.
char* ByteStreamBuffer::GetVectorElem(uint64_t i) const
{
    uint8_t c = GetType();
    if (c >= dt_int8_vector2D && c <= dt_string_vector2D)
        return GetVectorElem(i, 0);
    if (c < dt_int8_vector || c > dt_string_vector)
        return nullptr;
    VectorLayout l;
    if (!DecodeOwn(*this, l) || i >= l.count)
        return nullptr;
    if (l.width > 0)
        return l.area + i * l.width;
    uint64_t begin = 0, length = 0;
    // An empty string yields a non-null address with size 0, so null means failure here, unlike in
    // GetOffsetElements.
    return l.Span(i, begin, length) ? l.area + begin : nullptr;
}

char* ByteStreamBuffer::GetVectorElem(uint64_t i, uint64_t j) const
{
    uint8_t c = GetType();
    VectorLayout l;
    if (c < dt_int8_vector2D || c > dt_string_vector2D || !DecodeOwn(*this, l) || i >= l.count ||
        j >= l.RowLength(i))
        return nullptr;
    // Elements are numbered across all rows: with row lengths 2, 0 and 3, element (2, 1) is number
    // 2 + 0 + 1 = 3.
    uint64_t k = l.RowStart(i) + j;
    if (l.width > 0)
        return l.area + k * l.width;
    uint64_t begin = 0, length = 0;
    return l.Span(k, begin, length) ? l.area + begin : nullptr;
}

// ---------------------------------------------------------------- text forms

std::string ByteStreamBuffer::ScalarValueToString() const
{
    std::string out;
    uint8_t c = GetType();
    // The range test must precede the PODSize lookup, which ends at dt_double. Requiring the exact
    // size keeps the memcpy below within the value.
    if (!IsWellFormed() || c < dt_int8 || c > dt_double || GetValueSize() != PODSize[c])
        return out;
    VisitByteStreamElement(c, [&](auto zero) {
        using T = decltype(zero);
        // The lambda is compiled for each type the visitor can pass, strings included, and copying
        // raw bytes into a std::string would be invalid.
        if constexpr (!std::is_same_v<T, std::string>) {
            T value;
            std::memcpy(&value, GetValue(), sizeof(T));
            AppendElement(out, value);
        }
    });
    return out;
}

// Quotes the raw value bytes whatever the type code, so it suits text values.
std::string ByteStreamBuffer::ValueToString() const
{
    if (!IsWellFormed())
        return {};
    std::string out = "\"";
    out.append(GetValue(), GetValueSize());
    out += '"';
    return out;
}

template <class T> std::string ByteStreamBuffer::VectorValueToString() const
{
    std::vector<T> values;
    // A failed decode prints as {} while an empty vector prints as braces with two spaces between
    // them, so the two can be told apart.
    if (!GetVectorValue(values))
        return "{}";
    std::string out = "{ ";
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            out += ", ";
        AppendElement(out, values[i]);
    }
    out += " }";
    return out;
}

template <class T> std::string ByteStreamBuffer::Vector2DValueToString(int indent) const
{
    if (!IsWellFormed())
        return "{}";
    std::vector<std::vector<T>> rows;
    GetVector2DValue(rows); // a value that does not decode prints as no rows
    // A negative indent counts as zero. The padding goes before each line, and no line break
    // follows the closing brace.
    std::string pad(indent > 0 ? indent : 0, ' ');
    std::string out = pad + "{ \n";
    for (const auto& row : rows) {
        out += pad;
        out += "    { ";
        for (size_t j = 0; j < row.size(); ++j) {
            if (j)
                out += ", ";
            AppendElement(out, row[j]);
        }
        out += " }\n";
    }
    out += pad;
    out += "}";
    return out;
}

#define BYTESTREAM_INSTANTIATE(T)                                                                  \
    template uint64_t ByteStreamBuffer::VectorValueSize<T>(const std::vector<T>&);                 \
    template uint64_t ByteStreamBuffer::Vector2DValueSize<T>(const std::vector<std::vector<T>>&);  \
    template void ByteStreamBuffer::WriteVectorValue<T>(char*, const std::vector<T>&);             \
    template void ByteStreamBuffer::WriteVector2DValue<T>(char*, const std::vector<std::vector<T>>&); \
    template bool ByteStreamBuffer::SetVectorValue<T>(const std::vector<T>&);                      \
    template bool ByteStreamBuffer::SetVector2DValue<T>(const std::vector<std::vector<T>>&);       \
    template bool ByteStreamBuffer::GetVectorValue<T>(std::vector<T>&) const;                      \
    template bool ByteStreamBuffer::GetVector2DValue<T>(std::vector<std::vector<T>>&) const;       \
    template std::string ByteStreamBuffer::VectorValueToString<T>() const;                         \
    template std::string ByteStreamBuffer::Vector2DValueToString<T>(int) const;
// The template bodies live in this file, so other files can link only against the types
// instantiated here. A new element type goes into BYTESTREAM_FOR_EACH_ELEMENT, and a new template
// method needs its own line in the macro above.
BYTESTREAM_FOR_EACH_ELEMENT(BYTESTREAM_INSTANTIATE)
