// ByteStream records, binary and compressed forms, stream files, in-place
// layouts, typed adders and getters, and the debug listing.
#include "data/values/ByteStream.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <zlib.h>

#include "core/system/LogManager.h"

namespace {

// Stores keyed, typed records and converts them to and from one binary form: an 8-byte count n, n
// + 1 positions of 8 bytes, then the records, so a stream without records takes 16 bytes. Records
// own their bytes, view foreign memory, or sit inside an area laid out in that very form. Adders
// go through Put, which fills a new record or a place in the area; getters look a key up in
// m_index and check the type. Whatever changes a record must keep m_records, m_index and
// m_streamSize in step, and in an area its table too.
constexpr uint64_t kEmptyStreamSize = 16;

// Deflate never packs more than 1032 raw bytes into one compressed byte, so a
// raw size beyond that is corrupt; it is refused before anything is allocated.
constexpr uint64_t kMaxInflateRatio = 1032;

// memcpy is used because the words can lie at any address, such as inside a record after a key of
// odd length. The bytes are taken in the machine's own order.
uint64_t Load64(const char* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
}

void Store64(char* p, uint64_t v) { std::memcpy(p, &v, 8); }

// True when the table of a binary form describes its records exactly: first
// position right after the table, no empty entries, last position at the end.
// In-place editing relies on record i sitting at P[i].
bool IsExactLayout(const char* bytes, uint64_t length)
{
    // This check comes first: it proves that the count fits the length, so the table reads below
    // stay inside the bytes.
    if (!ByteStream::ValidateStream(bytes, length))
        return false;
    uint64_t n = Load64(bytes);
    if (Load64(bytes + 8) != 16 + 8 * n)
        return false;
    for (uint64_t i = 0; i < n; ++i)
    {
        // The order of the two positions is tested before they are subtracted, as the unsigned
        // difference would wrap. Rising positions that end at length also keep every record inside
        // the bytes.
        uint64_t begin = Load64(bytes + 8 + 8 * i), end = Load64(bytes + 16 + 8 * i);
        if (end < begin || end - begin < ByteStreamBuffer::HeaderSize)
            return false;
    }
    return true;
}

void AddBlanks(std::string& out, int count)
{
    // A negative count would become a huge size in the cast.
    if (count > 0)
        out.append(static_cast<size_t>(count), ' ');
}

// Returns false so that a caller can report and fail in one statement.
bool ReportUncompressFailure(int code)
{
    Report::Error(PrintfText("Failed to uncompress ByteStream with error: %s", zError(code)));
    return false;
}

} // namespace

// ---------------------------------------------------------------- lifetime

ByteStream::ByteStream(bool view) : m_view(view), m_mode(view ? StreamMode::View : StreamMode::Owning) {}

// Records that view m_buffer or m_file are not rebound here, so the move relies on that memory
// keeping its address when its owner is moved. The source is left as an empty stream of 16 bytes
// and keeps its view flag and mode.
ByteStream::ByteStream(ByteStream&& other) noexcept
    : m_view(other.m_view), m_mode(other.m_mode), m_buffer(std::move(other.m_buffer)),
      m_file(std::move(other.m_file)), m_records(std::move(other.m_records)), m_index(std::move(other.m_index)),
      m_streamSize(other.m_streamSize)
{
    other.m_records.clear();
    other.m_index.clear();
    other.m_streamSize = kEmptyStreamSize;
}

ByteStream& ByteStream::operator=(ByteStream&& other) noexcept
{
    if (this != &other) {
        // The old records go first, since they may point into the buffer or mapping that is
        // replaced below.
        m_records.clear();
        m_index.clear();
        m_view = other.m_view;
        m_mode = other.m_mode;
        m_buffer = std::move(other.m_buffer);
        m_file = std::move(other.m_file);
        m_records = std::move(other.m_records);
        m_index = std::move(other.m_index);
        m_streamSize = other.m_streamSize;
        other.m_records.clear();
        other.m_index.clear();
        other.m_streamSize = kEmptyStreamSize;
    }
    return *this;
}

// Records are let go before the buffer and the mapping they may view, whatever the order of the
// members.
ByteStream::~ByteStream() { m_records.clear(); }

void ByteStream::ClearAll()
{
    // Records go before the memory they may view. The mode stays, so an in-place buffer stream
    // lays out a new area at its next add.
    Reset();
    m_buffer.Clear();
    m_file.ClearAll();
}

// Leaves m_buffer, m_file and the mode alone; a loader can call it while the bytes it is about to
// read are still held there.
void ByteStream::Reset()
{
    m_records.clear();
    m_index.clear();
    m_streamSize = kEmptyStreamSize;
}

// ---------------------------------------------------------------- records

std::string ByteStream::GetRecordKey(uint64_t position) const
{
    return position < m_records.size() ? std::string(m_records[position].GetKey()) : std::string();
}

int64_t ByteStream::GetRecordIndex(std::string_view key) const
{
    // Gives -1 for an unknown key, and also for an index entry that does not fall inside
    // m_records.
    auto it = m_index.find(key);
    if (it == m_index.end() || it->second < 0 || static_cast<uint64_t>(it->second) >= m_records.size())
        return -1;
    return it->second;
}

// A result of 0 stands for a missing key as well as for an empty value.
uint64_t ByteStream::GetRecordValueSize(std::string_view key) const
{
    const ByteStreamBuffer* record = GetRecord(key);
    return record ? record->GetValueSize() : 0;
}

// The pointer leads into m_records, so adding a record can make it stale.
ByteStreamBuffer* ByteStream::GetRecord(uint64_t position)
{
    return position < m_records.size() ? &m_records[position] : nullptr;
}

const ByteStreamBuffer* ByteStream::GetRecord(uint64_t position) const
{
    return position < m_records.size() ? &m_records[position] : nullptr;
}

ByteStreamBuffer* ByteStream::GetRecord(std::string_view key)
{
    int64_t position = GetRecordIndex(key);
    return position < 0 ? nullptr : &m_records[position];
}

const ByteStreamBuffer* ByteStream::GetRecord(std::string_view key) const
{
    int64_t position = GetRecordIndex(key);
    return position < 0 ? nullptr : &m_records[position];
}

