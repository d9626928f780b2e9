// libFuzzer target for the byte-stream readers: LoadStream over the input as
// a view and as an owning stream, and ReadCompressed over the input as a file.
// Fuzz sources: data/values/ByteStream.cpp data/values/ByteStreamBuffer.cpp core
#include "data/values/ByteStream.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace {

std::string g_path;
volatile unsigned char g_sink;

// Reads every byte of an element the accessors hand out, so an address or a
// length past the record shows up under AddressSanitizer.
void Consume(const char* at, uint64_t length)
{
    for (uint64_t i = 0; at && i < length && i < 64; ++i)
        g_sink = g_sink + static_cast<unsigned char>(at[i]);
    if (at && length > 0)
        g_sink = g_sink + static_cast<unsigned char>(at[length - 1]);
}

void Walk(const ByteStream& stream, int depth);

void WalkRecord(const ByteStream& stream, const ByteStreamBuffer& record, int depth)
{
    std::string key(record.GetKey());
    uint8_t code = record.GetType();
    uint64_t count = record.GetVectorSize();
    record.GetVectorElemCount();
    for (uint64_t i : {uint64_t {0}, uint64_t {1}, count - 1, count, ~uint64_t {0}}) {
        if (code >= dt_int8_vector && code <= dt_string_vector)
            Consume(record.GetVectorElem(i), record.GetVectorSize(i));
        for (uint64_t j : {uint64_t {0}, uint64_t {1}, ~uint64_t {0}})
            Consume(record.GetVectorElem(i, j), record.GetVectorSize(i, j));
    }
    if (code >= dt_int8 && code <= dt_double)
        record.ScalarValueToString();
    if (code == dt_string) {
        std::string text;
        stream.GetString(key, text);
        record.ValueToString();
    }
    if (code >= dt_int8_vector && code <= dt_string_vector)
        VisitByteStreamElement(code - 17, [&](auto zero) {
            std::vector<decltype(zero)> values;
            stream.GetVector(key, values);
            record.VectorValueToString<decltype(zero)>();
        });
    if (code >= dt_int8_vector2D && code <= dt_string_vector2D)
        VisitByteStreamElement(code - 34, [&](auto zero) {
            std::vector<std::vector<decltype(zero)>> rows;
            stream.GetVector2D(key, rows);
            record.Vector2DValueToString<decltype(zero)>(2);
        });
    if (code == dt_buffer) {
        uint64_t length = 0;
        Consume(stream.GetBufferPtr(key, length), length);
    }
    if ((code == dt_stream || code == dt_buffer) && depth < 4) {
        ByteStream nested(stream.IsView());
        if (stream.GetStream(key, nested))
            Walk(nested, depth + 1);
    }
    if (code == dt_stream_vector && depth < 4) {
        std::vector<ByteStream> list;
        stream.GetStreamVector(key, list);
        for (const auto& nested : list)
            Walk(nested, depth + 1);
    }
    if (code == dt_buffer_vector) {
        std::vector<const char*> addresses;
        std::vector<uint64_t> lengths;
        stream.GetBufferVector(key, addresses, lengths);
        for (size_t i = 0; i < addresses.size(); ++i)
            Consume(addresses[i], lengths[i]);
    }
}

void Walk(const ByteStream& stream, int depth)
{
    for (uint64_t i = 0; i < stream.GetRecordCount(); ++i)
        WalkRecord(stream, *stream.GetRecord(i), depth);
}

// Whatever was loaded must serialise to a valid form that loads back the same.
void CheckForm(const ByteStream& stream)
{
    std::string form(stream.GetStreamSize(), '\0');
    stream.GetStream(form.data());
    if (!ByteStream::ValidateStream(form.data(), form.size()))
        __builtin_trap();
    ByteStream again(false);
    if (!again.LoadStream(form.data(), form.size()) || again.GetStreamSize() != form.size() ||
        again.GetRecordCount() != stream.GetRecordCount())
        __builtin_trap();
    std::string slice(13, '\0');
    stream.GetStreamView(slice.data(), form.size() / 3, slice.size());
    if (form.compare(form.size() / 3, 13, slice, 0, std::min<size_t>(13, form.size() - form.size() / 3)) != 0)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The readers report bad input on standard output; keep the fuzzer's log readable.
    if (!std::freopen("/dev/null", "w", stdout))
        return 0;
    // A memory-backed folder where there is one: a disk file per input is slow.
    const char* folder = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    g_path = std::string(folder) + "/tarvo-bytestream-fuzz-" + std::to_string(::getpid()) + ".str";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    for (bool view : {false, true}) {
        ByteStream stream(view);
        stream.LoadStream(data, size);
        CheckForm(stream);
        Walk(stream, 0);
    }

    if (std::FILE* file = std::fopen(g_path.c_str(), "wb")) {
        if (size > 0)
            std::fwrite(data, 1, size, file);
        std::fclose(file);
        for (bool view : {false, true}) {
            ByteStream stream(view);
            stream.ReadCompressed(g_path);
            CheckForm(stream);
            Walk(stream, 0);
        }
        ::unlink(g_path.c_str()); // the fuzzer may stop at any input without running exit handlers
    }
    return 0;
}
