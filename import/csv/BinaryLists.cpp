// The binary list files: one writer and one reader per format.
#include "import/csv/BinaryLists.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "core/system/FileEngine.h"
#include "core/system/LogManager.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace Blocks {

namespace {

// Turns lists in memory into binary files and back. A save function works out the exact byte
// total, opens a Writer at that size, puts its tables and data at computed positions and calls
// Finish. A read function opens a Reader, whose bounds checks shorten or empty what the file
// cannot supply. Numbers keep the machine's own byte order and no format carries a type mark, so a
// file must be read by the counterpart of the function that wrote it. Failures are reported rather
// than returned, and a file that cannot be opened leaves the caller's lists unchanged.
constexpr uint64_t kLimit32 = uint64_t{1} << 31; // the 32-bit formats stay below it

// A mapped file written in place: created at its exact size, flushed and
// closed by Finish. Failures are printed and the writer stops.
struct Writer {
    AppCore::FileEngine file{true};
    unsigned char* data = nullptr;
    uint64_t size = 0;

    bool Open(const std::string& path, uint64_t bytes, bool limited)
    {
        // The limit is tested before the file is created. Keeping the whole file below it means
        // that no count, offset or length loses bits when Put32 narrows it.
        if ((limited && bytes >= kLimit32) || !file.NewFile(path, bytes)) {
            Report::Error(PrintfText("Failed to create new file: %s", path.c_str()));
            return false;
        }
        data = reinterpret_cast<unsigned char*>(file.GetData());
        size = bytes;
        return data != nullptr;
    }
    void Put(uint64_t at, const void* bytes, uint64_t length)
    {
        // An empty vector may have a null data(), which memcpy must not be given even for zero
        // bytes.
        if (length > 0 && at + length <= size)
            std::memcpy(data + at, bytes, length);
    }
    void Put32(uint64_t at, uint64_t value)
    {
        const uint32_t v = static_cast<uint32_t>(value);
        Put(at, &v, 4);
    }
    void Put64(uint64_t at, uint64_t value) { Put(at, &value, 8); }
    void Finish(const std::string& path)
    {
        if (!file.FlushView())
            Report::Error(PrintfText("Failed to write file: %s", path.c_str()));
        file.ClearAll();
    }
};

// A whole file viewed from its first byte; every read is checked against it.
struct Reader {
    AppCore::FileEngine file{true};
    const unsigned char* data = nullptr;
    uint64_t size = 0;

    bool Open(const std::string& path)
    {
        if (!file.OpenFile(path, "r", AppCore::FileContent::Binary)) {
            Report::Error(PrintfText("Failed to open file: %s", path.c_str()));
            return false;
        }
        data = reinterpret_cast<const unsigned char*>(file.GetData());
        size = file.GetFileSize();
        return true;
    }
    // Compares length with the room left instead of adding it to at, so a huge value read from a
    // file cannot wrap round and pass. With size 20, four bytes at 16 fit and five do not.
    bool Has(uint64_t at, uint64_t length) const { return at <= size && length <= size - at; }
    // Outside the file the result is 0, which the readers then take as a count or length of
    // nothing.
    uint64_t Get32(uint64_t at) const
    {
        uint32_t v = 0;
        if (Has(at, 4))
            std::memcpy(&v, data + at, 4);
        return v;
    }
    uint64_t Get64(uint64_t at) const
    {
        uint64_t v = 0;
        if (Has(at, 8))
            std::memcpy(&v, data + at, 8);
        return v;
    }
    // count elements of T at the offset, cut to what the file holds.
    template <class T>
    std::vector<T> Elements(uint64_t at, uint64_t count) const
    {
        // Must come before the subtraction below, which is unsigned and would wrap to a huge room
        // if at lay past the end.
        if (at > size)
            return {};
        // Only whole elements count: with 30 bytes left, a request for five 12-byte vertices gives
        // two.
        count = std::min<uint64_t>(count, (size - at) / sizeof(T));
        std::vector<T> out(count);
        if (count > 0)
            std::memcpy(out.data(), data + at, count * sizeof(T));
        return out;
    }
};

template <class T>
void SaveFlat(const std::string& path, const std::vector<T>& values)
{
    Writer w;
    if (!w.Open(path, values.size() * sizeof(T), true))
        return;
    w.Put(0, values.data(), values.size() * sizeof(T));
    w.Finish(path);
}

template <class T>
void ReadFlat(const std::string& path, std::vector<T>& values)
{
    Reader r;
    if (!r.Open(path))
        return;
    // No count is stored, so the file size supplies it: 10 bytes of floats give two values, and
    // the odd two bytes at the end are ignored.
    values = r.Elements<T>(0, r.size / sizeof(T));
}

} // namespace

void SaveFloatList(std::string path, std::vector<float>& values) { SaveFlat(path, values); }
void ReadFloatList(std::string path, std::vector<float>& values) { ReadFlat(path, values); }
void SavePointList(std::string path, std::vector<glm::vec2>& points) { SaveFlat(path, points); }
void ReadPointList(std::string path, std::vector<glm::vec2>& points) { ReadFlat(path, points); }