// Takes the record over: after success the caller's object no longer holds it. The returned
// pointer leads into m_records and lasts until that vector changes. A known key keeps its position
// and gets the new record; a new key goes to the end.
ByteStreamBuffer* ByteStream::AddRecord(ByteStreamBuffer& record)
{
    if (!record.IsWellFormed())
        return nullptr;
    if (WritesInPlace()) {
        // The area's table must keep describing the records, so the value is
        // copied into an in-place allocation rather than stored beside it.
        int64_t position = WriteAlloc(record.GetKey(), record.GetType(), record.GetValueSize());
        if (position < 0)
            return nullptr;
        ByteStreamBuffer& stored = m_records[position];
        // The two sizes can differ, since the allocation gives scalar types their fixed size
        // whatever size was asked for.
        uint64_t n = std::min(stored.GetValueSize(), record.GetValueSize());
        if (n > 0)
            std::memcpy(stored.GetValue(), record.GetValue(), n);
        // Empties the caller's record, as the moves in the other branch hand it over too.
        record.Clear();
        return &stored;
    }
    int64_t position = GetRecordIndex(record.GetKey());
    if (position >= 0) {
        // A replaced record keeps its table entry, so the total changes by the difference alone:
        // 40 bytes replaced by 50 add 10.
        m_streamSize = m_streamSize - m_records[position].GetSize() + record.GetSize();
        m_records[position] = std::move(record);
        return &m_records[position];
    }
    // The key is copied out before the record holding it is moved away. The 8 bytes added below
    // are the new table entry.
    std::string key(record.GetKey());
    m_streamSize += record.GetSize() + 8;
    m_records.push_back(std::move(record));
    m_index.insert_or_assign(std::move(key), static_cast<int64_t>(m_records.size() - 1));
    return &m_records.back();
}

// Copies the whole record, so the new one does not depend on the source's memory. The copy is
// complete before the add, which lets a stream copy from itself. A missing key changes nothing.
void ByteStream::CopyEntry(const ByteStream& source, std::string_view key)
{
    if (m_view)
        return;
    const ByteStreamBuffer* from = source.GetRecord(key);
    ByteStreamBuffer copy;
    if (!from || !copy.CopyFrom(from->GetData(), from->GetSize()))
        return;
    AddRecord(copy);
}

// ---------------------------------------------------------------- binary form

uint64_t ByteStream::GetPosList(std::vector<uint64_t>& positions) const
{
    uint64_t n = m_records.size();
    // One position more than there are records: the last is the end of the form. Records of 30 and
    // 50 bytes give 32, 62 and 112, and 112 is also what m_streamSize holds.
    positions.resize(n + 1);
    uint64_t position = 16 + 8 * n;
    positions[0] = position;
    for (uint64_t i = 0; i < n; ++i) {
        position += m_records[i].GetSize();
        positions[i + 1] = position;
    }
    return n;
}

// The destination must have room for m_streamSize bytes. Table and records are written in one
// pass, with position running ahead as the end of the record just copied.
void ByteStream::GetStream(void* destination) const
{
    char* out = static_cast<char*>(destination);
    uint64_t n = m_records.size();
    Store64(out, n);
    uint64_t position = 16 + 8 * n;
    Store64(out + 8, position);
    for (uint64_t i = 0; i < n; ++i) {
        const ByteStreamBuffer& record = m_records[i];
        if (record.GetSize() > 0)
            std::memcpy(out + position, record.GetData(), record.GetSize());
        position += record.GetSize();
        Store64(out + 16 + 8 * i, position);
    }
}

// Copies a window of the binary form without building the whole of it, so a large stream can be
// handed out in pieces. The window is cut at the end of the form, and a start beyond the end
// copies nothing.
void ByteStream::GetStreamView(void* destination, uint64_t offset, uint64_t length) const
{
    if (offset >= m_streamSize || length == 0)
        return;
    length = std::min(length, m_streamSize - offset);
    char* out = static_cast<char*>(destination);
    std::vector<uint64_t> positions;
    uint64_t n = GetPosList(positions);
    // Count and table: each 8-byte word is built only when it is asked for.
    while (length > 0 && offset < positions[0]) {
        // Word 0 is the count and word k is positions[k - 1]. With three records, offset 20 falls
        // in word 2, four bytes in, so four bytes of positions[1] are copied first.
        uint64_t word = offset / 8;
        char bytes[8];
        Store64(bytes, word == 0 ? n : positions[word - 1]);
        uint64_t in = offset % 8, piece = std::min<uint64_t>(8 - in, length);
        std::memcpy(out, bytes + in, piece);
        out += piece;
        offset += piece;
        length -= piece;
    }
    if (length == 0)
        return;
    // Finds the last position not beyond offset, which is the record holding that byte. With
    // positions 32, 62 and 112, offset 70 gives record 1, 8 bytes in.
    uint64_t i = std::upper_bound(positions.begin(), positions.end(), offset) - positions.begin() - 1;
    for (; length > 0 && i < n; ++i) {
        // Not zero for the first record at most; after it, offset stands at the start of the next
        // one.
        uint64_t in = offset - positions[i];
        uint64_t piece = std::min(m_records[i].GetSize() - in, length);
        std::memcpy(out, m_records[i].GetData() + in, piece);
        out += piece;
        offset += piece;
        length -= piece;
    }
}

// A view stream does not copy: its records point into these bytes, which must then outlive them.
bool ByteStream::LoadStream(const void* bytes, uint64_t length)
{
    return LoadBytes(static_cast<const char*>(bytes), length, m_view);
}

// Rebuilds the records from a binary form, copying or viewing as asView says. Null or fewer than 8
// bytes leave the stream as it was; a later failure returns false with the records read up to
// there still in place.
bool ByteStream::LoadBytes(const char* bytes, uint64_t length, bool asView)
{
    if (!bytes || length < 8)
        return false;
    // Loading ends any in-place layout, so Open has to set its mode again after this call.
    if (!m_view)
        m_mode = StreamMode::Owning;
    Reset();
    // Every bound below is written as a subtraction from a value already known
    // to be in range, so counts and lengths near 2^64 cannot wrap a check.
    uint64_t n = Load64(bytes);
    // The length is tested first, as length - 16 would wrap below 16. The bound leaves room for
    // the count and n + 1 positions.
    if (length < 16 || n > (length - 16) / 8)
        return false;
    const char* table = bytes + 8;
    // Records are read one right after the other from here. The table supplies their lengths,
    // while cursor says where they lie, and it stays at or below length throughout.
    uint64_t cursor = 16 + 8 * n;
    m_records.reserve(n);
    for (uint64_t i = 0; i < n; ++i) {
        uint64_t begin = Load64(table + 8 * i), end = Load64(table + 8 * (i + 1));
        if (end > length)
            return false;
        // Such an entry adds neither a record nor size and does not move cursor, so m_streamSize
        // can end up smaller than length.
        if (end <= begin)
            continue; // an entry without a record
        uint64_t recordLength = end - begin;
        if (recordLength > length - cursor)
            return false;
        const char* record = bytes + cursor;
        // The header must fit before the 8-byte length at offset 1 is read, and that length must
        // then fit in what follows the header.
        if (recordLength < ByteStreamBuffer::HeaderSize ||
            Load64(record + 1) > recordLength - ByteStreamBuffer::HeaderSize)
            return false;
        ByteStreamBuffer holder(asView);
        if (asView)
            holder.SetView(const_cast<char*>(record), recordLength);
        else if (!holder.CopyFrom(record, recordLength))
            return false;
        // The size before the push is the new record's index, and the key is read before holder is
        // moved. With a repeated key both records stay in m_records, and the index leads to the
        // later one.
        m_index.insert_or_assign(std::string(holder.GetKey()), static_cast<int64_t>(m_records.size()));
        m_records.push_back(std::move(holder));
        m_streamSize += recordLength + 8;
        cursor += recordLength;
    }
    return true;
}

