// Media cells of the data sheet: thumbnails cut from the sheet's packed
// sprite sheets for image, 3-D object and file cells, and opening the media
// on a double click. Paths that come from a server are confined to the
// sheet's asset folder before anything is asked for or opened.
#include "panes/DataSheet.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "interaction/FocusManager.h"
#include "interaction/InteractionLayer.h"
#include "media/MediaCodes.h"
#include "sheets/DataSConfig.h"
#include "sheets/SheetManager.h"
#include "ui/core/UIGeometry.h"
#include "ui/core/UIImages.h"
#include "ui/core/UIInput.h"
#include "ui/core/UILibContext.h"
#include "ui/core/UILibText.h"
#include "ui/core/UIShapes.h"

namespace AppCore {

namespace {

namespace fs = std::filesystem;

std::string DataSheetMediaExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    std::string ext = dot == std::string::npos ? path : path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return ext;
}

} // namespace

bool DataSheet::AssetPathIsConfined(const std::string& path)
{
    if (path.empty() || path.front() == '/' || path.front() == '\\' || path.find(':') != std::string::npos)
        return false;
    for (const fs::path& part : fs::path(path))
        if (part == "..")
            return false;
    return true;
}

std::string DataSheet::ResolveStoredPath(const std::string& path) const
{
    if (path.empty() || path.front() != '/' || fs::exists(path) || !Config || Config->SourcePath.empty())
        return path;
    return (fs::path(Config->SourcePath).parent_path() / path.substr(1)).string();
}

bool DataSheet::MediaCellHovered(const ImRect& cell) const
{
    Blocks::FocusManager* fm = Blocks::FM();
    return UILib::VecInBB({MousePos.x, MousePos.y}, cell) && fm && fm->ClickOK(10);
}

void DataSheet::OpenMedia(const std::string& path, long col)
{
    if (path.empty())
        return;
    if (IsLive) {
        // A live sheet's media lie on the server: ask for the asset, by a path
        // that cannot leave the sheet's asset folder.
        if (!AssetPathIsConfined(path)) {
            std::printf("Sheet %s: the asset path %s leaves the sheet's asset folder and is not requested\n",
                        SheetName.c_str(), path.c_str());
            return;
        }
        links.downloadAsset(SheetName + "/" + std::to_string(StoredColumn(col)), path);
        return;
    }
    links.openImageViewer(ResolveStoredPath(path));
}

void DataSheet::DrawImageThumb(const ImRect& cell, int sheet, float left, float top, float right, float bottom,
                               float sheetW, float sheetH)
{
    Blocks::SheetManager* sheets = Blocks::SMGR();
    const fs::path folder = sheets ? sheets->DataFolder() : fs::path(Frad.Folder);
    const std::string sprites = (folder / (AssetName + "_" + std::to_string(sheet) + "s.png")).string();
    const float w = (right - left) * sheetW, h = (bottom - top) * sheetH;
    ImRect target = UILib::UIGetUniformFitBB(cell, w, h);
    target.Min.x += 1.5f;
    target.Min.y += 1.5f;
    target.Max.x -= 1.5f;
    target.Max.y -= 1.5f;
    UILib::UIAddImage(target, sprites, ImRect(left, top, right, bottom));
}

void DataSheet::DrawMediaCell(const ImRect& cell, const std::string& code, int32_t type, long col)
{
    if (code.empty())
        return;
    const bool hovered = MediaCellHovered(cell);
    std::string path;
    bool drawn = false;
    // Image and file codes carry the same sprite fields.
    const auto drawThumb = [&](const auto& code) {
        if (!code.Drawable())
            return false;
        DrawImageThumb(cell, code.sheetIndex, code.uMin, code.vMin, code.uMax, code.vMax, float(code.sheetWidth),
                       float(code.sheetHeight));
        return true;
    };
    if (type == 7) {
        HoverImage.Set(code);
        path = HoverImage.path;
        drawn = drawThumb(HoverImage);
    } else if (type == 11) {
        HoverFile.Set(code);
        path = HoverFile.path;
        drawn = drawThumb(HoverFile);
    } else {
        std::string settings, thumb;
        Blocks::ParseObjCode(code, path, settings, thumb);
        HoverImage.Set(thumb);
        drawn = !thumb.empty() && drawThumb(HoverImage);
    }
    if (!drawn) {
        // No thumbnail: a badge with the file's kind.
        const std::string ext = type == 10 ? std::string("3d") : DataSheetMediaExtension(path);
        const ImRect badge = UILib::UIGetUniformFitBB(cell, 48, 24);
        UILib::UIDrawRoundBB(badge, 0x839BA3, 3);
        std::string upper = ext.substr(0, 5);
        std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
        UILib::UIAddTextWithFontBB(badge, upper, 0xFFFFFF, 0, {0.5f, 0.5f});
    }
    if (hovered && !path.empty()) {
        MediaHover = true;
        if (UILib::DoubleClicked()) {
            UILib::UILibIS->doubleClicked = false;
            OpenMedia(path, col);
        }
    }
}

} // namespace AppCore
