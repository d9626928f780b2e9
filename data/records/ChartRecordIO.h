// The byte-stream side of the chart records' one serialize template: a
// writer that adds each field as a named record and a reader that fetches it
// back, with the same make_pair calls the JSON writer and reader take.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "data/values/ByteStream.h"

class JsonReader;
class JsonWriter;
class StreamIn;
class StreamOut;

// What a serialize template is running over.
template <class IO>
inline constexpr bool RecordReads = std::is_same_v<IO, JsonReader> || std::is_same_v<IO, StreamIn>;
template <class IO>
inline constexpr bool RecordJson = std::is_same_v<IO, JsonReader> || std::is_same_v<IO, JsonWriter>;

// Adds one named record per field, in the order they are given.
class StreamOut {
public:
    void make_pair(const char* key, const bool& v) { Stream.AddBool(key, v); }
    void make_pair(const char* key, const char& v) { Stream.AddChar(key, v); }
    void make_pair(const char* key, const int32_t& v) { Stream.AddInt32(key, v); }
    void make_pair(const char* key, const int64_t& v) { Stream.AddInt64(key, v); }
    void make_pair(const char* key, const uint64_t& v) { Stream.AddUInt64(key, v); }
    void make_pair(const char* key, const float& v) { Stream.AddFloat(key, v); }
    void make_pair(const char* key, const double& v) { Stream.AddDouble(key, v); }
    void make_pair(const char* key, const std::string& v) { Stream.AddString(key, v); }
    void make_pair(const char* key, const std::vector<int32_t>& v) { Stream.AddInt32Vector(key, v); }
    void make_pair(const char* key, const std::vector<int64_t>& v) { Stream.AddInt64Vector(key, v); }
    void make_pair(const char* key, const std::vector<float>& v) { Stream.AddFloatVector(key, v); }
    void make_pair(const char* key, const std::vector<double>& v) { Stream.AddDoubleVector(key, v); }
    void make_pair(const char* key, const std::vector<std::string>& v) { Stream.AddStringVector(key, v); }
    void make_pair(const char* key, const std::vector<std::vector<double>>& v) { Stream.AddDoubleVector2D(key, v); }
    void make_pair(const char* key, const std::vector<std::vector<int32_t>>& v) { Stream.AddInt32Vector2D(key, v); }

    // A nested record as a nested stream.
    template <class R>
        requires requires(const R& r) { r.ToByteStream(); }
    void make_pair(const char* key, const R& record)
    {
        Stream.AddStream(key, record.ToByteStream());
    }

    // A list of records as a list of nested streams.
    template <class R>
        requires requires(const R& r) { r.ToByteStream(); }
    void make_pair(const char* key, const std::vector<R>& records)
    {
        std::vector<ByteStream> streams;
        streams.reserve(records.size());
        for (const R& r : records)
            streams.push_back(r.ToByteStream());
        Stream.AddStreamVector(key, streams);
    }

    ByteStream Stream;
};

// Reads each field back from its named record. A missing key, or one stored
// with another type, leaves the field as it was.
class StreamIn {
public:
    explicit StreamIn(const ByteStream& stream) : Stream(stream) {}

