// One byte-stream record and the closed set of record types. A record is the
// same run of bytes in memory and on disk: type byte, 8-byte key length, key, value.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

static_assert(std::endian::native == std::endian::little,
              "byte-stream values are stored in the host's little-endian form");

// Record type codes. A base kind b (1 to 17) is b + 17 as a vector and b + 34
// as a two-dimensional vector. Codes 12-17, 29-34, 46-51, 56 and 57 are
// reserved: they have names but no adder writes them.
enum ByteStreamDataType : uint8_t {
    dt_none = 0,
    dt_int8, dt_uint8, dt_int16, dt_uint16, dt_int32, dt_uint32, dt_int64, dt_uint64,
    dt_float, dt_double, dt_string, dt_vec2, dt_vec3, dt_vec4, dt_mat2, dt_mat3, dt_mat4,
    dt_int8_vector, dt_uint8_vector, dt_int16_vector, dt_uint16_vector, dt_int32_vector,
    dt_uint32_vector, dt_int64_vector, dt_uint64_vector, dt_float_vector, dt_double_vector,
    dt_string_vector, dt_vec2_vector, dt_vec3_vector, dt_vec4_vector, dt_mat2_vector,
    dt_mat3_vector, dt_mat4_vector,
    dt_int8_vector2D, dt_uint8_vector2D, dt_int16_vector2D, dt_uint16_vector2D,
    dt_int32_vector2D, dt_uint32_vector2D, dt_int64_vector2D, dt_uint64_vector2D,
    dt_float_vector2D, dt_double_vector2D, dt_string_vector2D, dt_vec2_vector2D,
    dt_vec3_vector2D, dt_vec4_vector2D, dt_mat2_vector2D, dt_mat3_vector2D, dt_mat4_vector2D,
    dt_buffer, dt_stream, dt_stream_vector, dt_buffer_vector, dt_table, dt_json,
    dt_last // end marker, never stored
};

// Type names indexed by code (59 entries, dt_none to dt_last).
extern const char* const ByteStreamDataStrings[dt_last + 1];
// Value widths of the scalar codes 0 to 10.
extern const uint64_t PODSize[dt_double + 1];

// How a ByteStream holds its record bytes.
enum class StreamMode : uint8_t {
    View = 0,          // records point into bytes owned elsewhere
    Owning = 1,        // every record owns a copy of its bytes
    InPlaceBuffer = 2, // records are views into the stream's own buffer holding the whole form
    InPlaceFile = 3,   // records are views into a mapped file holding the whole form
    InPlaceMemory = 4, // records were laid out once in caller memory
};

// The element types a vector record can hold, with their base code.
template <class T> struct ByteStreamElement;
template <> struct ByteStreamElement<int8_t> { static constexpr ByteStreamDataType base = dt_int8; };
template <> struct ByteStreamElement<uint8_t> { static constexpr ByteStreamDataType base = dt_uint8; };
template <> struct ByteStreamElement<int16_t> { static constexpr ByteStreamDataType base = dt_int16; };
template <> struct ByteStreamElement<uint16_t> { static constexpr ByteStreamDataType base = dt_uint16; };
template <> struct ByteStreamElement<int32_t> { static constexpr ByteStreamDataType base = dt_int32; };
template <> struct ByteStreamElement<uint32_t> { static constexpr ByteStreamDataType base = dt_uint32; };
template <> struct ByteStreamElement<int64_t> { static constexpr ByteStreamDataType base = dt_int64; };
template <> struct ByteStreamElement<uint64_t> { static constexpr ByteStreamDataType base = dt_uint64; };
template <> struct ByteStreamElement<float> { static constexpr ByteStreamDataType base = dt_float; };
template <> struct ByteStreamElement<double> { static constexpr ByteStreamDataType base = dt_double; };
template <> struct ByteStreamElement<std::string> { static constexpr ByteStreamDataType base = dt_string; };

// Calls f with a value of the element type of a base code (dt_int8 .. dt_string);
// returns false for any other code. The one dispatch from type codes to C++ types.
template <class F> bool VisitByteStreamElement(uint8_t base, F&& f)
{
    switch (base) {
    case dt_int8: f(int8_t {}); return true;
    case dt_uint8: f(uint8_t {}); return true;
    case dt_int16: f(int16_t {}); return true;
    case dt_uint16: f(uint16_t {}); return true;
    case dt_int32: f(int32_t {}); return true;
    case dt_uint32: f(uint32_t {}); return true;
    case dt_int64: f(int64_t {}); return true;
    case dt_uint64: f(uint64_t {}); return true;
    case dt_float: f(float {}); return true;
    case dt_double: f(double {}); return true;
    case dt_string: f(std::string {}); return true;
    default: return false;
    }
}

template <class T>
constexpr ByteStreamDataType VectorCode = static_cast<ByteStreamDataType>(ByteStreamElement<T>::base + 17);
template <class T>
constexpr ByteStreamDataType Vector2DCode = static_cast<ByteStreamDataType>(ByteStreamElement<T>::base + 34);

// Holds one record: owned bytes, or a view into bytes that belong to a loaded
// buffer, a mapped file or a laid-out area. Movable, not copyable.
//
// Every reader here checks the record's declared counts and offsets against its
// length, so records loaded from untrusted bytes are safe to query.
class ByteStreamBuffer {
public:
    static constexpr uint64_t HeaderSize = 9; // type byte + key length