// Checks the count and the last position but not the positions between them; IsExactLayout and
// LoadBytes look at those.
bool ByteStream::ValidateStream(const void* data, uint64_t length)
{
    const char* bytes = static_cast<const char*>(data);
    if (!bytes || length < 16)
        return false;
    uint64_t n = Load64(bytes);
    if (n > (length - 16) / 8)
        return false;
    // The bound on n above keeps this read of the last position inside the bytes.
    return Load64(bytes + 8 + 8 * n) == length;
}

// Writes the binary form and loads it into an owning stream, so the copy holds its own bytes even
// when this stream is a view or works in place.
ByteStream ByteStream::GetCopy() const
{
    ByteStream copy(false);
    if (m_records.empty())
        return copy;
    AppCore::CharBuffer form(m_streamSize);
    GetStream(form.data);
    copy.LoadStream(form.data, form.size);
    return copy;
}

// ---------------------------------------------------------------- compressed form and files

uint64_t ByteStream::GetCompressedSize() const { return compressBound(m_streamSize) + 8; }

// Writes the raw size as 8 bytes and then the zlib data. The destination must have room for
// GetCompressedSize() bytes; the result is the number used, or 0 after a failure.
int64_t ByteStream::GetCompressedStream(void* destination) const
{
    AppCore::CharBuffer form(m_streamSize);
    GetStream(form.data);
    char* out = static_cast<char*>(destination);
    Store64(out, m_streamSize);
    // Goes in as the room available and comes back as the bytes written.
    uLongf packed = compressBound(m_streamSize);
    int code = compress2(reinterpret_cast<Bytef*>(out + 8), &packed, reinterpret_cast<const Bytef*>(form.data),
                         m_streamSize, 6);
    if (code != Z_OK) {
        Report::Error(PrintfText("Failed to compress ByteStream with error: %s", zError(code)));
        return 0;
    }
    return static_cast<int64_t>(8 + packed);
}

// Reads the size stored in front of the zlib data, so at least 8 bytes must be there. The value is
// what the data claims, not a measured size.
uint64_t ByteStream::GetUncompressedSize(const void* compressed) { return Load64(static_cast<const char*>(compressed)); }

bool ByteStream::LoadCompressedStream(const void* data, uint64_t length)
{
    const char* bytes = static_cast<const char*>(data);
    if (!bytes || length < 8)
        return false;
    uint64_t raw = Load64(bytes);
    uint64_t body = length - 8;
    // The product is capped instead of wrapping. A body of 100 bytes allows at most 103200 raw
    // bytes.
    uint64_t bound = body > UINT64_MAX / kMaxInflateRatio ? UINT64_MAX : body * kMaxInflateRatio;
    if (raw > bound)
        return ReportUncompressFailure(Z_DATA_ERROR);
    AppCore::CharBuffer inflated;
    try {
        // One byte is requested for a raw size of 0, so that the buffer has an address to pass on.
        inflated = AppCore::CharBuffer(raw > 0 ? raw : 1);
    } catch (const std::bad_alloc&) {
        return ReportUncompressFailure(Z_MEM_ERROR);
    }
    // Goes in as the room available; zlib reports an error if the data needs more than that.
    uLongf produced = raw;
    int code = uncompress(reinterpret_cast<Bytef*>(inflated.data), &produced,
                          reinterpret_cast<const Bytef*>(bytes + 8), body);
    // Up to this point the stream has not been touched, so a failed decompression keeps the old
    // records.
    if (code != Z_OK)
        return ReportUncompressFailure(code);
    if (produced < 8)
        return false; // too short to be a stream; the records stay as they were
    // The records copy their bytes here, so inflated may go at the end of the call.
    if (!m_view)
        return LoadBytes(inflated.data, produced, false);
    // A view stream's records live in m_buffer from now on.
    Reset();
    // By now the old records are gone, and m_buffer, which they may have viewed, can be replaced.
    // The resize drops any room that was not filled, so that m_buffer.size is the length of the
    // form.
    inflated.Resize(produced);
    m_buffer = std::move(inflated);
    return LoadBytes(m_buffer.data, m_buffer.size, true);
}

// Writes the binary form into a new file made at its exact size. The file is filled directly from
// the records unless a mapping is held, in which case the staged copy is used.
bool ByteStream::Save(const std::string& path)
{
    // Records that view a mapped file may view the very file being replaced:
    // they are serialised before it is truncated.
    AppCore::CharBuffer staged;
    if (m_file.GetData()) {
        staged = AppCore::CharBuffer(m_streamSize);
        GetStream(staged.data);
    }
    AppCore::FileEngine file(true);
    if (!file.NewFile(path, m_streamSize)) {
        Report::Error(PrintfText("Failed to create new file: %s", path.c_str()));
        return false;
    }
    if (staged.data)
        std::memcpy(file.GetData(), staged.data, staged.size);
    else
        GetStream(file.GetData());
    file.ClearAll();
    return true;
}

bool ByteStream::SaveCompressed(const std::string& path)
{
    AppCore::CharBuffer staged;
    int64_t length = 0;
    if (m_file.GetData()) { // as in Save: the source may be the file being replaced
        staged = AppCore::CharBuffer(GetCompressedSize());
        length = GetCompressedStream(staged.data);
        if (length == 0)
            return false;
    }
    AppCore::FileEngine file(true);
    // Without a staged copy the compressed length is not known yet, so the file is made at the
    // upper bound, compressed into directly and cut to length afterwards.
    if (!file.NewFile(path, staged.data ? static_cast<uint64_t>(length) : GetCompressedSize())) {
        Report::Error(PrintfText("Failed to create new file: %s", path.c_str()));
        return false;
    }
    if (staged.data)
        std::memcpy(file.GetData(), staged.data, length);
    else
        length = GetCompressedStream(file.GetData());
    if (length > 0)
        file.ResizeFile(length);
    file.ClearAll();
    return length > 0;
}

