// ByteStream: the keyed, typed record container in which every model persists
// itself and every server message travels, with its binary, compressed and in-place forms.
#pragma once

#include "core/system/FileEngine.h"
#include "core/system/ch_Tools.h"
#include "data/values/ByteStreamBuffer.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

// Binary form (all integers unsigned 64-bit little-endian, no padding):
//   N | P[0..N] | records back to back
// with P[0] = 16 + 8N, P[i+1] = P[i] + L(i) and P[N] the total length; an
// empty stream is 16 bytes. Compressed form: the 8-byte binary length, then
// the binary form as one zlib stream (level 6).
//
// Keys are byte strings; record order is insertion order. Adding under an
// existing key replaces that record in its place. Getters are strict about
// types and never convert. Loaded bytes are untrusted: every count, offset and
// length is checked before it is used, and malformed input gives false.
//
// One thread at a time uses a stream; it carries no lock.
class ByteStream {
public:
    // (key, type, value size) entries laid out by PreAllocate.
    using PreAllocateList = std::vector<std::tuple<std::string, ByteStreamDataType, uint64_t>>;

    // A view stream never copies record bytes and refuses every change: its
    // records point into the bytes it was loaded from, which must outlive it.
    explicit ByteStream(bool view = false);
    ByteStream(ByteStream&& other) noexcept;
    ByteStream& operator=(ByteStream&& other) noexcept;
    ByteStream(const ByteStream&) = delete;
    ByteStream& operator=(const ByteStream&) = delete;
    ~ByteStream();

    bool IsView() const { return m_view; }
    StreamMode GetMode() const { return m_mode; }

    // ---- Records ----

    // Drops every record, the stream's buffer and its file; keeps view flag and mode.
    void ClearAll();
    // Drops every record, keeping buffer, file and mode (the first step of a load or layout).
    void Reset();
    // Length of the binary form: 16 + sum of (record length + 8).
    uint64_t GetStreamSize() const { return m_streamSize; }
    uint64_t GetRecordCount() const { return m_records.size(); }
    // Key of the record at position; "" past the end.
    std::string GetRecordKey(uint64_t position) const;
    // Position of the key's record; -1 when missing.
    int64_t GetRecordIndex(std::string_view key) const;
    uint64_t GetRecordValueSize(std::string_view key) const;
    bool HasRecord(std::string_view key) const { return GetRecordIndex(key) >= 0; }
    // The stored record, null when missing. Valid until records are added or
    // dropped; its bytes until it is replaced or the in-place area changes.
    ByteStreamBuffer* GetRecord(uint64_t position);
    const ByteStreamBuffer* GetRecord(uint64_t position) const;
    ByteStreamBuffer* GetRecord(std::string_view key);
    const ByteStreamBuffer* GetRecord(std::string_view key) const;
    // Takes the record's bytes over (the argument is left empty) and appends it,
    // or replaces the record of its key in place. Null, stream unchanged, for a
    // record that is not well formed or a failed in-place allocation.
    ByteStreamBuffer* AddRecord(ByteStreamBuffer& record);
    ByteStreamBuffer* AddRecord(ByteStreamBuffer&& record) { return AddRecord(record); }
    // Copies source's record of key (type, key, value) into this stream.
    void CopyEntry(const ByteStream& source, std::string_view key);

    // ---- Binary form ----

    // Fills positions with P[0..N] and returns N.
    uint64_t GetPosList(std::vector<uint64_t>& positions) const;
    // Writes the whole form; destination holds GetStreamSize() bytes.
    void GetStream(void* destination) const;
    // Writes length bytes of the form from offset (cut at the end) without building it whole.
    void GetStreamView(void* destination, uint64_t offset, uint64_t length) const;
    // Replaces the records with those of a binary form. False for a form that
    // does not hold together; records before a malformed one stay loaded.
    bool LoadStream(const void* bytes, uint64_t length);
    // At least 8 bytes, the table fits, and the last position equals length.
    static bool ValidateStream(const void* bytes, uint64_t length);
    // A deep, owning copy with every record in order.
    ByteStream GetCopy() const;