// The 16-byte header holds offset and byte length of the indices, then the same for the vertices.
// Three indices and three vertices store 16, 12, 28 and 36 in a file of 64 bytes.
void SaveMeshList(std::string path, std::vector<unsigned int>& indices, std::vector<glm::vec3>& vertices)
{
    const uint64_t indexBytes = indices.size() * 4, vertexBytes = vertices.size() * 12;
    Writer w;
    if (!w.Open(path, 16 + indexBytes + vertexBytes, true))
        return;
    w.Put32(0, 16);
    w.Put32(4, indexBytes);
    w.Put32(8, 16 + indexBytes);
    w.Put32(12, vertexBytes);
    w.Put(16, indices.data(), indexBytes);
    w.Put(16 + indexBytes, vertices.data(), vertexBytes);
    w.Finish(path);
}

void ReadMeshList(std::string path, std::vector<unsigned int>& indices, std::vector<glm::vec3>& vertices)
{
    Reader r;
    if (!r.Open(path))
        return;
    // Only the two lengths are used. The vertices are taken to start right after the index bytes,
    // so the offsets stored at 0 and 8 have no effect on reading.
    const uint64_t indexBytes = r.Get32(4);
    indices = r.Elements<unsigned int>(16, indexBytes / 4);
    vertices = r.Elements<glm::vec3>(16 + indexBytes, r.Get32(12) / 12);
}

void SaveMultiMesh(std::string path, std::vector<std::vector<unsigned int>>& indices,
                   std::vector<std::vector<glm::vec3>>& vertices)
{
    DebugTrace("got to SaveMultiMesh()");
    // Indices and vertices pair up by position, so entries of the longer list without a partner
    // are not written.
    const uint64_t n = std::min(indices.size(), vertices.size());
    uint64_t indexTotal = 0, vertexTotal = 0;
    for (uint64_t k = 0; k < n; ++k) {
        indexTotal += indices[k].size() * 4;
        vertexTotal += vertices[k].size() * 12;
    }
    Writer w;
    if (!w.Open(path, 4 + 16 * n + indexTotal + vertexTotal, true))
        return;
    w.Put32(0, n);
    // All index blocks come before all vertex blocks, hence two cursors. For two meshes with 12
    // and 24 index bytes the table ends at 36, the indices fill 36 to 72 and the first vertices
    // start at 72.
    uint64_t indexAt = 4 + 16 * n, vertexAt = indexAt + indexTotal;
    for (uint64_t k = 0; k < n; ++k) {
        const uint64_t ib = indices[k].size() * 4, vb = vertices[k].size() * 12;
        w.Put32(4 + 16 * k, indexAt);
        w.Put32(8 + 16 * k, ib);
        w.Put32(12 + 16 * k, vertexAt);
        w.Put32(16 + 16 * k, vb);
        w.Put(indexAt, indices[k].data(), ib);
        w.Put(vertexAt, vertices[k].data(), vb);
        indexAt += ib;
        vertexAt += vb;
    }
    w.Finish(path);
}

void ReadMultiMesh(std::string path, std::vector<std::vector<unsigned int>>& indices,
                   std::vector<std::vector<glm::vec3>>& vertices)
{
    Reader r;
    if (!r.Open(path))
        return;
    indices.clear();
    vertices.clear();
    // The count is believed only as far as its records fit in the file.
    const uint64_t n = std::min<uint64_t>(r.Get32(0), r.size >= 4 ? (r.size - 4) / 16 : 0);
    for (uint64_t k = 0; k < n; ++k) {
        const uint64_t ib = r.Get32(8 + 16 * k);
        // An entry without indices still adds an empty pair, so both lists stay equally long and
        // later meshes keep their positions.
        if (ib == 0) {
            indices.emplace_back();
            vertices.emplace_back();
            continue;
        }
        // Each block is found through its stored offset, so unlike ReadMeshList this does not
        // depend on the order of the blocks.
        indices.push_back(r.Elements<unsigned int>(r.Get32(4 + 16 * k), ib / 4));
        vertices.push_back(r.Elements<glm::vec3>(r.Get32(12 + 16 * k), r.Get32(16 + 16 * k) / 12));
    }
}

// A count, then an offset and byte length per list, then the points. Lists of three and one points
// put their data at 20 and 44, and the file ends at 52.
void SaveMultiPoint(std::string path, std::vector<std::vector<glm::vec2>>& lists)
{
    const uint64_t n = lists.size();
    uint64_t total = 0;
    for (const auto& list : lists)
        total += list.size() * 8;
    Writer w;
    if (!w.Open(path, 4 + 8 * n + total, true))
        return;
    w.Put32(0, n);
    uint64_t at = 4 + 8 * n;
    for (uint64_t k = 0; k < n; ++k) {
        const uint64_t bytes = lists[k].size() * 8;
        w.Put32(4 + 8 * k, at);
        w.Put32(8 + 8 * k, bytes);
        w.Put(at, lists[k].data(), bytes);
        at += bytes;
    }
    w.Finish(path);
}

