// Sheet assets: copies of outside files kept in a sheet's asset folder, and
// 3-D object paths tagged relative to the project or the program's data.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <system_error>

#include "app/user_AppDataIO.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"
#include "core/system/LogManager.h"
#include "core/system/ch_FileSystem.h"
#include "sheets/project/SheetManager.h"

namespace fs = std::filesystem;

namespace Blocks {

namespace {

// The position of a tag is the index AssetRoot takes: 0 for the project's chart folder, 1 for the
// program's data. The two must be kept in step.
const char* const kTags[2] = {"PROJECT", "ROOT"};

// Says whether a name can be joined to a folder without leaving it. Both kinds of slash are
// refused on every platform, since a project may have been written on another one.
bool IsBareFileName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos;
}

int TagIndex(const std::string& tag)
{
    for (int i = 0; i < 2; ++i)
        if (tag == kTags[i])
            return i;
    return -1;
}

// With the error code overload a path that cannot be queried counts as absent instead of throwing.
bool Exists(const fs::path& path)
{
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec);
}

// A path's parts with "." and ".." resolved and symbolic links followed as
// far as they exist.
fs::path Resolved(const fs::path& path)
{
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(fs::absolute(path, ec), ec);
    // When the file system cannot resolve the path, the dots are at least removed textually, so
    // comparisons still work on a normal form.
    return ec ? path.lexically_normal() : resolved;
}

bool IsInside(const fs::path& path, const fs::path& folder)
{
    if (folder.empty())
        return false;
    const fs::path relative = Resolved(path).lexically_relative(Resolved(folder));
    return !relative.empty() && *relative.begin() != "..";
}

} // namespace

// Remembers a file the user picked. It is stored resolved because MayCopyAsset compares resolved
// text; another spelling of the same path then still matches.
void SheetManager::AllowAssetSource(const std::string& path)
{
    if (!path.empty())
        m_pickedAssetSources.push_back(Resolved(path).string());
}

// Permission to copy: the source lies in the project folder or is exactly one of the picked files.
// With no project folder set, only picked files pass.
bool SheetManager::MayCopyAsset(const fs::path& source) const
{
    if (IsInside(source, m_projectFolder))
        return true;
    const std::string resolved = Resolved(source).string();
    return std::find(m_pickedAssetSources.begin(), m_pickedAssetSources.end(), resolved) != m_pickedAssetSources.end();
}

fs::path SheetManager::AssetRoot(int index, const std::string& folderName) const
{
    if (index == 0)
        return m_chartFolder / folderName;
    return AppCore::ADIO->AppFolder / "Data/RayTrace" / folderName;
}

// Works out the folder without creating it. On failure out is emptied, so a caller cannot go on
// with a stale path.
bool SheetManager::GetAssetFolder(const std::string& sheet, fs::path& out)
{
    const auto it = TabTypes.find(sheet);
    const int type = it == TabTypes.end() ? -1 : it->second;
    // The folder is named after the sheet: a name that could leave the
    // sheet folder has none.
    if (!IsBareFileName(sheet) || (type != WorkSheet && type != DataSheet && type != ChartSheet)) {
        out.clear();
        return false;
    }
    // Without a project the sheet folders are not set (or relative): a copy
    // would land in whatever folder the program was started from.
    const fs::path& base = type == WorkSheet ? m_workFolder : type == DataSheet ? m_dataFolder : m_chartFolder;
    if (!base.is_absolute()) {
        out.clear();
        return false;
    }
    out = base / sheet;
    return true;
}

// Looks up where an earlier import of this source was stored. It goes by the record alone and does
// not check that the copy is still on disk.
std::string SheetManager::FindAsset(const std::string& sheet, std::string source)
{
    const auto list = Assets.find(sheet);
    if (list == Assets.end())
        return {};
    source = FSFormattedPath(source);
    const auto record = std::find_if(list->second.begin(), list->second.end(), [&](const AssetDetails& asset) {
        return IsBareFileName(asset.AssetFile) && asset.SourceFile == source;
    });
    fs::path folder;
    if (record == list->second.end() || !GetAssetFolder(sheet, folder))
        return {};
    return FSFormattedPath(folder / record->AssetFile);
}