bool ByteStream::Read(const std::string& path)
{
    AppCore::FileEngine file(true);
    if (!file.OpenFile(path, "r", AppCore::FileContent::Binary)) {
        Report::Error(PrintfText("Failed to open file: %s", path.c_str()));
        return false;
    }
    // A file too short for a count is refused before the current records are given up.
    if (file.GetFileSize() < 8)
        return false;
    // A view stream's records point into this mapping. It is therefore kept in m_file even when
    // loading failed, as the records read before the failure may view it.
    bool loaded = LoadBytes(file.GetData(), file.GetFileSize(), m_view);
    // The previous mapping is released only now that no record points into it.
    m_file = std::move(file);
    return loaded;
}

// The mapping can end with this call: the records come from the decompressed bytes and do not
// point into the file.
bool ByteStream::ReadCompressed(const std::string& path)
{
    AppCore::FileEngine file(true);
    if (!file.OpenFile(path, "r", AppCore::FileContent::Binary)) {
        Report::Error(PrintfText("Failed to open file: %s", path.c_str()));
        return false;
    }
    return LoadCompressedStream(file.GetData(), file.GetFileSize());
}

// Applies ValidateStream to a file; no records are loaded or changed.
bool ByteStream::Validate(const std::string& path)
{
    AppCore::FileEngine file(true);
    if (!file.OpenFile(path, "r", AppCore::FileContent::Binary)) {
        Report::Error(PrintfText("Failed to open file: %s", path.c_str()));
        return false;
    }
    return ValidateStream(file.GetData(), file.GetFileSize());
}

// ---------------------------------------------------------------- in-place layouts

uint64_t ByteStream::ValueSizeFor(ByteStreamDataType type, uint64_t size)
{
    // A scalar's size follows from its type and the size passed in is ignored; other types take
    // the size as given.
    return type >= dt_int8 && type <= dt_double ? PODSize[type] : size;
}

// Works out keys, types, record lengths and positions for a list and returns the size of the whole
// form. The four vectors are output and lose what they held; the first three run in parallel, and
// positions has one entry more.
uint64_t ByteStream::GetPreAllocateDetails(const PreAllocateList& list, std::vector<std::string>& keys,
                                           std::vector<ByteStreamDataType>& types,
                                           std::vector<uint64_t>& recordLengths, std::vector<uint64_t>& positions)
{
    keys.clear();
    types.clear();
    recordLengths.clear();
    positions.clear();
    // The views point at the keys in list, not at those in keys, whose strings may move as that
    // vector grows.
    std::map<std::string_view, size_t> seen;
    for (const auto& [key, type, size] : list) {
        uint64_t valueSize = ValueSizeFor(type, size);
        // An entry with no key, with no usable type or with an empty value gets no record, so the
        // number of records can be smaller than the list.
        if (key.empty() || type == dt_none || type > dt_json || valueSize == 0)
            continue;
        uint64_t length = ByteStreamBuffer::HeaderSize + key.size() + valueSize;
        // A repeated key keeps the place of its first entry but takes the type and length of the
        // last.
        auto [it, added] = seen.try_emplace(key, keys.size());
        if (added) {
            keys.push_back(key);
            types.push_back(type);
            recordLengths.push_back(length);
        } else {
            types[it->second] = type;
            recordLengths[it->second] = length;
        }
    }
    // Filled after the loop, because the table's size depends on how many keys were kept: two keys
    // put the first record at 32.
    positions.resize(keys.size() + 1);
    positions[0] = 16 + 8 * keys.size();
    for (size_t i = 0; i < keys.size(); ++i)
        positions[i + 1] = positions[i] + recordLengths[i];
    return positions.back();
}

uint64_t ByteStream::GetPreAllocateSize(const PreAllocateList& list)
{
    std::vector<std::string> keys;
    std::vector<ByteStreamDataType> types;
    std::vector<uint64_t> lengths, positions;
    return GetPreAllocateDetails(list, keys, types, lengths, positions);
}

// Lays out records of known sizes in one area, a new file if a path is given and m_buffer
// otherwise, for their values to be filled in place. The old records are dropped at the start, so
// they are gone after a failed allocation too.
bool ByteStream::PreAllocate(const PreAllocateList& list, const std::string& path)
{
    if (m_view)
        return false;
    Reset();
    std::vector<std::string> keys;
    std::vector<ByteStreamDataType> types;
    std::vector<uint64_t> lengths, positions;
    uint64_t total = GetPreAllocateDetails(list, keys, types, lengths, positions);
    char* area = nullptr;
    if (!path.empty()) {
        if (!m_file.NewFile(path, total)) // a new file is all zero bytes
            return false;
        m_mode = StreamMode::InPlaceFile;
        area = m_file.GetData();
    } else {
        try {
            m_buffer.Resize(total);
        } catch (const std::bad_alloc&) {
            return false;
        }
        m_mode = StreamMode::InPlaceBuffer;
        area = m_buffer.data;
        // A record laid out but never filled must not carry old heap bytes.
        std::memset(area, 0, total);
    }
    for (size_t i = 0; i < keys.size(); ++i) {
        m_records.emplace_back(keys[i], types[i], area + positions[i], lengths[i]);
        m_index.insert_or_assign(keys[i], static_cast<int64_t>(i));
    }
    // WriteTable goes through Area() and the records' sizes, so it has to follow the mode and the
    // loop above.
    m_streamSize = total;
    WriteTable();
    return true;
}

// Uses the caller's memory as the area, which must outlive the records. Memory that is too small
// is refused before the reset, so the stream then stays as it was.
bool ByteStream::PreAllocate(const PreAllocateList& list, void* memory, uint64_t capacity)
{
    if (m_view || !memory)
        return false;
    std::vector<std::string> keys;
    std::vector<ByteStreamDataType> types;
    std::vector<uint64_t> lengths, positions;
    uint64_t total = GetPreAllocateDetails(list, keys, types, lengths, positions);
    if (capacity < total)
        return false;
    Reset();
    char* area = static_cast<char*>(memory);
    std::memset(area, 0, total);
    for (size_t i = 0; i < keys.size(); ++i) {
        m_records.emplace_back(keys[i], types[i], area + positions[i], lengths[i]);
        m_index.insert_or_assign(keys[i], static_cast<int64_t>(i));
    }
    m_streamSize = total;
    // The table is written by hand, since Area() gives null for this mode and WriteTable could not
    // reach the memory.
    Store64(area, keys.size());
    for (size_t i = 0; i < positions.size(); ++i)
        Store64(area + 8 + 8 * i, positions[i]);
    // In this mode the layout is fixed: NewAllocation refuses to add a record, and
    // ResizeAllocation refuses a change of size.
    m_mode = StreamMode::InPlaceMemory;
    return true;
}