void ReadMultiPoint(std::string path, std::vector<std::vector<glm::vec2>>& lists)
{
    Reader r;
    if (!r.Open(path))
        return;
    lists.clear();
    // The size test keeps the unsigned subtraction from wrapping on a file shorter than the count
    // itself. A 20-byte file can hold two table entries at most, whatever count it states.
    const uint64_t n = std::min<uint64_t>(r.Get32(0), r.size >= 4 ? (r.size - 4) / 8 : 0);
    for (uint64_t k = 0; k < n; ++k)
        lists.push_back(r.Elements<glm::vec2>(r.Get32(4 + 8 * k), r.Get32(8 + 8 * k) / 8));
}

// Separators stand only between items, none after the last. The lists {a, b} and {c} become five
// bytes: a, 0x13, b, 0x14, c.
void SaveMultiString(std::string path, std::vector<std::vector<std::string>>& lists)
{
    std::string text;
    for (size_t k = 0; k < lists.size(); ++k) {
        if (k > 0)
            text.push_back('\x14');
        for (size_t i = 0; i < lists[k].size(); ++i) {
            if (i > 0)
                text.push_back('\x13');
            text += lists[k][i];
        }
    }
    Writer w;
    if (!w.Open(path, text.size(), true))
        return;
    w.Put(0, text.data(), text.size());
    w.Finish(path);
}

void ReadMultiString(std::string path, std::vector<std::vector<std::string>>& lists)
{
    Reader r;
    if (!r.Open(path))
        return;
    lists.clear();
    std::vector<std::string> list;
    std::string current;
    // A zero byte ends the text, even when more bytes follow it.
    for (uint64_t p = 0; p < r.size && r.data[p] != 0; ++p) {
        const unsigned char c = r.data[p];
        if (c == 0x13) {
            list.push_back(std::move(current));
            // A moved-from string has unspecified content, so it must be cleared before the next
            // characters are added.
            current.clear();
        } else if (c == 0x14) {
            // The list separator also ends the string before it, as no 0x13 stands there.
            list.push_back(std::move(current));
            current.clear();
            lists.push_back(std::move(list));
            list.clear();
        } else {
            current.push_back(static_cast<char>(c));
        }
    }
    // The last string and list have no separator to close them, so they are added here. An empty
    // file therefore reads as one list holding one empty string.
    list.push_back(std::move(current));
    lists.push_back(std::move(list));
}

void SaveBufferList(const std::string& path, std::vector<AppCore::CharBuffer>& buffers)
{
    const uint64_t n = buffers.size();
    // One more offset than buffers: the last marks the end of the data and so gives the file size.
    // Buffers of 5 and 3 bytes store 32, 37 and 40.
    std::vector<uint64_t> offsets(n + 1);
    offsets[0] = 16 + 8 * n;
    for (uint64_t k = 0; k < n; ++k)
        offsets[k + 1] = offsets[k] + buffers[k].size;
    Writer w;
    // Offsets are 64-bit in this format, so the 32-bit limit is not applied.
    if (!w.Open(path, offsets[n], false))
        return;
    w.Put64(0, n);
    for (uint64_t k = 0; k <= n; ++k)
        w.Put64(8 + 8 * k, offsets[k]);
    for (uint64_t k = 0; k < n; ++k)
        w.Put(offsets[k], buffers[k].data, buffers[k].size);
    w.Finish(path);
}

void ReadBufferList(const std::string& path, std::vector<AppCore::CharBuffer>& buffers)
{
    Reader r;
    if (!r.Open(path))
        return;
    const uint64_t n = r.size >= 16 ? std::min<uint64_t>(r.Get64(0), (r.size - 16) / 8) : 0;
    buffers.resize(n);
    // Data is taken in sequence from the end of the offset table; the stored offsets serve only to
    // give each buffer's size by their difference.
    uint64_t cursor = 16 + 8 * n;
    for (uint64_t k = 0; k < n; ++k) {
        const uint64_t from = r.Get64(8 + 8 * k), to = r.Get64(16 + 8 * k);
        // Offsets that run backwards count as an empty buffer instead of wrapping to a huge size.
        const uint64_t bytes = to > from ? to - from : 0;
        if (bytes == 0 || !r.Has(cursor, bytes)) {
            buffers[k].Clear(); // empty, or a size that reaches past the file
            continue;
        }
        buffers[k].Resize(bytes);
        std::memcpy(buffers[k].data, r.data + cursor, bytes);
        cursor += bytes;
    }
}

// Scans from the front, so the first of several equal keys wins. Records too short for their
// length field or their stated key are passed over, and bytes after the key play no part in the
// match. The size test against 8 must come first, as it keeps the later subtraction from wrapping.
// An empty key matches on length alone, so memcmp never sees its possibly null pointer.
int BinaryDictionary::GetRecordIndex(const std::string_view& key) const
{
    for (size_t i = 0; i < records.size(); ++i) {
        const AppCore::CharBuffer& record = records[i];
        if (record.size < 8)
            continue;
        uint64_t length = 0;
        std::memcpy(&length, record.data, 8);
        if (length != key.size() || length > record.size - 8)
            continue;
        if (key.empty() || std::memcmp(record.data + 8, key.data(), key.size()) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace Blocks