    // ---- Compressed form and files ----

    // Room GetCompressedStream needs: 8 + zlib's bound for GetStreamSize().
    uint64_t GetCompressedSize() const;
    // Writes the compressed form; returns its length, 0 on failure.
    int64_t GetCompressedStream(void* destination) const;
    // The raw size stored in the first 8 bytes; not checked.
    static uint64_t GetUncompressedSize(const void* compressed);
    // Inflates and loads a compressed form. A raw size the data cannot hold,
    // or a damaged body, is reported and leaves the stream as it was.
    bool LoadCompressedStream(const void* bytes, uint64_t length);
    // Writes the binary form to a new file (an existing one is replaced).
    bool Save(const std::string& path);
    bool SaveCompressed(const std::string& path);
    // Maps a plain stream file (from its first byte) and loads it; a view
    // stream's records point into the mapping, kept until the next Read,
    // Open, ClearAll or destruction.
    bool Read(const std::string& path);
    bool ReadCompressed(const std::string& path);
    // True when the file holds a plausible plain stream (see ValidateStream).
    static bool Validate(const std::string& path);

    // ---- Pre-allocated streams and in-place writing ----
    //
    // An in-place stream keeps its whole binary form in one area (its own
    // buffer, a mapped file, or caller memory) and its records view that area;
    // adders then write values straight into their final place. Pointers into
    // the area become invalid at the next allocation of any record.

    // Keys, types, record lengths and positions of a layout; returns its total
    // length. Entries with an empty key, dt_none/dt_last or no value are
    // skipped; a repeated key keeps its first place and takes the later type
    // and size. Scalar codes always take their own width.
    static uint64_t GetPreAllocateDetails(const PreAllocateList& list, std::vector<std::string>& keys,
                                          std::vector<ByteStreamDataType>& types,
                                          std::vector<uint64_t>& recordLengths, std::vector<uint64_t>& positions);
    static uint64_t GetPreAllocateSize(const PreAllocateList& list);
    // Lays the list out in a new file at path, or in the stream's own buffer
    // when path is empty. Value bytes start zeroed.
    bool PreAllocate(const PreAllocateList& list, const std::string& path);
    // Lays the list out once in caller memory; false, nothing written, when
    // capacity is below GetPreAllocateSize(list).
    bool PreAllocate(const PreAllocateList& list, void* memory, uint64_t capacity);
    // Opens a stream file for editing in place (creating an empty one when
    // nothing exists at path). A view stream only reads it.
    bool Open(const std::string& path);
    // Makes a record of key, type and value size exist; returns its position, -1 on failure.
    int64_t WriteAlloc(std::string_view key, ByteStreamDataType type, uint64_t valueSize);
    bool NewAllocation(std::string_view key, ByteStreamDataType type, uint64_t valueSize);
    // Gives the record at position a new type and value size; the leading
    // value bytes are kept and a grown tail is zero.
    bool ResizeAllocation(uint64_t position, ByteStreamDataType type, uint64_t valueSize);
    // A dt_buffer record of size zeroed value bytes for the caller to fill;
    // returns its value bytes, null on a view stream or a failed allocation.
    char* AddBuffer(std::string_view key, uint64_t size);

    // ---- Scalars, text, buffers and nested streams ----