    bool make_pair(const char* key, bool& v) { return Stream.GetBool(key, v); }
    bool make_pair(const char* key, char& v) { return Stream.GetChar(key, v); }
    bool make_pair(const char* key, int32_t& v) { return Stream.GetInt32(key, v); }
    bool make_pair(const char* key, int64_t& v) { return Stream.GetInt64(key, v); }
    bool make_pair(const char* key, uint64_t& v) { return Stream.GetUInt64(key, v); }
    bool make_pair(const char* key, float& v) { return Stream.GetFloat(key, v); }
    bool make_pair(const char* key, double& v) { return Stream.GetDouble(key, v); }
    bool make_pair(const char* key, std::string& v) { return Stream.GetString(key, v); }
    bool make_pair(const char* key, std::vector<int32_t>& v) { return Keep(v, [&](auto& t) { return Stream.GetInt32Vector(key, t); }); }
    bool make_pair(const char* key, std::vector<int64_t>& v) { return Keep(v, [&](auto& t) { return Stream.GetInt64Vector(key, t); }); }
    bool make_pair(const char* key, std::vector<float>& v) { return Keep(v, [&](auto& t) { return Stream.GetFloatVector(key, t); }); }
    bool make_pair(const char* key, std::vector<double>& v) { return Keep(v, [&](auto& t) { return Stream.GetDoubleVector(key, t); }); }
    bool make_pair(const char* key, std::vector<std::string>& v) { return Keep(v, [&](auto& t) { return Stream.GetStringVector(key, t); }); }
    bool make_pair(const char* key, std::vector<std::vector<double>>& v) { return Keep(v, [&](auto& t) { return Stream.GetDoubleVector2D(key, t); }); }
    bool make_pair(const char* key, std::vector<std::vector<int32_t>>& v) { return Keep(v, [&](auto& t) { return Stream.GetInt32Vector2D(key, t); }); }

    // A nested record, read only when its stream is there.
    template <class R>
        requires requires(R& r, ByteStream& s) { r.FromByteStream(s); }
    bool make_pair(const char* key, R& record)
    {
        ByteStream nested;
        if (!Stream.GetStream(key, nested))
            return false;
        record.FromByteStream(nested);
        return true;
    }

    // A list of records: cut or extended to the streams stored (new entries
    // start from the defaults) and entry i updated from stream i, so a
    // missing key empties the list.
    template <class R>
        requires requires(R& r, ByteStream& s) { r.FromByteStream(s); }
    bool make_pair(const char* key, std::vector<R>& records)
    {
        std::vector<ByteStream> streams;
        const bool found = Stream.GetStreamVector(key, streams);
        if (!found)
            streams.clear();
        records.resize(streams.size());
        for (size_t i = 0; i < streams.size(); ++i)
            records[i].FromByteStream(streams[i]);
        return found;
    }

private:
    // A malformed list record empties its output; such a list keeps the field.
    template <class V, class Get>
    static bool Keep(V& field, Get get)
    {
        V read;
        if (!get(read))
            return false;
        field = std::move(read);
        return true;
    }

    const ByteStream& Stream;
};

// The two byte-stream entry points of a record, over its serialize template.
template <class R>
ByteStream RecordToStream(const R& record)
{
    StreamOut out;
    // serialize is one template for reading and writing, so it takes the
    // record unqualified; a writer never changes it.
    const_cast<R&>(record).serialize(out);
    return std::move(out.Stream);
}

template <class R>
void RecordFromStream(R& record, const ByteStream& stream)
{
    StreamIn in(stream);
    record.serialize(in);
}

// A JSON list whose key is missing (or not a list) is given its fallback;
// other forms keep what the field holds.
template <class IO, class V>
void ListOr(IO& io, const char* key, V& field, const V& fallback)
{
    if constexpr (std::is_same_v<IO, JsonReader>) {
        if (!io.make_pair(key, field))
            field = fallback;
    } else {
        io.make_pair(key, field);
    }
}

// Defines a record's byte-stream entry points and makes its serialize
// template for the four forms; used once per record in its source file.
#define TARVO_CHART_RECORD_DEFINE(Record)                                                                           \
    ByteStream Record::ToByteStream() const { return RecordToStream(*this); }                                          \
    void Record::FromByteStream(const ByteStream& stream) { RecordFromStream(*this, stream); }                         \
    template void Record::serialize<JsonWriter>(JsonWriter&);                                                          \
    template void Record::serialize<JsonReader>(JsonReader&);                                                          \
    template void Record::serialize<StreamOut>(StreamOut&);                                                            \
    template void Record::serialize<StreamIn>(StreamIn&);

// A list a chart file left shorter than its consumers read is completed
// with fill when read from JSON; other forms take lists as they are.
template <class IO, class T>
void PadOnJsonRead(std::vector<T>& list, size_t size, const T& fill)
{
    if constexpr (std::is_same_v<IO, JsonReader>) {
        if (list.size() < size)
            list.resize(size, fill);
    }
}
