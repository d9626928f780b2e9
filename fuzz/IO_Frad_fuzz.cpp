// libFuzzer target for the stored dataframe reader: the input describes a
// configuration (columns, types, sizes, formats, row count, sort and filter
// state) and carries the bytes of its cell, text, sort and filter files; the
// reader connects to them and every read is asked of what connected: rows as
// text, formatted cells, copies into slots, text references, tiles.
// Fuzz sources: sheets/tiles/FormatDecoder.cpp data core
#include "data/values/ColumnTypes.h"
#include "data/frames/FradSeams.h"
#include "data/frames/IO_Frad.h"
#include "data/values/FormatCode.h"
#include "fuzz/ScratchFolder.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::filesystem::path g_fradFolder;

// Reads the input front to back; past its end every read gives zeros.
struct FradInput {
    const unsigned char* data;
    size_t size;
    size_t at = 0;
    unsigned Byte() { return at < size ? data[at++] : 0; }
    unsigned Word()
    {
        const unsigned low = Byte();
        return low | (Byte() << 8);
    }
    std::string Bytes(size_t n)
    {
        n = std::min(n, size - std::min(at, size));
        std::string out(reinterpret_cast<const char*>(data + at), n);
        at += n;
        return out;
    }
};

void WriteFradFile(const std::string& name, const std::string& bytes)
{
    if (std::FILE* f = std::fopen((g_fradFolder / name).string().c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
}

const char* const kFradFormats[] = {"", "#,##0.00", "0.0%", "yyyy-mm-dd", "@", "0.00E+00", "[Red]0;0", "hh:mm:ss"};
const int32_t kFradTypes[] = {TypeNull, TypeInt, TypeBigInt, TypeFloat, TypeBigFloat, TypeText, TypeDatetime, 7, 11};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size)
{
    if (g_fradFolder.empty()) {
        g_fradFolder = std::filesystem::temp_directory_path() / ("tarvo_fuzz_frad_" + std::to_string(::getpid()));
        fuzzsupport::RemoveAtExit(g_fradFolder);
        std::filesystem::create_directories(g_fradFolder);
        // Cells render through their format codes, as in the program.
        FradSeams::SetCellFormatter([](const std::string& value, const std::string& code, std::string& out,
                                       int& colour, bool& colourSet, bool& applied) {
            static FormatCode formatter;
            formatter.ApplyFormat(value, code, out, colour, colourSet, applied);
        });
    }
    FradInput in{data, size};
    FradSource source;
    source.Name = "f";
    source.NbCols = 1 + in.Byte() % 6;
    const unsigned flags = in.Byte();
    source.NbRows = in.Word();
    source.NbRows |= static_cast<uint64_t>(in.Byte()) << 16;
    for (uint64_t c = 0; c < source.NbCols; ++c) {
        source.ColNames.push_back("c" + std::to_string(c));
        const int32_t type = kFradTypes[in.Byte() % std::size(kFradTypes)];
        source.ColTypes.push_back(type);
        // Mostly the size the type has, so that most inputs get past Connect;
        // now and then any size at all.
        const unsigned sizeByte = in.Byte();
        source.ColSizes.push_back((sizeByte & 0xC0) == 0 ? static_cast<int32_t>(static_cast<int8_t>(sizeByte << 2))
                                  : ColumnBaseTypeOf(type) == BaseText ? static_cast<int32_t>(sizeByte & 0x3F)
                                                                       : column_types_lookup[type].Width);
        ColumnFormat format;
        format.Code = kFradFormats[in.Byte() % std::size(kFradFormats)];
        source.ColFormat.push_back(format);
    }
    if (flags & 2)
        source.SortDir = {0, (flags & 4) ? -1 : 1};
    if (flags & 8)
        source.FilterCol = {0};
    const size_t tileBytes = in.Word(), mintBytes = in.Word(), sortBytes = in.Word();
    WriteFradFile("f.cTile", in.Bytes(tileBytes));
    WriteFradFile("f.cMint", in.Bytes(mintBytes));
    WriteFradFile("f.cSort", in.Bytes(sortBytes));
    WriteFradFile("f.cFilt", in.Bytes(size));

    IO_Frad frad(g_fradFolder.string(), (flags & 1) != 0, 20);
    frad.Connect(&source);
    if (!frad.IsConnected())
        return 0;
    const uint64_t rows = std::min<uint64_t>(frad.GetNbRows(), 24);
    std::string text;
    int colour = 0;
    for (uint64_t r = 0; r < rows; ++r) {
        (void)frad.GetRowString(r);
        for (uint64_t c = 0; c < frad.NbCols; ++c)
            frad.GetFormattedCell(r, c, text, colour);
    }
    std::vector<std::vector<std::string>> tile;
    frad.FillTile(0, static_cast<int>(rows), tile);
    for (uint64_t c = 0; c < frad.NbCols; ++c) {
        const bool isText = ColumnBaseTypeOf(frad.ColTypes[c]) == BaseText;
        const int width = isText ? 10 : std::max(frad.ColSizes[c], 1);
        std::vector<char> slots(rows * static_cast<uint64_t>(std::max(width, frad.ColSizes[c])) + 16);
        frad.CopyToBuffer(slots.data(), 0, rows, c, isText ? 10 : 0, isText);
        (void)frad.CopyToVectorInternal(0, static_cast<int64_t>(rows), static_cast<int64_t>(c));
        if (isText) {
            std::vector<uint64_t> offsets(rows);
            std::vector<uint16_t> lengths(rows);
            frad.GetTextInfo(offsets.data(), lengths.data(), 0, rows, c);
        }
        (void)frad.GetMintFileRange(c);
    }
    return 0;
}