    void AddBool(std::string_view key, const bool& value) { AddScalar<uint8_t>(key, value ? 1 : 0); }
    void AddChar(std::string_view key, const char& value) { AddScalar<int8_t>(key, static_cast<int8_t>(value)); }
    void AddInt8(std::string_view key, const int8_t& value) { AddScalar(key, value); }
    void AddUInt8(std::string_view key, const uint8_t& value) { AddScalar(key, value); }
    void AddInt16(std::string_view key, const int16_t& value) { AddScalar(key, value); }
    void AddUInt16(std::string_view key, const uint16_t& value) { AddScalar(key, value); }
    void AddInt32(std::string_view key, const int32_t& value) { AddScalar(key, value); }
    void AddUInt32(std::string_view key, const uint32_t& value) { AddScalar(key, value); }
    void AddInt64(std::string_view key, const int64_t& value) { AddScalar(key, value); }
    void AddUInt64(std::string_view key, const uint64_t& value) { AddScalar(key, value); }
    void AddFloat(std::string_view key, const float& value) { AddScalar(key, value); }
    void AddDouble(std::string_view key, const double& value) { AddScalar(key, value); }
    // The string's bytes, embedded zero bytes kept.
    void AddString(std::string_view key, std::string_view value);
    void AddBuffer(std::string_view key, const AppCore::CharBuffer& buffer);
    void AddBuffer(std::string_view key, const void* data, uint64_t length);
    // The nested stream's whole binary form.
    void AddStream(std::string_view key, const ByteStream& stream);

    // Getters: false, output unchanged, for a missing key, another type or a
    // scalar value of the wrong width.
    bool GetBool(std::string_view key, bool& value) const;
    bool GetChar(std::string_view key, char& value) const;
    bool GetInt8(std::string_view key, int8_t& value) const { return GetScalar(key, value); }
    bool GetUInt8(std::string_view key, uint8_t& value) const { return GetScalar(key, value); }
    bool GetInt16(std::string_view key, int16_t& value) const { return GetScalar(key, value); }
    bool GetUInt16(std::string_view key, uint16_t& value) const { return GetScalar(key, value); }
    bool GetInt32(std::string_view key, int32_t& value) const { return GetScalar(key, value); }
    bool GetUInt32(std::string_view key, uint32_t& value) const { return GetScalar(key, value); }
    bool GetInt64(std::string_view key, int64_t& value) const { return GetScalar(key, value); }
    bool GetUInt64(std::string_view key, uint64_t& value) const { return GetScalar(key, value); }
    bool GetFloat(std::string_view key, float& value) const { return GetScalar(key, value); }
    bool GetDouble(std::string_view key, double& value) const { return GetScalar(key, value); }
    bool GetString(std::string_view key, std::string& value) const;
    // A non-empty dt_buffer value; an empty one answers false.
    bool GetBuffer(std::string_view key, AppCore::CharBuffer& buffer) const;
    // Copies into memory holding GetRecordValueSize(key) bytes.
    bool GetBuffer(std::string_view key, void* destination) const;
    // Address of a dt_buffer value inside the record (null when empty or missing).
    char* GetBufferPtr(std::string_view key, uint64_t& length) const;
    // Loads a dt_stream record, or a dt_buffer holding a valid binary form, into
    // target in target's own mode (a view target points into this stream).
    bool GetStream(std::string_view key, ByteStream& target) const;

    template <class T> void AddScalar(std::string_view key, const T& value);
    template <class T> bool GetScalar(std::string_view key, T& value) const;

    // ---- Vectors ----
    // T is one of int8_t ... uint64_t, float, double, std::string.

    template <class T> void AddVector(std::string_view key, const std::vector<T>& values);
    // Another type or missing key: false, output unchanged. A record that does
    // not hold what it declares: false, output emptied.
    template <class T> bool GetVector(std::string_view key, std::vector<T>& values) const;

