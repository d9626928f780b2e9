// The worksheet and chart-sheet file families and the worksheet's set area,
// with the file steps all three configuration classes share.
#include "sheets/tiles/SConfig.h"

#include "core/system/ch_FileSystem.h"
#include "sheets/tiles/EngineHost.h"

namespace fs = std::filesystem;

namespace Blocks {

namespace SheetFiles {

// Sheet files are found by a name rule: each configuration's IsValidFile decides which files are
// its own, and the SheetFiles helpers rename, remove or copy whatever it accepts. An asset folder
// named exactly like the sheet is handled in a separate step. Since the rule reads Name, file work
// runs before Name and Path take their new values. The set area is kept with rows from 1 and
// converted where the installed reference functions, which count from 0, are called.
bool IsSafeName(const std::string& name) { return FSIsPlainFileName(name); }

void RenameFiles(const fs::path& folder, const std::string& oldName, const std::string& newName,
                 const Belongs& belongs)
{
    if (!IsSafeName(newName))
        return;
    FSRenameFilesByFunc(folder, [&](const std::string& stem, const std::string& extension) {
        // A file that does not belong is answered with its own name, which asks for no change.
        if (!belongs(stem, extension))
            return stem + extension;
        // The old name is cut off by length and the rest kept: renaming Sales to Revenue turns
        // Sales_0_1.tile into Revenue_0_1.tile. The min keeps substr from throwing when a stem is
        // shorter than the old name.
        return newName + stem.substr(std::min(oldName.size(), stem.size())) + extension;
    });
}

void RemoveFiles(const fs::path& folder, const Belongs& belongs) { FSRemoveFilesByFunc(folder, belongs); }

void CopyFiles(const fs::path& folder, const std::string& sourceName, const std::string& newName,
               const Belongs& belongs)
{
    if (!IsSafeName(newName))
        return;
    FSCopyFilesByFunc(folder, [&](const std::string& stem, const std::string& extension) {
        if (!belongs(stem, extension))
            return stem + extension;
        return newName + stem.substr(std::min(sourceName.size(), stem.size())) + extension;
    });
}

void RenameEntry(const fs::path& folder, const std::string& oldName, const std::string& newName)
{
    if (folder.empty() || !IsSafeName(oldName) || !IsSafeName(newName))
        return;
    const fs::path entry = folder / oldName;
    // symlink_status looks at the entry itself, so a link counts as present even if its target is
    // gone, and the link is what gets renamed.
    if (fs::exists(fs::symlink_status(entry)))
        fs::rename(entry, folder / newName);
}

void RemoveEntry(const fs::path& folder, const std::string& name)
{
    if (folder.empty() || !IsSafeName(name))
        return;
    const fs::path entry = folder / name;
    // remove_all does not follow symbolic links: for a link, the link goes and its target stays.
    if (fs::exists(fs::symlink_status(entry)))
        fs::remove_all(entry);
}

void CopyFolderEntry(const fs::path& folder, const std::string& sourceName, const std::string& newName)
{
    if (folder.empty() || !IsSafeName(sourceName) || !IsSafeName(newName))
        return;
    const fs::path source = folder / sourceName;
    // Only a real folder is copied; a link to a folder is skipped because its own status is not
    // that of a directory.
    if (fs::is_directory(fs::symlink_status(source)))
        FSCopyDirectory(source, folder / newName);
}

std::string ReplaceFileName(const std::string& path, const std::string& fileName)
{
    // Accepts both separators. "work/Sales_0_0.tile" with "Revenue_0_0.tile" gives
    // "work/Revenue_0_0.tile"; a path without a separator becomes the file name alone.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? fileName : path.substr(0, slash + 1) + fileName;
}

} // namespace SheetFiles

namespace {

fs::path FolderOf(int which)
{
    // 0 selects the worksheet folder, any other value the chart folder.
    return which == 0 ? Engine().WorkFolder() : Engine().ChartFolder();
}

bool IsSConfigDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::function<std::optional<std::array<int64_t, 4>>(const std::string&)> WorkSConfig::ReadReference;
std::function<std::string(const std::string&, int64_t, int64_t, int64_t, int64_t)> WorkSConfig::WriteReference;

WorkSConfig::WorkSConfig()
{
    TileDim = Engine().TileSize();
}

WorkSConfig::WorkSConfig(std::string name, std::string path) : WorkSConfig()
{
    Name = std::move(name);
    Path = std::move(path);
}

bool WorkSConfig::IsValidFile(const std::string& stem, const std::string& extension) const
{
    // compare also fails for a stem shorter than Name, so the substr below stays in range.
    if (stem.empty() || extension != ".tile" || stem.compare(0, Name.size(), Name) != 0)
        return false;
    // Exactly Name, or Name + "_" + tile column + "_" + tile row: a sheet
    // never claims the tiles of a sheet whose name merely starts like its own
    // (Sales and Sales2, Sales and Sales_2).
    const std::string rest = stem.substr(Name.size());
    if (rest.empty())
        return true;
    // Each pass takes one "_" and at least one digit. For Sales, "Sales_12_3" passes, while
    // "Sales2_0_0" fails at once because its rest starts with "2".
    size_t i = 0;
    for (int part = 0; part < 2; ++part) {
        if (i >= rest.size() || rest[i] != '_')
            return false;
        const size_t digits = ++i;
        while (i < rest.size() && IsSConfigDigit(rest[i]))
            ++i;
        if (i == digits)
            return false;
    }
    // Nothing may follow the second number: for Sales, "Sales_2_0_0" leaves "_0" over and is
    // refused, as it is a tile of Sales_2.
    return i == rest.size();
}

void WorkSConfig::ProcessRename(const std::string& newName)
{
    const fs::path folder = FolderOf(0);
    // The rule captures this and compares with the current Name, so Name must keep the old value
    // until the files and the asset folder are done.
    SheetFiles::RenameFiles(folder, Name, newName,
                            [this](const std::string& s, const std::string& e) { return IsValidFile(s, e); });
    SheetFiles::RenameEntry(folder, Name, newName);
    Engine().RenameSourceSheet(Name, newName);
    Name = newName;
    Path = SheetFiles::ReplaceFileName(Path, newName + "_0_0.tile");
}

void WorkSConfig::ProcessDelete()
{
    const fs::path folder = FolderOf(0);
    SheetFiles::RemoveFiles(folder, [this](const std::string& s, const std::string& e) { return IsValidFile(s, e); });
    SheetFiles::RemoveEntry(folder, Name);
}

void WorkSConfig::ProcessCopy(WorkSConfig* source)
{
    if (!source || source == this)
        return;
    // Saved first, because the assignment that follows overwrites every field, Name included, with
    // the source's.
    const std::string newName = Name;
    *this = *source;
    const fs::path folder = FolderOf(0);
    // Ownership is judged by the source's rule, since the files to copy still carry its name.
    SheetFiles::CopyFiles(folder, source->Name, newName,
                          [source](const std::string& s, const std::string& e) { return source->IsValidFile(s, e); });
    SheetFiles::CopyFolderEntry(folder, source->Name, newName);
    Name = newName;
    Path = SheetFiles::ReplaceFileName(Path, newName + "_0_0.tile");
}

void WorkSConfig::UpdateSetArea(const std::string& a1)
{
    // Cleared before reading, so a reference that cannot be read leaves no area rather than the
    // previous one.
    SetArea.clear();
    if (!ReadReference)
        return;
    // Bounds {0, 0, 9, 29} are stored as {0, 1, 9, 30}: only the rows move to counting from 1.
    if (const auto bounds = ReadReference(a1))
        SetArea = {(*bounds)[0], (*bounds)[1] + 1, (*bounds)[2], (*bounds)[3] + 1};
}

std::string WorkSConfig::GetSetAreaA1(bool withSheetName) const
{
    if (SetArea.size() < 4 || !WriteReference)
        return {};
    // The order changes as well as the base: WriteReference takes both columns, then both rows.
    // {0, 1, 9, 30} is passed as 0, 9, 0, 29.
    return WriteReference(withSheetName ? Name : std::string(), SetArea[0], SetArea[2], SetArea[1] - 1,
                          SetArea[3] - 1);
}

bool ChartSConfig::IsValidFile(const std::string& stem, const std::string& extension) const
{
    if (stem.empty())
        return false;
    if (extension == ".chart" || extension == ".cdash" || extension == ".dray" || extension == ".attr" ||
        extension == ".png")
        return stem == Name;
    if (extension != ".geo")
        return false;
    // Map layer caches: Name + "_S" + layer number.
    size_t end = stem.size();
    // Walks back over the trailing digits: for "Map_S12" end stops at 5, just behind the "S", and
    // the 3 characters before "_S" must equal Name.
    while (end > 0 && IsSConfigDigit(stem[end - 1]))
        --end;
    // The length test comes first, since end is unsigned and end - 2 would wrap around on a
    // shorter stem.
    if (end < 2 || stem[end - 1] != 'S' || stem[end - 2] != '_')
        return false;
    return stem.compare(0, end - 2, Name) == 0 && end - 2 == Name.size();
}

void ChartSConfig::ProcessRename(const std::string& newName)
{
    const fs::path folder = FolderOf(1);
    SheetFiles::RenameFiles(folder, Name, newName,
                            [this](const std::string& s, const std::string& e) { return IsValidFile(s, e); });
    SheetFiles::RenameEntry(folder, Name, newName);
    Name = newName;
    Path = SheetFiles::ReplaceFileName(Path, newName + (IsDashboard() ? ".cdash" : ".chart"));
}

void ChartSConfig::ProcessDelete()
{
    const fs::path folder = FolderOf(1);
    SheetFiles::RemoveFiles(folder, [this](const std::string& s, const std::string& e) { return IsValidFile(s, e); });
    SheetFiles::RemoveEntry(folder, Name);
}

void ChartSConfig::ProcessCopy(ChartSConfig* source)
{
    if (!source || source == this)
        return;
    const std::string newName = Name;
    *this = *source;
    const fs::path folder = FolderOf(1);
    SheetFiles::CopyFiles(folder, source->Name, newName,
                          [source](const std::string& s, const std::string& e) { return source->IsValidFile(s, e); });
    SheetFiles::CopyFolderEntry(folder, source->Name, newName);
    Name = newName;
    Path = SheetFiles::ReplaceFileName(Path, newName + (IsDashboard() ? ".cdash" : ".chart"));
}

} // namespace Blocks
