// Worksheet and chart-sheet configurations: what the project settings file
// stores per sheet, and the file family that renames, deletes and copies the
// files that belong to a sheet.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Blocks {

// The file work shared by the three configuration classes. A file belongs to
// a sheet by a name rule per sheet type, never by a list.
namespace SheetFiles {

using Belongs = std::function<bool(const std::string& stem, const std::string& extension)>;

// A name that can stand as one file or folder name inside a sheet folder:
// not empty, not "." or "..", no "/", "\" or control byte.
bool IsSafeName(const std::string& name);
// Each regular file of the folder that belongs gets newName + the rest of its
// stem after oldName's length; its extension stays.
void RenameFiles(const std::filesystem::path& folder, const std::string& oldName, const std::string& newName,
                 const Belongs& belongs);
void RemoveFiles(const std::filesystem::path& folder, const Belongs& belongs);
// Copies within the folder under newName + the rest of the stem, overwriting.
void CopyFiles(const std::filesystem::path& folder, const std::string& sourceName, const std::string& newName,
               const Belongs& belongs);
// The entry named exactly like the sheet (its asset folder). Failures are
// raised as std::filesystem::filesystem_error; unsafe names are left alone.
void RenameEntry(const std::filesystem::path& folder, const std::string& oldName, const std::string& newName);
void RemoveEntry(const std::filesystem::path& folder, const std::string& name);
void CopyFolderEntry(const std::filesystem::path& folder, const std::string& sourceName, const std::string& newName);
// The folder part of a project-relative path joined with a file name.
std::string ReplaceFileName(const std::string& path, const std::string& fileName);

} // namespace SheetFiles

class WorkSConfig {
public:
    int64_t NbCols = 100;
    int64_t NbRows = 1000;
    std::string Name;
    std::string Path;
    double ScrollPerc = 0;
    double SideScrollPerc = 0;
    std::vector<double> ColumnWidths;
    std::vector<double> RowHeights;
    double IDEHeight = 50;
    std::vector<int> TileDim;  // the hub's TileDim, {40, 200}
    std::vector<int64_t> SetArea{0, 1, 9, 30}; // first col, first row, last col, last row; rows from 1

    WorkSConfig();
    WorkSConfig(std::string name, std::string path);

    // The most cells one tile may hold: a tile is read whole into memory, so
    // a size from a settings file must not ask for more than a sheet can use.
    static constexpr int64_t kMaxTileCells = int64_t{1} << 20;
    // The columns and rows a worksheet's grid reaches: its counts are held
    // within these, and a tile file whose cells all lie beyond them is none
    // of the sheet's.
    static constexpr int64_t kMaxColumns = 1'000'000;
    static constexpr int64_t kMaxRows = 10'000'000;
    // Columns and rows per tile that a sheet can be connected with.
    static bool TileSizeFits(int64_t columns, int64_t rows)
    {
        return columns > 0 && rows > 0 && columns <= kMaxTileCells / rows;
    }

    // Tile files: Name + "_" + tile column + "_" + tile row + ".tile".
    bool IsValidFile(const std::string& stem, const std::string& extension) const;
    void ProcessRename(const std::string& newName);
    void ProcessDelete();
    // Called on the new sheet's record.
    void ProcessCopy(WorkSConfig* source);

    void UpdateSetArea(const std::string& a1);
    std::string GetSetAreaA1(bool withSheetName) const;

    // Reading and writing A1 references belongs to the formula library,
    // which installs these. ReadReference gives {col0, row0, col1, row1}
    // from 0 for one cell or a valid range, nothing otherwise.
    static std::function<std::optional<std::array<int64_t, 4>>(const std::string&)> ReadReference;
    static std::function<std::string(const std::string& sheet, int64_t col0, int64_t col1, int64_t row0,
                                     int64_t row1)>
        WriteReference;

    template <class Archive>
    void serialize(Archive& a)
    {
        a.make_pair("NbCols", NbCols);
        a.make_pair("NbRows", NbRows);
        a.make_pair("Name", Name);
        a.make_pair("Path", Path);
        a.make_pair("ScrollPerc", ScrollPerc);
        a.make_pair("SideScrollPerc", SideScrollPerc);
        a.make_pair("ColumnWidths", ColumnWidths);
        a.make_pair("RowHeights", RowHeights);
        a.make_pair("IDEHeight", IDEHeight);
        a.make_pair("TileDim", TileDim);
        a.make_pair("SetArea", SetArea);
    }
};

class ChartSConfig {
public:
    std::string Name;
    std::string Path;
    std::string SourceName;
    int SourceType = -1;
    std::vector<int64_t> SourceCell{-1, -1};
    std::string Category;
    std::string Type;
    int LiveSource = 0;

    // "Canvas" / "Dashboard": the file is a ".cdash" instead of a ".chart".
    bool IsDashboard() const { return Category == "Canvas" && Type == "Dashboard"; }

    bool IsValidFile(const std::string& stem, const std::string& extension) const;
    void ProcessRename(const std::string& newName);
    void ProcessDelete();
    void ProcessCopy(ChartSConfig* source);

    template <class Archive>
    void serialize(Archive& a)
    {
        a.make_pair("Name", Name);
        a.make_pair("Path", Path);
        a.make_pair("SourceName", SourceName);
        a.make_pair("SourceType", SourceType);
        a.make_pair("SourceCell", SourceCell);
        a.make_pair("Category", Category);
        a.make_pair("Type", Type);
        a.make_pair("LiveSource", LiveSource);
    }
};

} // namespace Blocks