    void AddInt8Vector(std::string_view k, const std::vector<int8_t>& v) { AddVector(k, v); }
    void AddUInt8Vector(std::string_view k, const std::vector<uint8_t>& v) { AddVector(k, v); }
    void AddInt16Vector(std::string_view k, const std::vector<int16_t>& v) { AddVector(k, v); }
    void AddUInt16Vector(std::string_view k, const std::vector<uint16_t>& v) { AddVector(k, v); }
    void AddInt32Vector(std::string_view k, const std::vector<int32_t>& v) { AddVector(k, v); }
    void AddUInt32Vector(std::string_view k, const std::vector<uint32_t>& v) { AddVector(k, v); }
    void AddInt64Vector(std::string_view k, const std::vector<int64_t>& v) { AddVector(k, v); }
    void AddUInt64Vector(std::string_view k, const std::vector<uint64_t>& v) { AddVector(k, v); }
    void AddFloatVector(std::string_view k, const std::vector<float>& v) { AddVector(k, v); }
    void AddDoubleVector(std::string_view k, const std::vector<double>& v) { AddVector(k, v); }
    void AddStringVector(std::string_view k, const std::vector<std::string>& v) { AddVector(k, v); }
    bool GetInt8Vector(std::string_view k, std::vector<int8_t>& v) const { return GetVector(k, v); }
    bool GetUInt8Vector(std::string_view k, std::vector<uint8_t>& v) const { return GetVector(k, v); }
    bool GetInt16Vector(std::string_view k, std::vector<int16_t>& v) const { return GetVector(k, v); }
    bool GetUInt16Vector(std::string_view k, std::vector<uint16_t>& v) const { return GetVector(k, v); }
    bool GetInt32Vector(std::string_view k, std::vector<int32_t>& v) const { return GetVector(k, v); }
    bool GetUInt32Vector(std::string_view k, std::vector<uint32_t>& v) const { return GetVector(k, v); }
    bool GetInt64Vector(std::string_view k, std::vector<int64_t>& v) const { return GetVector(k, v); }
    bool GetUInt64Vector(std::string_view k, std::vector<uint64_t>& v) const { return GetVector(k, v); }
    bool GetFloatVector(std::string_view k, std::vector<float>& v) const { return GetVector(k, v); }
    bool GetDoubleVector(std::string_view k, std::vector<double>& v) const { return GetVector(k, v); }
    bool GetStringVector(std::string_view k, std::vector<std::string>& v) const { return GetVector(k, v); }

    // Each stream's binary form as one element; the streams are not changed.
    void AddStreamVector(std::string_view key, const std::vector<ByteStream>& streams);
    // One stream per element with this stream's view flag (views point into this stream).
    bool GetStreamVector(std::string_view key, std::vector<ByteStream>& streams) const;
    // Elements of lengths[i] bytes at addresses[i]; nothing when the lists differ in size.
    void AddBufferVector(std::string_view key, const std::vector<const void*>& addresses,
                         const std::vector<uint64_t>& lengths);
    // Addresses into the record (null for empty elements) and lengths; nothing is copied.
    bool GetBufferVector(std::string_view key, std::vector<const char*>& addresses,
                         std::vector<uint64_t>& lengths) const;
    bool GetBufferVector(std::string_view key, std::vector<AppCore::CharBuffer>& buffers) const;
    // Plain records stored as raw bytes, one dt_buffer_vector element each.
    template <class T> void AddStructVector(std::string_view key, const std::vector<T>& records);

    // ---- Two-dimensional vectors: rows of differing lengths ----

    template <class T> void AddVector2D(std::string_view key, const std::vector<std::vector<T>>& rows);
    template <class T> bool GetVector2D(std::string_view key, std::vector<std::vector<T>>& rows) const;

