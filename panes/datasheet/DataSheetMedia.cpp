// Media cells of the data sheet: thumbnails cut from the sheet's packed
// sprite sheets for image, 3-D object and file cells, the icons of cells
// without one, their tool tips, and opening the media on a double click.
// A live sheet's media lie on the server: they are downloaded into the
// sheet's asset folder, by paths that cannot leave it, and opened by a
// main-thread job.
#include "panes/datasheet/DataSheet.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "app/user_AppDataIO.h"
#include "core/system/FileLib.h"
#include "core/system/ch_FileSystem.h"
#include "core/system/ch_ThreadPool.h"
#include "import/guided/TUI_ImportSheet.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/TipManager.h"
#include "media/MediaCodes.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIImages.h"
#include "ui/context/UIInput.h"
#include "ui/context/UILibContext.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UIShapes.h"

namespace AppCore {

namespace {

namespace fs = std::filesystem;

// The text after the last "." in lower case; the whole text when there is none.
std::string DataSheetMediaExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? path : path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

bool DataSheetMediaIsImage(const std::string& ext)
{
    return ext == "jpg" || ext == "jpeg" || ext == "png" || ext == "hdr";
}

bool DataSheetMediaExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec);
}

// A path with "." and ".." resolved and the links that exist followed.
fs::path DataSheetMediaResolved(const fs::path& path)
{
    std::error_code ec;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? path.lexically_normal() : resolved;
}

// Writes a downloaded asset where the sheet keeps it; false, with a line,
// when there are no bytes or the file could not be written.
bool DataSheetSaveAsset(const std::string& local, const unsigned char* data, unsigned long size)
{
    if (!data || size == 0) {
        Report::Warning(PrintfText("The asset %s arrived empty and is not saved", local.c_str()));
        return false;
    }
    std::error_code ec;
    fs::create_directories(fs::path(local).parent_path(), ec);
    std::string error;
    if (FSWriteFileAtomically(local, std::string_view(reinterpret_cast<const char*>(data), size), error))
        return true;
    Report::Error(PrintfText("The asset %s could not be saved: %s", local.c_str(), error.c_str()));
    return false;
}

void DataSheetOpenAsset(const std::string& local, bool image)
{
    if (image)
        DataSheet::links.openImageViewer(local);
    else if (!FLib::FLOpenFile(local))
        Report::Error(PrintfText("The asset %s could not be opened", local.c_str()));
}

} // namespace

std::string DataSheet::LiveAssetLocalPath(const std::string& folder, const std::string& path)
{
    if (folder.empty() || path.empty() || path.find('\0') != std::string::npos)
        return {};
    // A server on another system may write its folders with backslashes.
    std::string relative = path;
    std::replace(relative.begin(), relative.end(), '\\', '/');
    relative.erase(0, relative.find_first_not_of('/'));
    if (relative.empty())
        return {};
    for (const fs::path& part : fs::path(relative))
        if (part == "..")
            return {};
    const std::string local = folder + "/" + relative;
    // A link inside the folder could still lead out of it.
    const fs::path inside = DataSheetMediaResolved(local).lexically_relative(DataSheetMediaResolved(folder));
    if (inside.empty() || *inside.begin() == ".." || *inside.begin() == ".")
        return {};
    return local;
}

std::string DataSheet::ResolveStoredPath(const std::string& path) const
{
    if (path.empty() || path.front() != '/' || DataSheetMediaExists(path) || !Config || Config->SourcePath.empty())
        return path;
    return (fs::path(Config->SourcePath).parent_path() / path.substr(1)).string();
}

bool DataSheet::MediaCellHovered(const ImRect& cell) const
{
    Blocks::FocusManager* fm = Blocks::FM();
    return UILib::VecInBB({MousePos.x, MousePos.y}, cell) && fm && fm->ClickOK(10);
}

bool DataSheet::MediaCellTip(const ImRect& cell, const std::string& code, bool hasPath, long col, long row)
{
    if (!MediaCellHovered(cell))
        return false;
    TipShown = true;
    TipId = SheetName + "_" + std::to_string(col) + "_" + std::to_string(row);
    if (Blocks::TipManager* tips = Blocks::TIPS())
        tips->SetToolTip(TipId, code.empty() ? "Blank cell" : code, {MousePos.x, MousePos.y + 5}, cell);
    MediaHover = MediaHover || hasPath;
    return true;
}