// Copies the source into the sheet's folder and returns the path of the copy, or an empty text
// when it is missing, not permitted or the copy fails.
std::string SheetManager::ImportAsset(const std::string& sheet, std::string source)
{
    if (!Exists(source))
        return {};
    source = FSFormattedPath(source);
    fs::path folder;
    if (!GetAssetFolder(sheet, folder))
        return {};
    // Tested before the folder is created, so a refused import leaves nothing behind on disk or in
    // the records.
    if (!MayCopyAsset(source)) {
        Report::Warning(PrintfText("Asset not imported, not chosen by the user: %s", source.c_str()));
        return {};
    }
    std::error_code ec;
    fs::create_directory(folder, ec);
    std::vector<AssetDetails>& list = Assets[sheet];
    for (const AssetDetails& asset : list) {
        // A source imported before is copied again over its own file. The stored name stays the
        // same and no second record is added.
        if (IsBareFileName(asset.AssetFile) && asset.SourceFile == source) {
            fs::path destination = folder / asset.AssetFile;
            FSCopyFile(source, destination, FS_COPY_OVERWRITE);
            return FSFormattedPath(destination);
        }
    }
    // Two sources from different folders can share a file name, so a first import asks for a new
    // name rather than overwriting the other's copy. The record then takes its name from
    // destination as it stands after the copy.
    fs::path destination = folder / fs::path(source).filename();
    if (!FSCopyFile(source, destination, FS_COPY_NEW_NAME))
        return {};
    list.emplace_back(source, destination.filename().string());
    return FSFormattedPath(destination);
}

// Takes the stored file name, not the source path. The name is checked before it is joined to the
// folder and must also be on record, so nothing but a recorded asset is deleted.
void SheetManager::RemoveAsset(const std::string& sheet, std::string fileName)
{
    const auto list = Assets.find(sheet);
    if (!IsBareFileName(fileName) || list == Assets.end())
        return;
    const auto record = std::find_if(list->second.begin(), list->second.end(),
                                     [&](const AssetDetails& asset) { return asset.AssetFile == fileName; });
    fs::path folder;
    if (record == list->second.end() || !GetAssetFolder(sheet, folder))
        return;
    std::error_code ec;
    fs::remove(folder / fileName, ec);
    list->second.erase(record);
}

// The records go even when the sheet has no usable folder; in that case nothing on disk is
// touched.
void SheetManager::ClearAssets(const std::string& sheet)
{
    fs::path folder;
    if (GetAssetFolder(sheet, folder))
        FSRemoveDirectory(folder);
    Assets.erase(sheet);
}

// Brings the folder and the records into line with the list of sources: stale copies go, known
// ones stay untouched and new ones are copied in. The result tells whether anything changed.
bool SheetManager::SyncAssets(const std::string& sheet, std::vector<std::string> sources)
{
    fs::path folder;
    // No sources means no assets at all. The result is true when there was a folder to remove;
    // dropping records alone does not count as a change.
    if (sources.empty()) {
        Assets.erase(sheet);
        if (GetAssetFolder(sheet, folder) && Exists(folder)) {
            FSRemoveDirectory(folder);
            return true;
        }
        return false;
    }
    for (std::string& source : sources)
        source = FSFormattedPath(source);
    // The binary search below needs sorted sources, and removing repeats keeps one source from
    // being copied twice.
    std::sort(sources.begin(), sources.end());
    sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
    if (!GetAssetFolder(sheet, folder))
        return false;
    std::error_code ec;
    fs::create_directory(folder, ec);
    std::vector<AssetDetails>& list = Assets[sheet];
    bool changed = false;
    // Runs from the back so that erasing an entry does not shift those still to be looked at.
    for (size_t i = list.size(); i-- > 0;) {
        const AssetDetails& asset = list[i];
        // A record whose name could lead out of the folder is dropped without deleting a file. Its
        // source stays in the list and so may be copied afresh below.
        if (!IsBareFileName(asset.AssetFile)) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            changed = true;
            continue;
        }
        const auto known = std::lower_bound(sources.begin(), sources.end(), asset.SourceFile);
        if (known != sources.end() && *known == asset.SourceFile) {
            // Taking the source out marks it as done and keeps the rest sorted; what is left after
            // the loop is what has no copy yet.
            sources.erase(known);
            continue;
        }
        fs::remove(folder / asset.AssetFile, ec);
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        changed = true;
    }
    for (const std::string& source : sources) {
        // The list comes from the sheet's own file: only files inside the
        // project or picked by the user are copied in.
        if (!MayCopyAsset(source))
            continue;
        fs::path destination = folder / fs::path(source).filename();
        // A failed copy gets no record, so the next sync tries that source again.
        if (!FSCopyFile(source, destination, FS_COPY_NEW_NAME))
            continue;
        list.emplace_back(source, destination.filename().string());
        changed = true;
    }
    return changed;
}

// Splits a path into tag and rest: "<PROJECT>/cube.obj" gives "PROJECT" and "cube.obj". A path
// without a leading "<" gives an empty tag and the whole path; a tag that is never closed gives an
// empty rest. Two parts are returned in each case, so callers index them freely.
std::vector<std::string> SheetManager::Get3DAssetPathParts(const std::string& path)
{
    if (path.empty() || path[0] != '<')
        return {std::string(), path};
    const size_t close = path.find('>', 1);
    if (close == std::string::npos)
        return {path.substr(1), std::string()};
    size_t rest = close + 1;
    // The separator after the tag is dropped because a rest starting with a slash would replace
    // the root when the two are joined.
    if (rest < path.size() && (path[rest] == '/' || path[rest] == '\\'))
        ++rest;
    return {path.substr(1, close - 1), path.substr(rest)};
}