// Binds the stream to a file whose records are then edited in place; a view stream just reads it.
// A path that does not exist yet gets a new file holding an empty form of 16 bytes.
bool ByteStream::Open(const std::string& path)
{
    Reset();
    m_buffer.Clear();
    m_file.ClearAll();
    if (m_view)
        return Read(path);
    if (path.empty())
        return false;
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return PreAllocate({}, path);
    if (!m_file.OpenFile(path, "w", AppCore::FileContent::Binary)) {
        Report::Error(PrintfText("Failed to open file: %s", path.c_str()));
        return false;
    }
    // The layout must be exact, because later edits work out where a record lies from the sizes
    // before it. The records view the mapping although the stream itself is not a view.
    if (!IsExactLayout(m_file.GetData(), m_file.GetFileSize()) ||
        !LoadBytes(m_file.GetData(), m_file.GetFileSize(), true)) {
        // Records go before the mapping they may point into.
        Reset();
        m_file.ClearAll();
        return false;
    }
    // Set last, because LoadBytes puts the mode back to Owning.
    m_mode = StreamMode::InPlaceFile;
    return true;
}

// The start of an area that can be resized. Streams that own or view their records give null, and
// so does one laid out in the caller's memory.
char* ByteStream::Area() const
{
    if (m_mode == StreamMode::InPlaceBuffer)
        return m_buffer.data;
    if (m_mode == StreamMode::InPlaceFile)
        return m_file.GetData();
    return nullptr;
}

// More than a query: it may allocate and write an empty table. A true result means that Area() can
// be used.
bool ByteStream::WritesInPlace()
{
    // An in-place buffer stream that was cleared lays a fresh empty area out.
    if (m_mode == StreamMode::InPlaceBuffer && !m_buffer.data && m_records.empty()) {
        try {
            m_buffer.Resize(kEmptyStreamSize);
        } catch (const std::bad_alloc&) {
            return false;
        }
        m_streamSize = kEmptyStreamSize;
        WriteTable();
    }
    return Area() != nullptr;
}