bool DataSheet::TakeDoubleClick()
{
    if (!UILib::UILibIS || !UILib::DoubleClicked())
        return false;
    UILib::UILibIS->doubleClicked = false;
    return true;
}

void DataSheet::FinishMediaCells()
{
    Blocks::FocusManager* fm = Blocks::FM();
    if (!fm)
        return;
    if (MediaHover)
        fm->SetMFocus(48, name + "Media");
    else
        fm->ClearMFocus(48, name + "Media");
}

void DataSheet::FinishTips()
{
    if (TipShown || TipId.empty())
        return;
    if (Blocks::TipManager* tips = Blocks::TIPS())
        tips->ClearTip(TipId);
    TipId.clear();
}

void DataSheet::OpenLiveAsset(const std::string& path, long col, char kind, bool image)
{
    const long m = StoredColumn(col);
    const std::string folder = links.liveAssetFolder(SheetName, m);
    if (folder.empty()) {
        Report::Warning(PrintfText("Sheet %s has no asset folder: the asset %s is not requested", SheetName.c_str(), path.c_str()));
        return;
    }
    const std::string local = LiveAssetLocalPath(folder, path);
    if (local.empty()) {
        Report::Warning(PrintfText("Sheet %s: the asset path %s leaves the sheet's asset folder and is not requested", SheetName.c_str(), path.c_str()));
        return;
    }
    if (DataSheetMediaExists(local)) {
        DataSheetOpenAsset(local, image);
        return;
    }
    // The bytes arrive on the thread that receives the server's answer: it
    // only saves them; the opening is the main thread's.
    links.requestAsset(SheetName, m, path, kind,
                       [folder, path, local, image](const unsigned char* data, unsigned long size) {
                           // Checked again: the folder may have changed while the request was out.
                           if (LiveAssetLocalPath(folder, path) != local) {
                               Report::Warning(PrintfText("The asset path %s leaves the sheet's asset folder and is not saved", path.c_str()));
                               return;
                           }
                           if (!DataSheetSaveAsset(local, data, size))
                               return;
                           if (!TPOOL) {
                               Report::Warning(PrintfText("The asset %s is saved but not opened: no main thread queue", local.c_str()));
                               return;
                           }
                           TPOOL->PushMainJob([local, image] { DataSheetOpenAsset(local, image); });
                       });
}

void DataSheet::OpenMedia(const std::string& path, long col)
{
    if (path.empty())
        return;
    if (IsLive) {
        OpenLiveAsset(path, col, 'I', true);
        return;
    }
    std::string p = path;
    if (p.front() == '/' && !DataSheetMediaExists(p)) {
        p = (fs::path(Config ? Config->SourcePath : std::string()).parent_path() / p.substr(1)).string();
    } else if (Blocks::SheetManager* sheets = Blocks::SMGR()) {
        // A relative path names an asset of the project or of the program.
        sheets->Validate3DAssetPath(p, "thumbnails", "");
    }
    links.openImageViewer(p);
}

void DataSheet::DrawMediaCell(const ImRect& cell, const std::string& code, int32_t type, long col, long row)
{
    if (type == 7)
        DrawImageCell(cell, code, col, row);
    else if (type == 10)
        Draw3DObjCell(cell, code, col, row);
    else if (type == 11)
        DrawFileCell(cell, code, col, row);
}

void DataSheet::DrawImageCell(const ImRect& cell, const std::string& code, long col, long row)
{
    if (code.empty()) {
        MediaCellTip(cell, code, false, col, row);
        return;
    }
    HoverImage.Set(code);
    if (HoverImage.Drawable())
        DrawImageThumb(cell, HoverImage.sheetIndex, HoverImage.uMin, HoverImage.vMin, HoverImage.uMax,
                       HoverImage.vMax, float(HoverImage.sheetWidth), float(HoverImage.sheetHeight), HoverImage.path);
    if (MediaCellTip(cell, code, !HoverImage.path.empty(), col, row) && !HoverImage.path.empty() &&
        TakeDoubleClick())
        OpenMedia(HoverImage.path, col);
}