// Keeps just the file name, so "/a/b/cube.obj" with the tag "ROOT" becomes "<ROOT>/cube.obj".
std::string SheetManager::GetRelative3DAssetPath(const std::string& path, const std::string& tag)
{
    if (path.empty())
        return {};
    return "<" + tag + ">/" + fs::path(path).filename().string();
}

std::string SheetManager::GetAbsolute3DAssetPath(const std::string& path, const std::string& folderName)
{
    if (path.empty())
        return {};
    const std::vector<std::string> parts = Get3DAssetPathParts(path);
    const int index = TagIndex(parts[0]);
    // A path with no known tag is passed back as it came, so plain paths can be given here too.
    if (index < 0)
        return path;
    return (AssetRoot(index, folderName) / parts[1]).string();
}

// Turns path into one that can be opened, trying the path itself, then its file name in the
// project's folder and in the program's. False means none was found and path now holds the
// fallback, or is empty without one.
bool SheetManager::Validate3DAssetPath(std::string& path, const std::string& folderName, const std::string& fallback)
{
    const std::string given = path;
    const auto finish = [&](bool found) {
        DebugTrace("Validating: " + given + " --> " + path);
        return found;
    };
    const auto useFallback = [&] {
        // The fallback is taken from the program's data and is not tested for existence.
        path = fallback.empty() ? std::string() : (AssetRoot(1, folderName) / fallback).string();
        return finish(false);
    };
    if (path.empty())
        return useFallback();
    fs::path candidate = path;
    const std::vector<std::string> parts = Get3DAssetPathParts(path);
    if (const int index = TagIndex(parts[0]); index >= 0)
        candidate = AssetRoot(index, folderName) / parts[1];
    if (Exists(candidate)) {
        path = candidate.string();
        return finish(true);
    }
    // Helps with paths from another machine or a moved project. The project's folder is tried
    // first, so its file wins over one of the same name in the program's data.
    for (int root = 0; root < 2; ++root) {
        const fs::path inRoot = AssetRoot(root, folderName) / candidate.filename();
        if (Exists(inRoot)) {
            path = inRoot.string();
            return finish(true);
        }
    }
    return useFallback();
}

// Rewrites path as a tagged one, copying the file into the project's folder unless it already sits
// in one of the two. An empty or tagged path counts as success and is left alone; on failure path
// is unchanged.
bool SheetManager::Embed3DAsset(std::string& path, const std::string& folderName)
{
    if (path.empty()) {
        DebugTrace("Embedding: BLANK PATH");
        return true;
    }
    const std::string embedding = "Embedding: " + path + " --> ";
    if (TagIndex(Get3DAssetPathParts(path)[0]) >= 0) {
        DebugTrace(embedding + "ALREADY EMBEDDED");
        return true;
    }
    const fs::path source(path);
    const fs::path parent = source.parent_path();
    const auto tagged = [&](int root, const std::string& fileName) {
        path = std::string("<") + kTags[root] + ">/" + fileName;
        DebugTrace(embedding + path);
        return true;
    };
    std::error_code ec;
    for (int root = 0; root < 2; ++root) {
        const fs::path folder = AssetRoot(root, folderName);
        // If the source's folder exists, it must be the asset folder itself, however it is
        // spelled. If it does not exist here, a file of the same name in the asset folder is
        // accepted in its place.
        if (Exists(parent) ? fs::equivalent(parent, folder, ec) : Exists(folder / source.filename()))
            return tagged(root, source.filename().string());
    }
    fs::path destination = AssetRoot(0, folderName) / source.filename();
    if (!MayCopyAsset(source) || !FSCopyFile(source, destination, FS_COPY_NEW_NAME)) {
        Report::Error(PrintfText("%sFILE FOUND, COPY FAILED", embedding.c_str()));
        return false;
    }
    // The object itself is in place now, so path is set before the companions; a companion that
    // fails to copy does not change the result.
    tagged(0, destination.filename().string());
    // Lower case lets ".OBJ" and ".obj" be treated alike.
    std::string extension = destination.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".gltf" || extension == ".obj") {
        // Files sharing the object's stem (materials, buffers) come along
        // under the copy's stem.
        const std::string stem = destination.stem().string();
        for (const fs::path& companion : FSListFilesWithName(parent, source.stem().string())) {
            // If cube.obj was stored as cube2.obj, cube.mtl is stored as cube2.mtl.
            fs::path target = AssetRoot(0, folderName) / (stem + companion.extension().string());
            FSCopyFile(companion, target, FS_COPY_OVERWRITE);
        }
    }
    return true;
}

} // namespace Blocks