    template <class T> using Rows = std::vector<std::vector<T>>;
    void AddInt8Vector2D(std::string_view k, const Rows<int8_t>& r) { AddVector2D(k, r); }
    void AddUInt8Vector2D(std::string_view k, const Rows<uint8_t>& r) { AddVector2D(k, r); }
    void AddInt16Vector2D(std::string_view k, const Rows<int16_t>& r) { AddVector2D(k, r); }
    void AddUInt16Vector2D(std::string_view k, const Rows<uint16_t>& r) { AddVector2D(k, r); }
    void AddInt32Vector2D(std::string_view k, const Rows<int32_t>& r) { AddVector2D(k, r); }
    void AddUInt32Vector2D(std::string_view k, const Rows<uint32_t>& r) { AddVector2D(k, r); }
    void AddInt64Vector2D(std::string_view k, const Rows<int64_t>& r) { AddVector2D(k, r); }
    void AddUInt64Vector2D(std::string_view k, const Rows<uint64_t>& r) { AddVector2D(k, r); }
    void AddFloatVector2D(std::string_view k, const Rows<float>& r) { AddVector2D(k, r); }
    void AddDoubleVector2D(std::string_view k, const Rows<double>& r) { AddVector2D(k, r); }
    void AddStringVector2D(std::string_view k, const Rows<std::string>& r) { AddVector2D(k, r); }
    bool GetInt8Vector2D(std::string_view k, Rows<int8_t>& r) const { return GetVector2D(k, r); }
    bool GetUInt8Vector2D(std::string_view k, Rows<uint8_t>& r) const { return GetVector2D(k, r); }
    bool GetInt16Vector2D(std::string_view k, Rows<int16_t>& r) const { return GetVector2D(k, r); }
    bool GetUInt16Vector2D(std::string_view k, Rows<uint16_t>& r) const { return GetVector2D(k, r); }
    bool GetInt32Vector2D(std::string_view k, Rows<int32_t>& r) const { return GetVector2D(k, r); }
    bool GetUInt32Vector2D(std::string_view k, Rows<uint32_t>& r) const { return GetVector2D(k, r); }
    bool GetInt64Vector2D(std::string_view k, Rows<int64_t>& r) const { return GetVector2D(k, r); }
    bool GetUInt64Vector2D(std::string_view k, Rows<uint64_t>& r) const { return GetVector2D(k, r); }
    bool GetFloatVector2D(std::string_view k, Rows<float>& r) const { return GetVector2D(k, r); }
    bool GetDoubleVector2D(std::string_view k, Rows<double>& r) const { return GetVector2D(k, r); }
    bool GetStringVector2D(std::string_view k, Rows<std::string>& r) const { return GetVector2D(k, r); }

    // ---- Debug listing (developer traces, one per line) ----

    // One summary line per record.
    void LogInfo() const;
    // Every record with its value; nested streams are expanded four blanks deeper.
    void LogRecords(int indent, bool oneLine) const;
    // One record of this stream (nested streams are looked up again by key).
    void LogRecord(const ByteStreamBuffer& record, int indent, bool oneLine) const;

private:
    // The text of the listings above.
    void ListRecords(std::string& out, int indent, bool oneLine) const;
    void ListRecord(std::string& out, const ByteStreamBuffer& record, int indent, bool oneLine) const;

    // Adds or replaces the record of key with a value of valueSize bytes that
    // fill() writes: in place when the stream keeps an area, else as an owned record.
    template <class Fill> void Put(std::string_view key, ByteStreamDataType type, uint64_t valueSize, Fill fill);
    // Reads a stream or buffer vector, turning each element into make(address, length).
    template <class T, class Make>
    bool ReadElements(std::string_view key, ByteStreamDataType type, std::vector<T>& out, Make make) const;
    void PutBytes(std::string_view key, ByteStreamDataType type, const void* data, uint64_t length);
    bool LoadBytes(const char* bytes, uint64_t length, bool asView);
    char* Area() const;
    bool WritesInPlace();
    bool ResizeArea(uint64_t size);
    void RebindRecords();
    void WriteTable();
    static uint64_t ValueSizeFor(ByteStreamDataType type, uint64_t size);

    bool m_view = false;
    StreamMode m_mode = StreamMode::Owning;
    AppCore::CharBuffer m_buffer;
    AppCore::FileEngine m_file{true};
    std::vector<ByteStreamBuffer> m_records;
    std::map<std::string, int64_t, std::less<>> m_index;
    uint64_t m_streamSize = 16;
};

template <class T> void ByteStream::AddStructVector(std::string_view key, const std::vector<T>& records)
{
    static_assert(std::is_trivially_copyable_v<T>, "only plain records are stored as raw bytes");
    std::vector<const void*> addresses(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        addresses[i] = &records[i];
    AddBufferVector(key, addresses, std::vector<uint64_t>(records.size(), sizeof(T)));
}
