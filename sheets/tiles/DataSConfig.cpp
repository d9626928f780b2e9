// Data-sheet configuration: its JSON forms, the dataframe file family and
// the layout operations the dataframe code calls.
#include "sheets/tiles/DataSConfig.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <system_error>

#include "core/basics/JsonReader.h"
#include "core/basics/JsonWriter.h"
#include "core/basics/StringLib.h"
#include "core/system/ch_FileSystem.h"
#include "data/values/ColumnTypes.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/tiles/EngineHost.h"

namespace fs = std::filesystem;

namespace Blocks {

namespace {

// Loads and saves the record of a data sheet, adapts its column layout, and renames, copies or
// deletes the files that belong to it. Loading takes one of two paths: current records are read
// straight into DataSConfig, older ones go through V34DSConfig and ImportLegacy, and both end in
// Resize, which brings the column lists to one length. The file operations pass IsValidFile to
// SheetFiles as the test of ownership, so they depend on the Name held at that moment. When the
// columns are replaced, ClearDataframe sets the old ones aside and CarryOverLast later brings
// matching formats back.
void ForwardSlashes(std::string& path) { std::replace(path.begin(), path.end(), '\\', '/'); }

void WriteColumnFormats(JsonWriter& writer, const char* key, std::vector<ColumnFormat>& formats)
{
    // An empty list writes no key at all, so a reader finds nothing and leaves its own list alone.
    if (formats.empty())
        return;
    writer.add_name(key);
    writer.begin_array();
    for (ColumnFormat& format : formats) {
        writer.begin();
        writer.make_pair("Code", format.Code);
        writer.make_pair("Formula", format.Formula);
        writer.make_pair("Theme", format.Theme);
        writer.make_pair("Reference", format.Reference);
        writer.make_pair("DisplayName", format.DisplayName);
        writer.end();
    }
    writer.end_array();
}

// An array whose elements are all objects replaces the list (an empty array
// too); anything else leaves it as it was and gives false.
bool ReadColumnFormats(JsonReader& reader, const char* key, std::vector<ColumnFormat>& formats)
{
    simdjson::dom::element value;
    simdjson::dom::array array;
    if (!reader.valid || !reader.find(key, value) || value.get(array) != simdjson::SUCCESS)
        return false;
    // All elements are checked before any is read, so a mixed array changes nothing.
    for (simdjson::dom::element item : array)
        if (!item.is_object())
            return false;
    // The reader looks keys up in its current element. It is pointed at each array item in turn
    // and must be set back, or the caller's next keys would be sought inside the last format.
    const simdjson::dom::element saved = reader.current;
    std::vector<ColumnFormat> read;
    for (simdjson::dom::element item : array) {
        reader.current = item;
        ColumnFormat format;
        reader.make_pair("Code", format.Code);
        reader.make_pair("Formula", format.Formula);
        reader.make_pair("Theme", format.Theme);
        reader.make_pair("Reference", format.Reference);
        reader.make_pair("DisplayName", format.DisplayName);
        read.push_back(std::move(format));
    }
    reader.current = saved;
    // The list is replaced only now, after every item has been read.
    formats = std::move(read);
    return true;
}

// Formats of older forms: "<key>s" as objects, or "<key>" as format codes.
void ReadOlderColumnFormats(JsonReader& reader, const std::string& key, std::vector<ColumnFormat>& formats)
{
    // For the key "ColFormat" this tries "ColFormats" first; the plain codes are read only if that
    // gives no list of objects.
    if (ReadColumnFormats(reader, (key + "s").c_str(), formats))
        return;
    std::vector<std::string> codes;
    simdjson::dom::element value;
    simdjson::dom::array array;
    if (!reader.valid || !reader.find(key.c_str(), value) || value.get(array) != simdjson::SUCCESS)
        return;
    for (simdjson::dom::element item : array)
        if (!item.is_string())
            return;
    reader.make_pair(key.c_str(), codes);
    // Every entry starts from the defaults, so a list of two codes gives two formats in which only
    // Code is filled.
    formats.assign(codes.size(), ColumnFormat{});
    for (size_t i = 0; i < codes.size(); ++i)
        formats[i].Code = codes[i];
}

// The keys the current and the legacy form share (all but the column
// formats, which need their own reading).
template <class Record>
void ReadSharedKeys(JsonReader& reader, Record& r)
{
    // Works for both records because their fields have the same names. A key added here also has
    // to be written by DataSConfig::serialize, or it is lost on the next save.
    reader.make_pair("Name", r.Name);
    reader.make_pair("SourcePath", r.SourcePath);
    reader.make_pair("SourceName", r.SourceName);
    reader.make_pair("ScrollPerc", r.ScrollPerc);
    reader.make_pair("SideScrollPerc", r.SideScrollPerc);
    reader.make_pair("IDEHeight", r.IDEHeight);
    reader.make_pair("COutHeight", r.COutHeight);
    reader.make_pair("TF", r.TF);
    reader.make_pair("Path", r.Path);
    reader.make_pair("NbCols", r.NbCols);
    reader.make_pair("NbRows", r.NbRows);
    reader.make_pair("RowHeight", r.RowHeight);
    reader.make_pair("ColumnWidths", r.ColumnWidths);
    reader.make_pair("ColNames", r.ColNames);
    reader.make_pair("ColTypes", r.ColTypes);
    reader.make_pair("ColSizes", r.ColSizes);
    reader.make_pair("ColOrder", r.ColOrder);
    reader.make_pair("SortCol", r.SortCol);
    reader.make_pair("SortDir", r.SortDir);
    reader.make_pair("FilterCol", r.FilterCol);
    // Stored paths may use backslashes: "Sheets_Dataframe\A.cTile" becomes
    // "Sheets_Dataframe/A.cTile".
    ForwardSlashes(r.SourcePath);
    ForwardSlashes(r.Path);
}

std::string FullPath(const std::string& relative)
{
    return Engine().FullPath(relative);
}

bool IsDataSDigit(char c) { return c >= '0' && c <= '9'; }

// Indexes the table directly, so the caller must have checked type with IsColumnTypeId first.
bool IsNumericType(int type) { return column_types_lookup[type].IsNumeric; }

// The extensions of one dataframe's own files besides its images.
constexpr const char* kDataframeExtensions[] = {".cTile", ".cMint", ".cSort", ".cFilt", ".formula", ".out"};

} // namespace

bool DataSConfig::IsAnyLive() const
{
    return SLib::STR_StartsWith(SourcePath, "|Server") || SLib::STR_StartsWith(SourcePath, "|Join") ||
           SLib::STR_StartsWith(SourcePath, "|Crosslink");
}

// The keys must match those of ReadSharedKeys. No "OutPath" may be written here, since that key
// alone makes the reader treat a record as legacy. FradName and the Last lists are not saved.
void DataSConfig::serialize(JsonWriter& writer)
{
    writer.make_pair("Name", Name);
    writer.make_pair("SourcePath", SourcePath);
    writer.make_pair("SourceName", SourceName);
    writer.make_pair("ScrollPerc", ScrollPerc);
    writer.make_pair("SideScrollPerc", SideScrollPerc);
    writer.make_pair("IDEHeight", IDEHeight);
    writer.make_pair("COutHeight", COutHeight);
    writer.make_pair("TF", TF);
    writer.make_pair("Path", Path);
    writer.make_pair("NbCols", NbCols);
    writer.make_pair("NbRows", NbRows);
    writer.make_pair("RowHeight", RowHeight);
    writer.make_pair("ColumnWidths", ColumnWidths);
    writer.make_pair("ColNames", ColNames);
    writer.make_pair("ColTypes", ColTypes);
    writer.make_pair("ColSizes", ColSizes);
    writer.make_pair("ColOrder", ColOrder);
    WriteColumnFormats(writer, "ColFormat", ColFormat);
    writer.make_pair("SortCol", SortCol);
    writer.make_pair("SortDir", SortDir);
    writer.make_pair("FilterCol", FilterCol);
}

void DataSConfig::serialize(JsonReader& reader)
{
    std::string outPath;
    // Only the presence of the key matters here; its value is read again by the legacy record from
    // the same object.
    if (reader.make_pair("OutPath", outPath)) {
        V34DSConfig legacy;
        legacy.serialize(reader);
        ImportLegacy(legacy);
        return;
    }
    ReadSharedKeys(reader, *this);
    ReadColumnFormats(reader, "ColFormat", ColFormat);

    // A stored count is only a claim: before lists are sized by it, it is cut
    // to what a dataframe file could hold (at least one byte per column) and
    // never beyond MaxColumns, so a corrupt file cannot ask for huge lists.
    uint64_t bound = MaxColumns;
    const std::string full = FullPath(Path);
    std::error_code ec;
    if (!full.empty() && fs::is_regular_file(full, ec)) {
        // If the size can't be read, ec is set and the bound stays at MaxColumns.
        const uint64_t size = fs::file_size(full, ec);
        if (!ec)
            bound = std::min(bound, size);
    }
    // A claim of 1,000,000 columns over a 500-byte file is cut to 500, and without a file to
    // 262,144. This comes last because it pads or cuts the lists read above and sets NbCols to
    // match.
    Resize(static_cast<int32_t>(std::min(NbCols, bound)));
}

void V34DSConfig::serialize(JsonReader& reader)
{
    ReadSharedKeys(reader, *this);
    reader.make_pair("Language", Language);
    reader.make_pair("DisplayMode", DisplayMode);
    // The result decides below whether the older keys are tried. An empty array counts as read, so
    // it does not bring older formats back.
    const bool formats = ReadColumnFormats(reader, "ColFormat", ColFormat);
    reader.make_pair("OutPath", OutPath);
    reader.make_pair("OutNbCols", OutNbCols);
    reader.make_pair("OutNbRows", OutNbRows);
    reader.make_pair("OutRowHeight", OutRowHeight);
    reader.make_pair("OutColumnWidths", OutColumnWidths);
    reader.make_pair("OutColNames", OutColNames);
    reader.make_pair("OutColTypes", OutColTypes);
    reader.make_pair("OutColSizes", OutColSizes);
    reader.make_pair("OutColOrder", OutColOrder);
    const bool outFormats = ReadColumnFormats(reader, "OutColFormat", OutColFormat);
    reader.make_pair("OutSortCol", OutSortCol);
    reader.make_pair("OutSortDir", OutSortDir);
    reader.make_pair("OutFilterCol", OutFilterCol);
    ForwardSlashes(OutPath);
    if (!formats)
        ReadOlderColumnFormats(reader, "ColFormat", ColFormat);
    if (!outFormats)
        ReadOlderColumnFormats(reader, "OutColFormat", OutColFormat);
}

// Reduces the two dataframes of a legacy record to one: the output's layout if its file exists,
// otherwise the input's.
void DataSConfig::ImportLegacy(const V34DSConfig& legacy)
{
    Name = legacy.Name;
    FradName = legacy.FradName;
    SourcePath = legacy.SourcePath;
    SourceName = legacy.SourceName;
    ScrollPerc = legacy.ScrollPerc;
    SideScrollPerc = legacy.SideScrollPerc;
    IDEHeight = legacy.IDEHeight;
    COutHeight = legacy.COutHeight;
    TF = legacy.TF;
    const std::string outFile = legacy.OutPath.empty() ? std::string() : FullPath(legacy.OutPath);
    std::error_code ec;
    // Name has to pass IsSafeName because it is built into the names of the files moved below. If
    // it fails, the input layout is taken and no file is moved.
    if (!outFile.empty() && fs::exists(outFile, ec) && SheetFiles::IsSafeName(Name)) {
        NbCols = legacy.OutNbCols;
        NbRows = legacy.OutNbRows;
        RowHeight = legacy.OutRowHeight;
        ColumnWidths = legacy.OutColumnWidths;
        ColNames = legacy.OutColNames;
        ColTypes = legacy.OutColTypes;
        ColSizes = legacy.OutColSizes;
        ColOrder = legacy.OutColOrder;
        ColFormat = legacy.OutColFormat;
        SortCol = legacy.OutSortCol;
        SortDir = legacy.OutSortDir;
        FilterCol = legacy.OutFilterCol;
        // The output dataframe's files become the sheet's own.
        const fs::path folder = fs::path(outFile).parent_path();
        for (const char* extension : kDataframeExtensions) {
            // For a sheet "Sale", "Sale_OUT.cTile" becomes "Sale.cTile" in the same folder;
            // extensions with no such file are skipped.
            const fs::path from = folder / (Name + "_OUT" + extension);
            if (fs::is_regular_file(from, ec))
                FSMoveFile(from, folder / (Name + extension));
        }
    } else {
        NbCols = legacy.NbCols;
        NbRows = legacy.NbRows;
        RowHeight = legacy.RowHeight;
        ColumnWidths = legacy.ColumnWidths;
        ColNames = legacy.ColNames;
        ColTypes = legacy.ColTypes;
        ColSizes = legacy.ColSizes;
        ColOrder = legacy.ColOrder;
        ColFormat = legacy.ColFormat;
        SortCol = legacy.SortCol;
        SortDir = legacy.SortDir;
        FilterCol = legacy.FilterCol;
    }
    // Path is rebuilt from Name in both cases, which gives the moved output file its new path.
    Path = "Sheets_Dataframe/" + Name + ".cTile";
    // The minimum is taken in 64 bits before the cast; casting first would turn a count of
    // 4,294,967,301 into 5.
    Resize(static_cast<int32_t>(std::min<uint64_t>(NbCols, MaxColumns)));
}

bool DataSConfig::IsValidFile(const std::string& stem, const std::string& extension) const
{
    if (stem.empty())
        return false;
    // Dataframe files carry exactly the sheet's name, so a stem with anything added is refused.
    for (const char* own : kDataframeExtensions)
        if (extension == own)
            return stem == Name;
    if (extension != ".png")
        return false;
    // Images: exactly Name, or Name + "_" + a number (digits with at most
    // one ".") + an optional "s"; so a sheet "Sale" never claims Sales.png.
    if (stem.compare(0, Name.size(), Name) != 0)
        return false;
    std::string rest = stem.substr(Name.size());
    if (rest.empty())
        return true;
    // "_1.5s" becomes "_1.5" and goes on to the number check. For "Sales" under a sheet "Sale" the
    // rest is just "s", which becomes empty and fails the next test.
    if (rest.back() == 's')
        rest.pop_back();
    if (rest.size() < 2 || rest[0] != '_')
        return false;
    bool dotSeen = false;
    bool digitSeen = false;
    for (size_t i = 1; i < rest.size(); ++i) {
        if (IsDataSDigit(rest[i])) {
            digitSeen = true;
        } else if (rest[i] == '.' && !dotSeen) {
            dotSeen = true;
        } else {
            return false;
        }
    }
    // Refuses "_.", which passes the loop without holding a digit.
    return digitSeen;
}

void DataSConfig::ProcessRename(const std::string& newName)
{
    const fs::path folder = Engine().DataFolder();
    // The test reads this record's Name when it is called, so Name must stay the old one until the
    // files have been renamed.
    const auto belongs = [this](const std::string& s, const std::string& e) { return IsValidFile(s, e); };
    if (!folder.empty()) {
        SheetFiles::RenameFiles(folder, Name, newName, belongs);
        SheetFiles::RenameFiles(folder / "temp", Name, newName, belongs);
        SheetFiles::RenameEntry(folder, Name, newName);
    }
    // The record changes even when there is no data folder; only the work on files is left out
    // then.
    Name = newName;
    FradName = newName;
    Path = SheetFiles::ReplaceFileName(Path, newName + ".cTile");
}

void DataSConfig::ProcessDelete()
{
    const fs::path folder = Engine().DataFolder();
    // With an empty folder, the path below would be plain "temp", relative to the working
    // directory, and files there could be removed.
    if (folder.empty())
        return;
    const auto belongs = [this](const std::string& s, const std::string& e) { return IsValidFile(s, e); };
    SheetFiles::RemoveFiles(folder, belongs);
    SheetFiles::RemoveFiles(folder / "temp", belongs);
    SheetFiles::RemoveEntry(folder, Name);
}

// The caller sets the new sheet's Name before the call; everything else is taken over from source.
void DataSConfig::ProcessCopy(DataSConfig* source)
{
    if (!source || source == this)
        return;
    // Saved first, because the assignment below overwrites Name with the source's.
    const std::string newName = Name;
    *this = *source;
    const fs::path folder = Engine().DataFolder();
    if (!folder.empty()) {
        // Ownership is judged by the source, since the files to be copied still carry its name.
        const auto belongs = [source](const std::string& s, const std::string& e) { return source->IsValidFile(s, e); };
        SheetFiles::CopyFiles(folder, source->Name, newName, belongs);
        SheetFiles::CopyFiles(folder / "temp", source->Name, newName, belongs);
        SheetFiles::CopyFolderEntry(folder, source->Name, newName);
    }
    Name = newName;
    FradName = newName;
    // Keeps the folder of the source's path and puts in the new file name.
    Path = SheetFiles::ReplaceFileName(Path, newName + ".cTile");
}

bool DataSConfig::HasDataframe() const
{
    if (Path.empty())
        return false;
    // A set Path is not enough; the file it names must exist as well.
    const std::string full = FullPath(Path);
    return !full.empty() && fs::exists(full);
}

void DataSConfig::ClearDataframe()
{
    RowHeight = 20.0;
    NbCols = 0;
    NbRows = 0;
    // Kept for CarryOverLast. A second call before new columns arrive would replace these with
    // empty lists.
    LastColNames = std::move(ColNames);
    LastColTypes = std::move(ColTypes);
    LastColFormat = std::move(ColFormat);
    // A moved-from vector has no guaranteed content, so the three lists are emptied explicitly.
    // ColumnWidths is not touched, and widths already set survive the next resize.
    ColNames.clear();
    ColTypes.clear();
    ColFormat.clear();
    ColSizes.clear();
    ColOrder.clear();
    SortCol.clear();
    SortDir.clear();
    FilterCol.clear();
}

// To be called once the new columns are in place after ClearDataframe. Columns are matched by
// position and name, so one that moved or was renamed gets nothing back.
void DataSConfig::CarryOverLast()
{
    const size_t n = std::min(ColFormat.size(), LastColFormat.size());
    for (size_t i = 0; i < n; ++i) {
        // The lists may differ in length, and n covers only the two format lists.
        if (i >= ColNames.size() || i >= LastColNames.size() || i >= ColTypes.size() || i >= LastColTypes.size())
            continue;
        const int type = ColTypes[i];
        const int lastType = LastColTypes[i];
        // The order matters: both ids are checked before IsNumericType uses them as table indexes.
        // A format made for numbers is not carried to a column that is no longer numeric, nor the
        // other way round.
        if (ColNames[i] != LastColNames[i] || !IsColumnTypeId(type) || !IsColumnTypeId(lastType) ||
            IsNumericType(type) != IsNumericType(lastType))
            continue;
        ColumnFormat& now = ColFormat[i];
        const ColumnFormat& last = LastColFormat[i];
        // What the new column brings wins, and the old value fills only a gap: an empty Code takes
        // over an old "0.00", a set one stays.
        if (now.Code.empty())
            now.Code = last.Code;
        if (now.Formula.empty())
            now.Formula = last.Formula;
        if (now.Reference.empty() && type == 7)
            now.Reference = last.Reference;
        if (now.DisplayName.empty())
            now.DisplayName = last.DisplayName;
        // Unlike the other fields, the old Theme replaces the new one even if that is set.
        now.Theme = last.Theme;
    }
}

void DataSConfig::Resize(int32_t count)
{
    // A negative count is treated as zero, since it would turn into a huge size_t.
    const size_t n = static_cast<size_t>(std::max(count, 0));
    // Resizing fills only added entries; the widths of existing columns stay.
    ColumnWidths.resize(n, 150.0);
    ColNames.resize(n);
    ColTypes.resize(n, 0);
    ColSizes.resize(n, 0);
    const size_t ordered = ColOrder.size();
    ColOrder.resize(n);
    // Added columns go to the end in their natural order: {1, 0} grown to four becomes {1, 0, 2,
    // 3}.
    for (size_t k = ordered; k < n; ++k)
        ColOrder[k] = static_cast<int>(k);
    ColFormat.resize(n);
    NbCols = n;
}

std::vector<int> DataSConfig::GetFilledColOrder() const
{
    // An empty ColOrder, as UpdateFromOther leaves it, stands for the natural order; three columns
    // then give {0, 1, 2}. The result is a copy, and ColOrder itself stays empty.
    if (!ColOrder.empty())
        return ColOrder;
    std::vector<int> order(NbCols);
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = static_cast<int>(k);
    return order;
}

} // namespace Blocks