    // An empty record that will own its bytes unless view is true.
    explicit ByteStreamBuffer(bool view = false);
    // An owned record of 9 + key + valueSize bytes; the value bytes are zero.
    ByteStreamBuffer(std::string_view key, ByteStreamDataType type, uint64_t valueSize);
    // A view over recordLength bytes of caller memory; writes the header there.
    ByteStreamBuffer(std::string_view key, ByteStreamDataType type, char* memory, uint64_t recordLength);
    ByteStreamBuffer(ByteStreamBuffer&& other) noexcept;
    ByteStreamBuffer& operator=(ByteStreamBuffer&& other) noexcept;
    ByteStreamBuffer(const ByteStreamBuffer&) = delete;
    ByteStreamBuffer& operator=(const ByteStreamBuffer&) = delete;
    ~ByteStreamBuffer();

    // Frees owned bytes, then views length bytes at memory (not owned).
    void SetView(char* memory, uint64_t length);
    // Frees owned bytes and points nowhere; ownership intent unchanged.
    void Clear();
    // Owned copy of length record bytes; false when the memory cannot be had.
    bool CopyFrom(const void* bytes, uint64_t length);
    // New record length keeping the leading bytes; a view can only keep its length.
    bool Resize(uint64_t length);
    // Copies exactly GetValueSize() bytes from source into the value.
    bool SetValue(const void* source);

    char* GetData() const { return m_data; }
    uint64_t GetSize() const { return m_size; }
    bool IsOwned() const { return m_owned; }
    // Bytes present, length >= 9 + key length, type code at most dt_json.
    bool IsWellFormed() const;
    // True when the header fits (bytes present and length >= 9 + key length).
    bool HasHeader() const;
    // The stored type byte; dt_none for a record without bytes.
    ByteStreamDataType GetType() const;
    void SetType(ByteStreamDataType type);
    // Key and value; empty / null / 0 when the header does not fit.
    std::string_view GetKey() const;
    char* GetValue() const;
    uint64_t GetValueSize() const;

    // --- Vector values (one- and two-dimensional) ---

    // Value length a vector of these elements takes: 8 + n * width for
    // numbers, 16 + 8n + characters for strings.
    template <class T> static uint64_t VectorValueSize(const std::vector<T>& values);
    // Value length of a two-dimensional vector: 8 + 8R + width * elements, or
    // 16 + 8R + 8T + characters for strings.
    template <class T> static uint64_t Vector2DValueSize(const std::vector<std::vector<T>>& rows);
    // Writes the layouts measured above into value (which holds that many bytes).
    template <class T> static void WriteVectorValue(char* value, const std::vector<T>& values);
    template <class T> static void WriteVector2DValue(char* value, const std::vector<std::vector<T>>& rows);

    // Writes the n + 1 running offsets at table and the elements' bytes right
    // after them: the layout shared by string, stream and buffer vectors.
    // lengthOf(i) gives element i's length; writeAt(i, at) copies it.
    template <class LengthOf, class WriteAt>
    static void WriteOffsetTable(char* table, uint64_t n, LengthOf lengthOf, WriteAt writeAt);

    // Resizes the record to fit and writes the vector value; the type byte is
    // left as it is. False for a record without a header or a view of another length.
    template <class T> bool SetVectorValue(const std::vector<T>& values);
    template <class T> bool SetVector2DValue(const std::vector<std::vector<T>>& rows);
    // Decodes the value as a vector of T (the type byte is not compared). A value
    // that does not hold what it declares empties the output and gives false.
    template <class T> bool GetVectorValue(std::vector<T>& values) const;
    template <class T> bool GetVector2DValue(std::vector<std::vector<T>>& rows) const;
    // Elements of a stream or buffer vector (dt_stream_vector, dt_buffer_vector
    // layout) as addresses into the record, null for empty elements.
    bool GetOffsetElements(std::vector<const char*>& addresses, std::vector<uint64_t>& lengths) const;

    // Codes 18-34, 54 and 55.
    bool IsVectorType() const;
    // Codes 35-51.
    bool IsVector2DType() const;
    // Element count (or row count for 2-D codes); 0 for other codes.
    uint64_t GetVectorSize() const;
    // Width of element i (length of string i), or length of row i for 2-D codes.
    uint64_t GetVectorSize(uint64_t i) const;
    // Width (or string length) of element j of row i, 2-D codes 35-45.
    uint64_t GetVectorSize(uint64_t i, uint64_t j) const;
    // Element count; for 2-D codes the sum of the row lengths.
    uint64_t GetVectorElemCount() const;
    // Address of element i (codes 18-28) or of the first element of row i (35-45).
    char* GetVectorElem(uint64_t i) const;
    // Address of element j of row i (codes 35-45).
    char* GetVectorElem(uint64_t i, uint64_t j) const;

    // --- Text forms for the debug listing ---

    // A scalar value (codes 1-10) as decimal or six-decimal fixed text; "" when
    // the value is not exactly the type's width.
    std::string ScalarValueToString() const;
    // The string value between double quotes; "" for a malformed record.
    std::string ValueToString() const;
    // "{ a, b }"; "{}" for a malformed record or value.
    template <class T> std::string VectorValueToString() const;
    // Rows on their own lines, indented; "{}" for a malformed record.
    template <class T> std::string Vector2DValueToString(int indent) const;

private:
    void Release();
    // Resizes a well-formed record to hold valueSize value bytes.
    bool ResizeValue(uint64_t valueSize);

    char* m_data = nullptr;
    uint64_t m_size = 0;
    bool m_owned = true;
};

template <class LengthOf, class WriteAt>
void ByteStreamBuffer::WriteOffsetTable(char* table, uint64_t n, LengthOf lengthOf, WriteAt writeAt)
{
    char* area = table + 8 * (n + 1);
    uint64_t offset = 0;
    for (uint64_t i = 0; i < n; ++i) {
        std::memcpy(table + 8 * i, &offset, 8);
        uint64_t length = lengthOf(i);
        if (length > 0)
            writeAt(i, area + offset);
        offset += length;
    }
    std::memcpy(table + 8 * n, &offset, 8);
}