// The area may move, so pointers into it taken before the call are stale. Callers fetch Area()
// again and rebind the records.
bool ByteStream::ResizeArea(uint64_t size)
{
    if (m_mode == StreamMode::InPlaceFile)
        return m_file.ResizeFile(size);
    try {
        m_buffer.Resize(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Points every record at its place in the area, worked out from the records' own sizes. The bytes
// must already lie in their final places, since nothing is moved here.
void ByteStream::RebindRecords()
{
    char* area = Area();
    uint64_t position = 16 + 8 * m_records.size();
    for (auto& record : m_records) {
        uint64_t length = record.GetSize();
        record.SetView(area + position, length);
        position += length;
    }
}

// Writes the count and all positions anew from the records' sizes. The area must already be large
// enough, and m_records must be in its final state.
void ByteStream::WriteTable()
{
    char* area = Area();
    uint64_t n = m_records.size();
    Store64(area, n);
    uint64_t position = 16 + 8 * n;
    Store64(area + 8, position);
    for (uint64_t i = 0; i < n; ++i) {
        position += m_records[i].GetSize();
        Store64(area + 16 + 8 * i, position);
    }
}

// Makes room for a value under the key and returns the record's position, or -1 on failure. An
// existing record is resized and stays where it is; a new one goes last.
int64_t ByteStream::WriteAlloc(std::string_view key, ByteStreamDataType type, uint64_t valueSize)
{
    int64_t position = GetRecordIndex(key);
    if (position >= 0)
        return ResizeAllocation(position, type, valueSize) ? position : -1;
    return NewAllocation(key, type, valueSize) ? static_cast<int64_t>(m_records.size()) - 1 : -1;
}

bool ByteStream::NewAllocation(std::string_view key, ByteStreamDataType type, uint64_t valueSize)
{
    if (m_view)
        return false;
    valueSize = ValueSizeFor(type, valueSize);
    // Without an area the record brings its own memory, and AddRecord puts it in place of an
    // existing one.
    if (m_mode == StreamMode::Owning)
        return AddRecord(ByteStreamBuffer(key, type, valueSize)) != nullptr;
    if ((m_mode != StreamMode::InPlaceBuffer && m_mode != StreamMode::InPlaceFile) || !WritesInPlace())
        return false;
    int64_t existing = GetRecordIndex(key);
    if (existing >= 0)
        return ResizeAllocation(existing, type, valueSize);
    uint64_t n = m_records.size(), total = m_streamSize, length, newTotal;
    // The sums are checked because sizes come from the caller; a wrapped total would make the area
    // smaller than the record written into it. The 8 is the new table entry.
    if (__builtin_add_overflow(ByteStreamBuffer::HeaderSize + key.size(), valueSize, &length) ||
        length > UINT64_MAX - 8 || __builtin_add_overflow(total, length + 8, &newTotal))
        return false;
    uint64_t first = 16 + 8 * n;
    // Growing comes before any move, so a failure leaves the layout as it was.
    if (!ResizeArea(newTotal))
        return false;
    char* area = Area();
    // One more table entry: every record moves 8 bytes on; the new one goes last.
    std::memmove(area + first + 8, area + first, total - first);
    // Past the old end by the 8 bytes just inserted. With records of 30 and 50 bytes and a new one
    // of 40, bytes 32 to 112 move to 40 to 120, and the new record fills 120 to 160.
    char* record = area + total + 8;
    std::memset(record, 0, length);
    m_records.emplace_back(key, type, record, length);
    m_index.insert_or_assign(std::string(key), static_cast<int64_t>(n));
    // The older records still point to where they lay before the move, and the area itself may
    // have moved.
    RebindRecords();
    m_streamSize = newTotal;
    WriteTable();
    return true;
}

// Changes the size of one record's value while keeping the others intact. In an area everything
// behind the record is shifted, after which records, total and table are brought up to date.
bool ByteStream::ResizeAllocation(uint64_t position, ByteStreamDataType type, uint64_t valueSize)
{
    if (m_view || position >= m_records.size())
        return false;
    valueSize = ValueSizeFor(type, valueSize);
    ByteStreamBuffer& record = m_records[position];
    uint64_t keyLength = record.GetKey().size(), oldValue = record.GetValueSize();
    uint64_t oldLength = record.GetSize(), newLength;
    // With an unchanged size nothing moves; the old value bytes stay and just the type changes.
    // This also works for a layout in the caller's memory.
    if (valueSize == oldValue) {
        record.SetType(type);
        return true;
    }
    if (__builtin_add_overflow(ByteStreamBuffer::HeaderSize + keyLength, valueSize, &newLength))
        return false;
    if (m_mode == StreamMode::Owning) {
        if (!record.Resize(newLength))
            return false;
        record.SetType(type);
        m_streamSize = m_streamSize - oldLength + newLength;
        return true;
    }
    if ((m_mode != StreamMode::InPlaceBuffer && m_mode != StreamMode::InPlaceFile) || !WritesInPlace())
        return false;
    uint64_t total = m_streamSize;
    // An offset rather than a pointer, since it stays valid when the area moves.
    uint64_t start = record.GetData() - Area();
    uint64_t tail = start + oldLength, tailSize = total - tail;
    uint64_t newTotal;
    if (valueSize > oldValue) {
        uint64_t grow = valueSize - oldValue;
        // The area is enlarged before the tail moves into the new room. If a record at 32 to 62 in
        // a form of 112 bytes grows by 10, bytes 62 to 112 go to 72 to 122 and the gap at 62 is
        // zeroed.
        if (__builtin_add_overflow(total, grow, &newTotal) || !ResizeArea(newTotal))
            return false;
        char* area = Area();
        std::memmove(area + tail + grow, area + tail, tailSize);
        std::memset(area + tail, 0, grow);
    } else {
        uint64_t shrink = oldValue - valueSize;
        newTotal = total - shrink;
        char* area = Area();
        // The cut bytes are kept so that a failed resize can be undone.
        std::vector<char> cut(area + tail - shrink, area + tail);
        // When shrinking, the tail moves down first, because the resize cuts off the end of the
        // area.
        std::memmove(area + tail - shrink, area + tail, tailSize);
        if (!ResizeArea(newTotal)) {
            // The tail goes back before the cut bytes are restored, as it lies over their place
            // until then.
            std::memmove(area + tail, area + tail - shrink, tailSize);
            std::memcpy(area + tail - shrink, cut.data(), shrink);
            return false;
        }
    }
    // Just the new length matters here: RebindRecords reads it to find the places and then sets
    // the address. The type follows once the record has memory again.
    m_records[position].SetView(nullptr, newLength);
    RebindRecords();
    m_records[position].SetType(type);
    m_streamSize = newTotal;
    WriteTable();
    return true;
}

// Returns the place of the value for the caller to fill, or null on failure. The pointer goes
// stale when the record is replaced or the area changes.
char* ByteStream::AddBuffer(std::string_view key, uint64_t size)
{
    if (m_view)
        return nullptr;
    if (WritesInPlace()) {
        int64_t position = WriteAlloc(key, dt_buffer, size);
        return position < 0 ? nullptr : m_records[position].GetValue();
    }
    ByteStreamBuffer* stored = AddRecord(ByteStreamBuffer(key, dt_buffer, size));
    return stored ? stored->GetValue() : nullptr;
}

// ---------------------------------------------------------------- typed adders and getters

template <class Fill>
void ByteStream::Put(std::string_view key, ByteStreamDataType type, uint64_t valueSize, Fill fill)
{
    // The common path of the adders. On a view stream an add does nothing.
    if (m_view)
        return;
    if (WritesInPlace()) {
        int64_t position = WriteAlloc(key, type, valueSize);
        // fill runs after the area has been resized, so it must not read from addresses in this
        // stream taken earlier. It has to write exactly valueSize bytes.
        if (position >= 0)
            fill(m_records[position].GetValue());
        return;
    }
    ByteStreamBuffer record(key, type, valueSize);
    // The value is completed before AddRecord, so the stream does not hold a half-filled record.
    fill(record.GetValue());
    AddRecord(record);
}

template <class T> void ByteStream::AddScalar(std::string_view key, const T& value)
{
    Put(key, ByteStreamElement<T>::base, sizeof(T), [&](char* at) { std::memcpy(at, &value, sizeof(T)); });
}

template <class T> bool ByteStream::GetScalar(std::string_view key, T& value) const
{
    const ByteStreamBuffer* record = GetRecord(key);
    // The type must match exactly and is not converted: a value added as int32_t cannot be read as
    // int64_t. On failure the caller's value stays as it was.
    if (!record || record->GetType() != ByteStreamElement<T>::base || !record->HasHeader() ||
        record->GetValueSize() != sizeof(T))
        return false;
    // The value follows a key of any length, so its address may not suit T; memcpy does not mind.
    std::memcpy(&value, record->GetValue(), sizeof(T));
    return true;
}

bool ByteStream::GetBool(std::string_view key, bool& value) const
{
    // Read as uint8_t, with any value but 0 taken as true.
    uint8_t byte;
    if (!GetScalar(key, byte))
        return false;
    value = byte != 0;
    return true;
}

bool ByteStream::GetChar(std::string_view key, char& value) const
{
    // char is a type of its own in C++, apart from int8_t, so the value is read as int8_t and
    // converted.
    int8_t byte;
    if (!GetScalar(key, byte))
        return false;
    value = static_cast<char>(byte);
    return true;
}

void ByteStream::PutBytes(std::string_view key, ByteStreamDataType type, const void* data, uint64_t length)
{
    Put(key, type, length, [&](char* at) {
        // With length 0 the address may be null, which memcpy does not allow.
        if (length > 0)
            std::memcpy(at, data, length);
    });
}

void ByteStream::AddString(std::string_view key, std::string_view value)
{
    PutBytes(key, dt_string, value.data(), value.size());
}

void ByteStream::AddBuffer(std::string_view key, const AppCore::CharBuffer& buffer)
{
    PutBytes(key, dt_buffer, buffer.data, buffer.size);
}

void ByteStream::AddBuffer(std::string_view key, const void* data, uint64_t length)
{
    PutBytes(key, dt_buffer, data, length);
}

void ByteStream::AddStream(std::string_view key, const ByteStream& stream)
{
    if (&stream == this) {
        // Adding changes this stream's form, so it is taken before the add.
        AppCore::CharBuffer form(m_streamSize);
        GetStream(form.data);
        PutBytes(key, dt_stream, form.data, form.size);
        return;
    }
    // The size is taken before fill runs and must match what GetStream writes, so the added stream
    // may not change in between.
    Put(key, dt_stream, stream.GetStreamSize(), [&](char* at) { stream.GetStream(at); });
}

bool ByteStream::GetString(std::string_view key, std::string& value) const
{
    const ByteStreamBuffer* record = GetRecord(key);
    if (!record || record->GetType() != dt_string || !record->HasHeader())
        return false;
    // The length comes from the record, so zero bytes inside the text are kept.
    value.assign(record->GetValue(), record->GetValueSize());
    return true;
}

bool ByteStream::GetBuffer(std::string_view key, AppCore::CharBuffer& buffer) const
{
    uint64_t length = 0;
    const char* value = GetBufferPtr(key, length);
    // GetBufferPtr gives null for an empty buffer too, so an empty record reads as false, like a
    // missing one.
    if (!value)
        return false;
    buffer.Resize(length);
    std::memcpy(buffer.data, value, length);
    return true;
}

// The destination must have room for the whole value; GetRecordValueSize tells how much that is.
bool ByteStream::GetBuffer(std::string_view key, void* destination) const
{
    uint64_t length = 0;
    const char* value = GetBufferPtr(key, length);
    if (!value)
        return false;
    std::memcpy(destination, value, length);
    return true;
}

// Gives the address inside the record without copying. It holds as long as the record keeps its
// memory, and length is 0 whenever null is returned.
char* ByteStream::GetBufferPtr(std::string_view key, uint64_t& length) const
{
    const ByteStreamBuffer* record = GetRecord(key);
    length = 0;
    if (!record || record->GetType() != dt_buffer || !record->HasHeader())
        return nullptr;
    length = record->GetValueSize();
    return length > 0 ? record->GetValue() : nullptr;
}

bool ByteStream::GetStream(std::string_view key, ByteStream& target) const
{
    const ByteStreamBuffer* record = GetRecord(key);
    // Loading resets the target, so reading into this same stream would drop the record being
    // read.
    if (!record || &target == this || !record->HasHeader())
        return false;
    const char* value = record->GetValue();
    uint64_t size = record->GetValueSize();
    bool nested = record->GetType() == dt_stream && size > 0;
    // A plain buffer is accepted as well when its count and last position fit a binary form.
    bool packed = record->GetType() == dt_buffer && ValidateStream(value, size);
    if (!nested && !packed)
        return false;
    // A target that is a view will point into this stream's record, which must then outlive it.
    return target.LoadStream(value, size);
}

template <class T> void ByteStream::AddVector(std::string_view key, const std::vector<T>& values)
{
    // The size and the bytes come from two functions that have to agree, because the record is
    // allocated from the first and filled by the second.
    Put(key, VectorCode<T>, ByteStreamBuffer::VectorValueSize(values),
        [&](char* at) { ByteStreamBuffer::WriteVectorValue(at, values); });
}

template <class T> bool ByteStream::GetVector(std::string_view key, std::vector<T>& values) const
{
    const ByteStreamBuffer* record = GetRecord(key);
    if (!record || record->GetType() != VectorCode<T>)
        return false;
    return record->GetVectorValue(values);
}

template <class T> void ByteStream::AddVector2D(std::string_view key, const std::vector<std::vector<T>>& rows)
{
    Put(key, Vector2DCode<T>, ByteStreamBuffer::Vector2DValueSize(rows),
        [&](char* at) { ByteStreamBuffer::WriteVector2DValue(at, rows); });
}

template <class T> bool ByteStream::GetVector2D(std::string_view key, std::vector<std::vector<T>>& rows) const
{
    const ByteStreamBuffer* record = GetRecord(key);
    if (!record || record->GetType() != Vector2DCode<T>)
        return false;
    return record->GetVector2DValue(rows);
}

void ByteStream::AddStreamVector(std::string_view key, const std::vector<ByteStream>& streams)
{
    // The value has the shape of a stream's form: count, n + 1 offsets, then the elements. Two
    // empty streams take 16 + 16 + 32 = 64 bytes.
    uint64_t size = 16 + 8 * streams.size();
    for (const auto& stream : streams)
        size += stream.GetStreamSize();
    Put(key, dt_stream_vector, size, [&](char* at) {
        Store64(at, streams.size());
        ByteStreamBuffer::WriteOffsetTable(
            at + 8, streams.size(), [&](uint64_t i) { return streams[i].GetStreamSize(); },
            [&](uint64_t i, char* to) { streams[i].GetStream(to); });
    });
}

void ByteStream::AddBufferVector(std::string_view key, const std::vector<const void*>& addresses,
                                 const std::vector<uint64_t>& lengths)
{
    // Addresses and lengths are paired by index; lists of different sizes add nothing.
    if (addresses.size() != lengths.size())
        return;
    uint64_t size = 16 + 8 * lengths.size();
    for (uint64_t length : lengths)
        size += length;
    Put(key, dt_buffer_vector, size, [&](char* at) {
        Store64(at, lengths.size());
        ByteStreamBuffer::WriteOffsetTable(
            at + 8, lengths.size(), [&](uint64_t i) { return lengths[i]; },
            [&](uint64_t i, char* to) { std::memcpy(to, addresses[i], lengths[i]); });
    });
}

// Reads a value made of a count, offsets and elements, and lets make turn each address and length
// into an element.
template <class T, class Make>
bool ByteStream::ReadElements(std::string_view key, ByteStreamDataType type, std::vector<T>& out, Make make) const
{
    const ByteStreamBuffer* record = GetRecord(key);
    if (!record || record->GetType() != type || !record->IsWellFormed())
        return false;
    std::vector<const char*> addresses;
    std::vector<uint64_t> lengths;
    // Cleared after the type check: a missing or differently typed record leaves out as it was,
    // while an unreadable offset table leaves it empty.
    out.clear();
    if (!record->GetOffsetElements(addresses, lengths))
        return false;
    out.reserve(addresses.size());
    for (size_t i = 0; i < addresses.size(); ++i)
        out.push_back(make(addresses[i], lengths[i]));
    return true;
}

bool ByteStream::GetStreamVector(std::string_view key, std::vector<ByteStream>& streams) const
{
    return ReadElements(key, dt_stream_vector, streams, [&](const char* at, uint64_t length) {
        // The elements are views if this stream is one; they then point into its memory and must
        // not outlive it.
        ByteStream stream(m_view);
        if (length > 0)
            stream.LoadStream(at, length);
        return stream;
    });
}

bool ByteStream::GetBufferVector(std::string_view key, std::vector<const char*>& addresses,
                                 std::vector<uint64_t>& lengths) const
{
    const ByteStreamBuffer* record = GetRecord(key);
    if (!record || record->GetType() != dt_buffer_vector || !record->IsWellFormed())
        return false;
    // The addresses lead into the record itself; the overload below copies the bytes instead.
    return record->GetOffsetElements(addresses, lengths);
}

bool ByteStream::GetBufferVector(std::string_view key, std::vector<AppCore::CharBuffer>& buffers) const
{
    return ReadElements(key, dt_buffer_vector, buffers, [](const char* at, uint64_t length) {
        AppCore::CharBuffer buffer(length);
        if (length > 0)
            std::memcpy(buffer.data, at, length);
        return buffer;
    });
}

// ---------------------------------------------------------------- debug listing

namespace {

// Texts are listed up to their first zero byte, keys included.
void AddSummary(std::string& out, const ByteStreamBuffer& record)
{
    std::string key(record.GetKey());
    out += "Type: ";
    out += ByteStreamDataStrings[record.GetType()];
    out += ", Key: ";
    out += key.c_str();
    out += ", Values Size: " + std::to_string(record.GetValueSize()) + ", Entry Size " +
           std::to_string(record.GetSize()) + "\n";
}

// The value part of a listed record; reserved codes add nothing at all.
void AddValue(std::string& out, const ByteStreamBuffer& record, int indent)
{
    uint8_t code = record.GetType();
    std::string text;
    bool known = true;
    if (code >= dt_int8 && code <= dt_double)
        text = record.ScalarValueToString();
    else if (code == dt_string)
        text = record.ValueToString();
    else if (code >= dt_int8_vector && code <= dt_string_vector)
        VisitByteStreamElement(code - 17, [&](auto zero) {
            // The parameter serves to pass the element type; its value is not used.
            text = record.VectorValueToString<decltype(zero)>();
        });
    else if (code >= dt_int8_vector2D && code <= dt_string_vector2D)
        VisitByteStreamElement(code - 34, [&](auto zero) {
            text = record.Vector2DValueToString<decltype(zero)>(indent + 4);
        });
    else
        known = false;
    if (known) {
        out += text.c_str();
        out += "\n";
    } else if (code == dt_buffer) {
        out += " [Buffer of Size " + std::to_string(record.GetValueSize()) + "]\n";
    }
}

} // namespace

void ByteStream::LogInfo() const
{
    std::string out;
    for (const auto& record : m_records) {
        // AddSummary uses the type code as an index into the table of names, so a malformed record
        // is listed by its size alone.
        if (record.IsWellFormed())
            AddSummary(out, record);
        else
            out += "Malformed record, Entry Size " + std::to_string(record.GetSize()) + "\n";
    }
    DebugTraceLines(out);
}

void ByteStream::LogRecords(int indent, bool oneLine) const
{
    // Checked before the listing is built, which saves formatting all values when traces are off.
    if (!DebugTracesOn())
        return;
    std::string out;
    ListRecords(out, indent, oneLine);
    DebugTraceLines(out);
}

void ByteStream::LogRecord(const ByteStreamBuffer& record, int indent, bool oneLine) const
{
    if (!DebugTracesOn())
        return;
    std::string out;
    ListRecord(out, record, indent, oneLine);
    DebugTraceLines(out);
}

void ByteStream::ListRecords(std::string& out, int indent, bool oneLine) const
{
    for (const auto& record : m_records)
        ListRecord(out, record, indent, oneLine);
}

void ByteStream::ListRecord(std::string& out, const ByteStreamBuffer& record, int indent, bool oneLine) const
{
    if (!record.IsWellFormed())
        return;
    uint8_t code = record.GetType();
    std::string key(record.GetKey());
    AddBlanks(out, indent);
    bool nested = code == dt_stream || code == dt_stream_vector;
    if (oneLine) {
        out += key.c_str();
        out += " (";
        out += ByteStreamDataStrings[code];
        out += ") --> ";
        if (nested)
            out += "\n";
    } else {
        AddSummary(out, record);
        if (!nested) {
            AddBlanks(out, indent);
            // Rows of a two-dimensional vector bring their own indent, passed on by AddValue as
            // indent + 4, so no further blanks are added here.
            if (!(code >= dt_int8_vector2D && code <= dt_string_vector2D))
                AddBlanks(out, 4);
        }
    }
    if (code == dt_stream) {
        ByteStream inner(false);
        // The nested stream is looked up by key in this stream, not taken from the record passed
        // in, so that record has to be one of this stream's own.
        GetStream(record.GetKey(), inner);
        inner.ListRecords(out, indent + 4, oneLine);
    } else if (code == dt_stream_vector) {
        std::vector<ByteStream> list;
        GetStreamVector(record.GetKey(), list);
        for (size_t i = 0; i < list.size(); ++i) {
            AddBlanks(out, indent);
            out += "    ------------ [" + std::to_string(i) + "] ------------\n";
            // Nested streams are listed by recursion, 4 blanks further in at each level.
            list[i].ListRecords(out, indent + 4, oneLine);
        }
    } else {
        AddValue(out, record, indent);
    }
}

// ---------------------------------------------------------------- instances

#define BYTESTREAM_SCALAR(T)                                                   \
    template void ByteStream::AddScalar<T>(std::string_view, const T&);        \
    template bool ByteStream::GetScalar<T>(std::string_view, T&) const;
#define BYTESTREAM_VECTOR(T)                                                                       \
    template void ByteStream::AddVector<T>(std::string_view, const std::vector<T>&);               \
    template bool ByteStream::GetVector<T>(std::string_view, std::vector<T>&) const;               \
    template void ByteStream::AddVector2D<T>(std::string_view, const std::vector<std::vector<T>>&); \
    template bool ByteStream::GetVector2D<T>(std::string_view, std::vector<std::vector<T>>&) const;

// The template bodies are in this file, so other files can link only to the types instantiated
// here. Strings appear just among the vectors; a single one goes through AddString and GetString.
BYTESTREAM_SCALAR(int8_t) BYTESTREAM_SCALAR(uint8_t) BYTESTREAM_SCALAR(int16_t) BYTESTREAM_SCALAR(uint16_t)
BYTESTREAM_SCALAR(int32_t) BYTESTREAM_SCALAR(uint32_t) BYTESTREAM_SCALAR(int64_t) BYTESTREAM_SCALAR(uint64_t)
BYTESTREAM_SCALAR(float) BYTESTREAM_SCALAR(double)
BYTESTREAM_VECTOR(int8_t) BYTESTREAM_VECTOR(uint8_t) BYTESTREAM_VECTOR(int16_t) BYTESTREAM_VECTOR(uint16_t)
BYTESTREAM_VECTOR(int32_t) BYTESTREAM_VECTOR(uint32_t) BYTESTREAM_VECTOR(int64_t) BYTESTREAM_VECTOR(uint64_t)
BYTESTREAM_VECTOR(float) BYTESTREAM_VECTOR(double) BYTESTREAM_VECTOR(std::string)
