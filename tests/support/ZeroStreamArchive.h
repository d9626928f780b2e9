// Zip archive entries that hold many zeros, made from a stream and never
// from a file of that size: a compression bomb with honest sizes, a
// few kilobytes on the disk for each mebibyte it declares.
#pragma once

#include <zip.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tarvo::test {

namespace detail {

struct ZeroStream {
    uint64_t size = 0;
    uint64_t at = 0;
};

inline zip_int64_t ReadZeros(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto& stream = *static_cast<ZeroStream*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        stream.at = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const uint64_t n = std::min<uint64_t>(length, stream.size - stream.at);
        std::memset(data, 0, n);
        stream.at += n;
        return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        auto* stat = static_cast<zip_stat_t*>(data);
        zip_stat_init(stat);
        stat->size = stream.size;
        stat->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return 2 * sizeof(int);
    case ZIP_SOURCE_FREE:
        delete &stream;
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                              ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        return -1;
    }
}

} // namespace detail

// Adds an entry of zeroes zero bytes (deflated at level, 0 libzip's own) for
// each name to archive, made anew when truncate is set, else kept with what
// it holds; false when libzip refused. Level 1 makes them three times faster
// and four times larger (about 4.5 KiB for each MiB).
inline bool AddZeroStreamEntries(const std::string& archive, const std::vector<std::string>& names, uint64_t zeroes,
                                 bool truncate = false, int level = 0)
{
    int error = 0;
    zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | (truncate ? ZIP_TRUNCATE : 0), &error);
    if (!zip)
        return false;
    for (const std::string& name : names) {
        zip_source_t* source = zip_source_function(zip, detail::ReadZeros, new detail::ZeroStream{zeroes, 0});
        const zip_int64_t index = source ? zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0 ||
            zip_set_file_compression(zip, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                     static_cast<zip_uint32_t>(level)) < 0) {
            if (source && index < 0)
                zip_source_free(source);
            zip_discard(zip);
            return false;
        }
    }
    return zip_close(zip) == 0;
}

// Writes archive with the entry name holding zeroes zero bytes (deflated);
// false when libzip refused.
inline bool WriteZeroStreamArchive(const std::string& archive, const std::string& name, uint64_t zeroes)
{
    return AddZeroStreamEntries(archive, {name}, zeroes, true);
}

} // namespace tarvo::test