void DataSheet::Draw3DObjCell(const ImRect& cell, const std::string& code, long col, long row)
{
    if (code.empty()) {
        MediaCellTip(cell, code, false, col, row);
        return;
    }
    std::string path, settings, thumb;
    Blocks::ParseObjCode(code, path, settings, thumb);
    if (MediaCellTip(cell, code, !path.empty(), col, row) && !path.empty() && TakeDoubleClick()) {
        // A live sheet's object lies on the server like any other file.
        if (IsLive)
            OpenLiveAsset(path, col, 'A', false);
        else
            FLib::FLOpenFile(ResolveStoredPath(path));
    }
    // The thumbnail is drawn here rather than as an image cell, so the
    // object's own tip stays.
    if (!thumb.empty()) {
        HoverImage.Set(thumb);
        if (HoverImage.Drawable())
            DrawImageThumb(cell, HoverImage.sheetIndex, HoverImage.uMin, HoverImage.vMin, HoverImage.uMax,
                           HoverImage.vMax, float(HoverImage.sheetWidth), float(HoverImage.sheetHeight),
                           HoverImage.path);
        return;
    }
    Draw3DIcon(cell);
}

int DataSheet::DrawFileCell(const ImRect& cell, const std::string& code, long col, long row)
{
    if (code.empty()) {
        MediaCellTip(cell, code, false, col, row);
        return 0;
    }
    HoverFile.Set(code);
    const std::string ext = DataSheetMediaExtension(HoverFile.path);
    if (MediaCellTip(cell, code, !HoverFile.path.empty(), col, row) && !HoverFile.path.empty() &&
        TakeDoubleClick()) {
        const bool image = DataSheetMediaIsImage(ext);
        if (IsLive) {
            OpenLiveAsset(HoverFile.path, col, 'A', image);
        } else {
            const std::string p = ResolveStoredPath(HoverFile.path);
            if (image)
                links.openImageViewer(p);
            else
                FLib::FLOpenFile(p);
        }
    }
    if (HoverFile.Drawable())
        return DrawImageThumb(cell, HoverFile.sheetIndex, HoverFile.uMin, HoverFile.vMin, HoverFile.uMax,
                              HoverFile.vMax, float(HoverFile.sheetWidth), float(HoverFile.sheetHeight),
                              HoverFile.previewPath);
    ImportSheet::DrawFileIcon(cell, ext);
    return 0;
}

int DataSheet::DrawImageThumb(const ImRect& cell, int sheet, float left, float top, float right, float bottom,
                              float sheetW, float sheetH, const std::string& source)
{
    Blocks::SheetManager* sheets = Blocks::SMGR();
    const fs::path folder = sheets ? sheets->DataFolder() : fs::path(Frad.Folder);
    const std::string sprites = (folder / (AssetName + "_" + std::to_string(sheet) + "s.png")).string();
    const float w = (right - left) * sheetW, h = (bottom - top) * sheetH;
    const ImRect fit = UILib::UIGetUniformFitBB(cell, w, h);
    const Blocks::MediaRect inset = Blocks::ThumbnailInset({fit.Min.x, fit.Min.y, fit.Max.x, fit.Max.y}, 1.5f);
    const ImRect target(inset.x0, inset.y0, inset.x1, inset.y1);
    // A sprite shown at more than twice its size is blurred: the source
    // image, when it is on this machine, is drawn instead. A live sheet's
    // source names a file on the server.
    if (target.GetWidth() > 2 * w && !source.empty() && !IsLive) {
        const std::string full = ResolveStoredPath(source);
        if (DataSheetMediaExists(full)) {
            UILib::UIAddImage(target, full, ImRect(0, 0, 1, 1));
            return 1;
        }
    }
    UILib::UIAddImage(target, sprites, ImRect(left, top, right, bottom));
    return 1;
}

void DataSheet::Draw3DIcon(const ImRect& cell)
{
    if (!ADIO)
        return;
    float w = 36.5f, h = 36.5f, scale = 0.5f;
    if (cell.GetWidth() < w || cell.GetHeight() < h)
        scale *= UILib::RescaleToFit(w, h, cell.GetWidth(), cell.GetHeight());
    const ImVec2 c = cell.GetCenter();
    UILib::UICenteredSprite(ADIO->IconTexture, {c.x, c.y}, {178, 452, 73, 73},
                            {ADIO->IconAtlasSize[0], ADIO->IconAtlasSize[1]}, scale);
}

int DataSheet::FileBadgeColour(const std::string& upperExtension)
{
    // The guided import's folder listing shows files with the same badges.
    return ImportSheet::BadgeColour(upperExtension);
}

} // namespace AppCore
