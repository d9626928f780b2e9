// Random stored dataframes for the calibration and for development.
#include "tools/TestFileGen.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <type_traits>

#include "app/user_AppDataIO.h"
#include "core/system/FileEngine.h"
#include "core/system/ch_Tools.h"
#include "data/values/ColumnTypes.h"
#include "data/frames/FradSeams.h"
#include "data/frames/IO_Frad.h"
#include "data/values/IO_Tools.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"

namespace fs = std::filesystem;

namespace Blocks {

namespace {

// With the calibration seed at most this many rows are drawn at random; the rows after them are
// copies.
constexpr uint64_t CalibrationRows = 1000;
constexpr char WordChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                             "!\"#$%&'()*+,-./:;<=>?@[\\]^_`{|}~";
// The literal's closing zero is not a usable character, hence the minus one. FillTextColumn draws
// indexes from 0 to 93 and depends on this length.
static_assert(sizeof(WordChars) - 1 == 94);

uint64_t DrawnRows(uint64_t rows, uint32_t seed)
{
    // With the calibration seed 10000 rows give 1000 and 500 rows give 500; with another seed all
    // rows are drawn.
    return seed == CalibrationSeed ? std::min(rows, CalibrationRows) : rows;
}

// The file width of one row of a column: text-like columns are 10-byte
// offset-and-length cells, as the dataframe reader lays them out.
int32_t RowWidth(int32_t type)
{
    // An unknown type id must not index the lookup table. Its width of 0 means the column takes no
    // room in the tile file.
    if (!IsColumnTypeId(type))
        return 0;
    return column_types_lookup[type].BaseType == BaseText ? 10 : column_types_lookup[type].Width;
}

// Rounds up to a multiple of 4: 10 becomes 12 and 100 stays 100. Widening to 32 bits first lets
// 65535 become 65536 without overflow.
uint32_t RoundedTextLength(uint16_t maxTextLength) { return (uint32_t(maxTextLength) + 3u) / 4u * 4u; }

// A file name without folders, and a relative path that stays inside the
// project once resolved: a configuration read from a project file must not
// make the generator write anywhere else.
bool InsideProject(const fs::path& project, const std::string& relPath, const std::string& name)
{
    // Both kinds of slash are refused on all platforms, so the name cannot add a folder when it is
    // joined to the path.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos)
        return false;
    const fs::path rel(relPath);
    // The root name is tested separately because a Windows path such as "C:x" names a drive and
    // still counts as relative. Without an open project there is no folder to write under, so that
    // is refused too.
    if (project.empty() || rel.empty() || rel.is_absolute() || rel.has_root_name())
        return false;
    // A ".." is refused wherever it stands, even in a path like "a/../b" that would resolve inside
    // the project.
    for (const fs::path& part : rel)
        if (part == "..")
            return false;
    return true;
}

// Copies bytes instead of writing through a typed pointer, because column blocks need not be
// aligned: three rows of a 10-byte text column make the next block start 30 bytes later.
template <class T>
void Store(char* at, T value)
{
    std::memcpy(at, &value, sizeof(T));
}
template <class T>
T Load(const char* at)
{
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}

} // namespace

float RandomDraws::Canonical()
{
    const float value = static_cast<float>(m_engine()) * 0x1p-32f;
    // Rounding to float can turn the highest draws into exactly 1. They are pulled back to the
    // largest float below 1, so the result stays in the range from 0 up to but excluding 1.
    return value >= 1.0f ? 0.99999994f : value;
}

double RandomDraws::Canonical64()
{
    // The two halves are drawn in separate statements to fix their order; within one expression
    // the compiler could choose it, and the same seed could then give different values.
    const uint64_t low = m_engine();
    const uint64_t high = m_engine();
    const double value = static_cast<double>(low | (high << 32)) * 0x1p-64;
    return value >= 1.0 ? std::nextafter(1.0, 0.0) : value;
}

// Uses the polar method, which yields two independent values per accepted point. The second is
// kept for the next call, which then takes nothing from the engine, so the results depend on the
// order of calls.
float RandomDraws::Normal()
{
    if (m_haveSpare) {
        m_haveSpare = false;
        return m_spare;
    }
    float x, y, s;
    // Points outside the unit circle are drawn again, and so is the exact centre, where the
    // logarithm and the division below have no finite result.
    do {
        x = 2.0f * Canonical() - 1.0f;
        y = 2.0f * Canonical() - 1.0f;
        s = x * x + y * y;
    } while (s > 1.0f || s == 0.0f);
    // For x = y = 0.5, s is 0.5 and the scale about 1.665, so the call returns about 0.833 and
    // keeps the same for the next.
    const float scale = std::sqrt(-2.0f * std::log(s) / s);
    m_spare = y * scale;
    m_haveSpare = true;
    return x * scale;
}

template <class T>
void FillNumericColumn(char* block, uint64_t rows, uint32_t seed, T low, T high, float nullShare, T nullValue)
{
    if (rows == 0)
        return;
    RandomDraws draws(seed);
    const uint64_t drawn = DrawnRows(rows, seed);
    // Starting at 0 means the last calibration row becomes at least 1, even when the drawn values
    // are all negative or null.
    T largest = 0;
    for (uint64_t r = 0; r < drawn; ++r) {
        T value = nullValue;
        // One draw is spent here per row whatever the share. A share of 0 never gives a null and a
        // share of 1 always does, since the draw is below 1.
        if (!(nullShare > draws.Canonical())) {
            if constexpr (std::is_integral_v<T>)
                value = draws.UniformInt<T>(low, high);
            else if constexpr (std::is_same_v<T, float>)
                value = low + (high - low) * draws.Canonical();
            else
                value = low + (high - low) * static_cast<T>(draws.Canonical64());
            // Nulls do not take part, so the null marker cannot become the largest value.
            largest = std::max(largest, value);
        }
        Store(block + r * sizeof(T), value);
    }
    if (seed != CalibrationSeed)
        return;
    // Repeating the drawn rows keeps 10M-row tables as fast to make as 1000 rows.
    for (uint64_t r = drawn; r < rows; ++r)
        std::memcpy(block + r * sizeof(T), block + (r - drawn) * sizeof(T), sizeof(T));
    // The last row is overwritten with a value above the drawn ones: a largest value of 99990
    // gives 99991. This also happens in tables short enough to have no copied rows. The early
    // return for zero rows keeps the index valid.
    Store(block + (rows - 1) * sizeof(T), static_cast<T>(largest + 1));
}

// The template's body is in this source file, so the types that other files may call it with have
// to be instantiated here.
template void FillNumericColumn<int32_t>(char*, uint64_t, uint32_t, int32_t, int32_t, float, int32_t);
template void FillNumericColumn<int64_t>(char*, uint64_t, uint32_t, int64_t, int64_t, float, int64_t);
template void FillNumericColumn<float>(char*, uint64_t, uint32_t, float, float, float, float);
template void FillNumericColumn<double>(char*, uint64_t, uint32_t, double, double, float, double);

// The block holds all 8-byte offsets first and then all 2-byte lengths, 10 bytes a row as RowWidth
// counts them. For 3 rows the offsets fill bytes 0 to 23 and the lengths 24 to 29. The result is
// the number of heap bytes this column used, by which the caller moves on.
uint64_t FillTextColumn(char* block, char* heapPos, uint64_t rows, uint64_t startOffset, uint32_t seed,
                        float nullShare, uint16_t maxTextLength, uint16_t meanWordLength)
{
    if (rows == 0)
        return 0;
    RandomDraws draws(seed);
    const uint64_t drawn = DrawnRows(rows, seed);
    char* const heap = heapPos - startOffset; // offsets count from the heap's start
    char* const lengths = block + rows * 8;
    uint64_t p = startOffset;
    auto setCell = [&](uint64_t r, uint64_t offset, uint16_t length) {
        Store<uint64_t>(block + r * 8, offset);
        Store<uint16_t>(lengths + r * 2, length);
    };
    for (uint64_t r = 0; r < drawn; ++r) {
        char* text = heap + p;
        if (nullShare > draws.Canonical()) {
            // A null is one zero byte with length 1, which keeps it distinct from an empty text of
            // length 0.
            text[0] = 0;
            setCell(r, p, 1);
            p += 1;
            continue;
        }
        // The target is a length limit for this row. Raising a maximum of 0 to 1 keeps the range
        // of the draw valid.
        const uint32_t target = draws.UniformInt<uint32_t>(1, std::max<uint16_t>(maxTextLength, 1));
        uint32_t k = 0, words = 0;
        for (;;) {
            // Word lengths spread around the mean with a deviation of 2, and the fraction is cut
            // off: a mean of 10 and a draw of 1.7 give 13.
            const uint16_t v = static_cast<uint16_t>(
                static_cast<int32_t>(2.0f * draws.Normal() + static_cast<float>(meanWordLength)));
            // A word that does not fit ends the text. With a target of 20 and words of 10 and 12,
            // k is 11 after the blank, 23 would be too long, and k returns to 10. If the first
            // word is already too long, the cell stays empty.
            if (k + v > target) {
                if (words > 0)
                    --k; // drop the blank after the last word
                break;
            }
            for (uint16_t i = 0; i < v; ++i)
                text[k + i] = WordChars[draws.UniformInt<int>(0, 93)];
            k += v;
            ++words;
            if (k >= target)
                break;
            // The blank is reached only while k is below the target, so the text never grows past
            // it and its length fits in 16 bits.
            text[k++] = ' ';
            if (k >= target)
                break;
        }
        setCell(r, p, static_cast<uint16_t>(k));
        p += k;
    }
    if (seed == CalibrationSeed) {
        for (uint64_t r = drawn; r < rows; ++r) {
            // The source row may itself be a copy: row 2500 repeats row 1500, which repeats row
            // 500.
            const uint64_t from = Load<uint64_t>(block + (r - drawn) * 8);
            const uint16_t length = Load<uint16_t>(lengths + (r - drawn) * 2);
            // Each copy gets its own bytes instead of sharing the offset. The change to the last
            // row below would otherwise show in the row it was copied from.
            std::memmove(heap + p, heap + from, length);
            setCell(r, p, length);
            p += length;
        }
        // Raising the first byte makes the last row differ from the row it repeats. An empty text
        // has no byte of its own, and the byte at its offset may belong to another cell.
        if (Load<uint16_t>(lengths + (rows - 1) * 2) > 0)
            ++heap[Load<uint64_t>(block + (rows - 1) * 8)];
    }
    return p - startOffset;
}

bool GenerateFRADFiles(DataSConfig* config, uint64_t rows, float nullShare, const std::vector<int32_t>& types,
                       uint32_t seed, uint16_t maxTextLength, uint16_t meanWordLength)
{
    config->NbRows = rows;
    config->NbCols = types.size();
    config->ColTypes = types;
    // Names and sizes are appended below, so entries from an earlier use of this configuration
    // have to go first.
    config->ColNames.clear();
    config->ColSizes.clear();

    RandomDraws draws(seed);
    std::vector<uint64_t> offsets;
    std::vector<uint32_t> seeds;
    uint64_t rowWidth = 0, textColumns = 0;
    for (size_t j = 0; j < types.size(); ++j) {
        config->ColNames.push_back("Column " + IO_Tools::GetA1ColumnName(static_cast<int64_t>(j) + 1));
        // Offsets add up the widths of one row, and a column's block starts at rows times its
        // offset. With 1000 rows, a leading text column takes bytes 0 to 9999 and the next block
        // starts at 10000.
        offsets.push_back(rowWidth);
        if (types[j] == TypeText) {
            // For text the size is the rounded maximum length, not the 10 bytes that the cell
            // takes in the tile file.
            config->ColSizes.push_back(static_cast<int32_t>(RoundedTextLength(maxTextLength)));
            ++textColumns;
        } else {
            config->ColSizes.push_back(IsColumnTypeId(types[j]) ? column_types_lookup[types[j]].Width : 0);
        }
        rowWidth += static_cast<uint64_t>(RowWidth(types[j]));
        // The calibration seed is handed on unchanged because the fill functions recognise it by
        // value. Any other seed is expanded into one per column, so columns of the same type do
        // not repeat each other.
        seeds.push_back(seed == CalibrationSeed ? CalibrationSeed : draws.UniformInt<uint32_t>(0, 0xFFFFFFFFu));
    }

    SheetManager* sheets = SMGR();
    const fs::path project = sheets ? sheets->ProjectPath() : fs::path();
    // This check has to come before the first file is created. The configuration has already been
    // filled by then, also when the table is refused.
    if (!InsideProject(project, config->Path, config->Name)) {
        Report::Warning(PrintfText("GenerateFRADFiles - Refused a table outside the project: %s", config->Path.c_str()));
        return false;
    }
    const fs::path folder = (project / config->Path).parent_path();
    const std::string base = (folder / config->Name).string();

    const bool mapped = AppCore::ADIO ? AppCore::ADIO->UseMemoryMap : true;
    AppCore::FileEngine tileFile(mapped), otherFile(mapped);
    auto create = [](AppCore::FileEngine& file, const std::string& path, uint64_t size) {
        // At least one byte is requested, so a table without rows or without text still gets its
        // files.
        if (file.NewFile(path, std::max<uint64_t>(size, 1)))
            return true;
        Report::Error(PrintfText("GenerateFRADFiles - Failed to create new file: %s", path.c_str()));
        return false;
    };
    if (!create(tileFile, base + ".cTile", rows * rowWidth) || !create(otherFile, base + ".cSort", rows * 4) ||
        !create(otherFile, base + ".cFilt", 1))
        return false;

    // The text length is known only after the draws, so the heap is reserved for the longest case:
    // 1000 rows, one text column and a maximum of 100 take 100000 bytes. The .cMint file is
    // created later with the size really used.
    AppCore::CharBuffer heap(std::max<uint64_t>(RoundedTextLength(maxTextLength) * rows * textColumns, 1));
    uint64_t heapBytes = 0;
    char* const tile = tileFile.GetData();
    for (size_t j = 0; j < types.size(); ++j) {
        char* block = tile + rows * offsets[j];
        switch (types[j]) {
        case TypeInt:
            FillNumericColumn<int32_t>(block, rows, seeds[j], -100000, 100000, nullShare, _null_value_int);
            break;
        case TypeBigInt:
            FillNumericColumn<int64_t>(block, rows, seeds[j], -100000, 100000, nullShare, _null_value_bigint);
            break;
        case TypeFloat:
            FillNumericColumn<float>(block, rows, seeds[j], -100000.0f, 100000.0f, nullShare, _null_value_float);
            break;
        case TypeBigFloat:
            // The null marker is defined by its bits, so it is reinterpreted; a numeric conversion
            // would give a different pattern.
            FillNumericColumn<double>(block, rows, seeds[j], -100000.0, 100000.0, nullShare,
                                      std::bit_cast<double>(_null_value_bigfloat_bits));
            break;
        case TypeText:
            // Text columns share one heap. Each starts where the previous one ended, and its
            // offsets count from the start of the heap, not of the column.
            heapBytes += FillTextColumn(block, heap.data + heapBytes, rows, heapBytes, seeds[j], nullShare,
                                        maxTextLength, meanWordLength);
            break;
        default:
            break; // other types are reserved and left zero
        }
    }

    if (!create(otherFile, base + ".cMint", heapBytes))
        return false;
    if (heapBytes > 0)
        std::memcpy(otherFile.GetData(), heap.data, heapBytes);
    tileFile.ClearAll();
    otherFile.ClearAll();
    config->Resize(static_cast<int32_t>(config->NbCols));
    return true;
}

std::unique_ptr<IO_Frad> MakeRandomFRAD(uint64_t rows, float nullShare, std::vector<int32_t> types, uint32_t seed,
                                        uint16_t maxTextLength, uint16_t meanWordLength)
{
    const FradHubFields hub = FradSeams::HubFields();
    const fs::path temp = AppCore::ADIO ? AppCore::ADIO->ProjectTempFolder : fs::path(hub.ProjectTempFolder);
    SheetManager* sheets = SMGR();
    const fs::path project = sheets ? sheets->ProjectPath() : fs::path();

    // The time stamp alone repeats within a second, and the calibration makes
    // several tables a second: a counter keeps the earlier table's files.
    const std::string stamp = "tmp_" + SheetManager::GetTStamp();
    std::string name = stamp;
    // Names run as the stamp, then the stamp with _2, _3 and so on. Testing the .cTile file is
    // enough because the generator creates it before the others.
    for (int n = 2; fs::exists(temp / (name + ".cTile")); ++n)
        name = stamp + "_" + std::to_string(n);

    DataSConfig config;
    config.Name = name;
    // The generator joins this path to the project folder again, so it must be relative. A
    // temporary folder outside the project gives a path with "..", which InsideProject refuses.
    config.Path = (temp / (name + ".cTile")).lexically_relative(project).generic_string();
    GenerateFRADFiles(&config, rows, nullShare, types, seed, maxTextLength, meanWordLength);

    auto reader = std::make_unique<IO_Frad>(temp.string(), hub.MappedFiles, hub.FilterListTextLength);
    reader->Connect(&config);
    return reader;
}

void MakeRandomDF(uint64_t rows, float nullShare, const std::vector<int32_t>& types, uint32_t seed,
                  uint16_t maxTextLength, uint16_t meanWordLength)
{
    SheetManager* sheets = SMGR();
    if (!sheets)
        return;
    // The new sheet's tab goes where the user is: the active pane's tab set.
    const int pane = AppCore::ADIO ? AppCore::ADIO->SavedSettings.SelectedSheet : 0;
    const std::string name = sheets->NewSheet(SheetManager::DataSheet, pane, {"", "", ""}, "", -1);
    DataSConfig* config = sheets->GetDSheetP(name);
    if (!config)
        return;
    // The generator fills the configuration obtained from the sheet manager directly, and the tab
    // is selected only after its files have been generated.
    GenerateFRADFiles(config, rows, nullShare, types, seed, maxTextLength, meanWordLength);
    sheets->SelectTabName(name, -1);
    for (int i = 0; i < 2; ++i)
        sheets->Services().SendAppMessage("SKIP", "", {});
}

} // namespace Blocks
