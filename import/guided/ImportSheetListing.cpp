// A folder import's listing of the files below the folder, and the media
// cells of the converted view: image thumbnails, and file thumbnails or a file
// icon with a badge naming the file type.
#include "import/guided/TUI_ImportSheet.h"

#include <chrono>
#include <filesystem>

#include "app/user_AppDataIO.h"
#include "core/basics/StringLib.h"
#include "data/values/IO_Datetimes.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "media/MediaCodes.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIImages.h"
#include "ui/draw/UILibText.h"
#include "ui/draw/UIShapes.h"

namespace AppCore {

namespace {

namespace fs = std::filesystem;

// Lists a folder's regular files as CSV text that the reader can load like any other source, and
// draws the picture cells of the converted rows. ScanFiles keeps the listing in a member, and
// OpenCsv hands its bytes to the reader. In the cell methods, a code read from the cell's text
// leads either to a thumbnail cut from a sprite sheet or, for a file with no drawable preview, to
// an icon with a badge. LayoutFileIcon does the measuring and DrawFileIcon the painting, so both
// must use the same icon and font sizes.
constexpr float kIconW = 73.53f, kIconH = 77.0f;

// A field as RFC 4180 writes it: between double quotes with inner quotes
// doubled, so a quote, comma or line break in a name reads back as one field.
void ListingQuoted(std::string& out, const std::string& field)
{
    out += '"';
    for (char ch : field) {
        if (ch == '"')
            out += '"';
        out += ch;
    }
    out += '"';
}

// Asked for the extension alone, which is written bare when it can be; the folder, name and path
// fields are quoted whatever they hold.
bool ListingNeedsQuotes(const std::string& field)
{
    return field.find_first_of("\",\r\n") != std::string::npos;
}

} // namespace

// Builds one header line and one line for each regular file at any depth. The filesystem calls are
// the throwing forms, so a folder that cannot be walked raises an exception, which OpenCsv catches
// and reports as a failed load.
std::string ImportSheet::ListFolder(const std::string& folder)
{
    IO_Datetimes::DateTimeSpec spec;
    spec.Set("");
    std::string out = "index,folder,name,_File,size,last_modified,ext\n";
    uint64_t index = 0;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        const fs::path& path = entry.path();
        // Folders are walked into but get no line, and since index rises only after a line is
        // written, the numbers stay without gaps.
        if (!fs::is_regular_file(fs::status(path)))
            continue;
        const uint64_t size = fs::file_size(path);
        const auto written = std::chrono::file_clock::to_sys(fs::last_write_time(path));
        IO_Datetimes::DateTime time;
        time.FromDatetime64_ns(
            std::chrono::duration_cast<std::chrono::nanoseconds>(written.time_since_epoch()).count());
        std::string ext = path.extension().string();
        if (!ext.empty() && ext[0] == '.')
            ext.erase(0, 1);
        out += std::to_string(index) + ",";
        ListingQuoted(out, path.parent_path().string());
        out += ',';
        ListingQuoted(out, path.stem().string());
        out += ',';
        ListingQuoted(out, path.string());
        out += ',' + std::to_string(size) + ',' + spec.DatetimeToString(time) + ',';
        if (ListingNeedsQuotes(ext))
            ListingQuoted(out, ext);
        else
            out += ext;
        out += '\n';
        ++index;
    }
    return out;
}

// The text is held in a member because OpenCsv passes the reader a pointer into it, not a string
// of its own.
void ImportSheet::ScanFiles() { m_folderListing = ListFolder(m_importData.FilePath); }

void ImportSheet::DrawImageCell(const ImRect& cell, const std::string& text, long, long)
{
    if (text.empty())
        return;
    m_imageCode.Set(text);
    if (m_imageCode.Drawable())
        DrawImageThumb(cell, m_imageCode.sheetIndex, m_imageCode.uMin, m_imageCode.vMin, m_imageCode.uMax,
                       m_imageCode.vMax, float(m_imageCode.sheetWidth), float(m_imageCode.sheetHeight),
                       m_imageCode.path);
}

void ImportSheet::DrawFileCell(const ImRect& cell, const std::string& text, long, long)
{
    if (text.empty())
        return;
    m_fileCode.Set(text);
    if (m_fileCode.Drawable()) {
        DrawImageThumb(cell, m_fileCode.sheetIndex, m_fileCode.uMin, m_fileCode.vMin, m_fileCode.uMax,
                       m_fileCode.vMax, float(m_fileCode.sheetWidth), float(m_fileCode.sheetHeight),
                       m_fileCode.previewPath);
        return;
    }
    // The badge shows what follows the last dot: "plans/a.tar.gz" gives "gz". A path with no dot
    // is shown whole.
    const size_t dot = m_fileCode.path.rfind('.');
    DrawFileIcon(cell, dot == std::string::npos ? m_fileCode.path : m_fileCode.path.substr(dot + 1));
}

// The corners are fractions of the sprite sheet, so multiplying by the sheet's size gives the
// thumbnail in pixels: x1 0.25 and x2 0.5 on a sheet 1024 wide make w 256.
int ImportSheet::DrawImageThumb(const ImRect& cell, int sheet, float x1, float y1, float x2, float y2, float sheetW,
                                float sheetH, const std::string& path)
{
    const fs::path folder = ADIO ? ADIO->ProjectTempFolder : fs::path(m_importData.Folder);
    const std::string sprites = (folder / (m_importData.SheetName + "_" + std::to_string(sheet) + "s.png")).string();
    const float w = (x2 - x1) * sheetW, h = (y2 - y1) * sheetH;
    const ImRect fit = UILib::UIGetUniformFitBB(cell, w, h);
    const Blocks::MediaRect inset = Blocks::ThumbnailInset({fit.Min.x, fit.Min.y, fit.Max.x, fit.Max.y}, 1.5f);
    const ImRect target(inset.x0, inset.y0, inset.x1, inset.y1);
    // Past twice its own width a sprite would look coarse, so the full picture is drawn if it can
    // be found: with w 100, a target 201 wide tries the file and one 200 wide does not.
    if (target.GetWidth() > 2 * w) {
        std::string full = path;
        std::error_code ec;
        // A path with a leading slash that does not exist is tried below the source's own folder:
        // "/img/a.png" in "/data/t.csv" becomes "/data/img/a.png". The slash must be cut off
        // first, because joining an absolute path would replace the folder.
        if (!full.empty() && full[0] == '/' && !fs::exists(full, ec))
            full = (fs::path(m_importData.FilePath).parent_path() / full.substr(1)).string();
        if (!full.empty() && fs::exists(full, ec)) {
            UILib::UIAddImage(target, full, ImRect(0, 0, 1, 1));
            return 1;
        }
    }
    UILib::UIAddImage(target, sprites, ImRect(x1, y1, x2, y2));
    return 1;
}

// The label is a copy, so upper-casing it leaves the caller's text alone; an extension in none of
// the groups gets the grey at the end.
int ImportSheet::BadgeColour(std::string label)
{
    SLib::STR_ToUpper(label);
    struct BadgeGroup {
        std::vector<const char*> names;
        int colour;
    };
    static const BadgeGroup groups[] = {
        {{"AI", "PDF", "SVG"}, 0xF11921},
        {{"CSV", "JSON", "SQL", "XLS", "XLSX", "XML"}, 0x019E5C},
        {{"DOC", "DOCX"}, 0x0974B4},
        {{"DWG", "DXF"}, 0x0E7875},
        {{"GLB", "GLTF", "OBJ"}, 0x000000},
        {{"AVI", "MPG", "M4V", "MP4", "MOV", "WMV"}, 0x0051CD},
    };
    for (const BadgeGroup& group : groups)
        for (const char* name : group.names)
            if (label == name)
                return group.colour;
    return 0x565656;
}

ImportSheet::FileIconLayout ImportSheet::LayoutFileIcon(const ImRect& cell, const std::string& label)
{
    FileIconLayout layout;
    float bw = kIconW, bh = kIconH;
    if (cell.GetWidth() < kIconW || cell.GetHeight() < kIconH)
        layout.scale = 0.5f * UILib::RescaleToFit(bw, bh, cell.GetWidth() - 10, cell.GetHeight() - 10);
    const ImVec2 centre = cell.GetCenter();
    const float g = layout.scale, a = 55.5f * g;
    layout.badge = UILib::GetBB(centre.x - 0.5f * bw, centre.y - 0.12f * bh, 122 * g, a);
    if (label.empty())
        return layout;
    int font = 0;
    Blocks::GetFontIndAndScale(0, 1.2f * a, true, false, font, layout.textScale);
    const float needed = UILib::UIGetTextWidth(label, SafeFont(font), layout.textScale) + 5;
    // A label too wide for the standard badge widens it evenly about its middle: at scale 0.5 the
    // badge is 61 wide, and a need of 80 puts the edges 40 either side.
    if (needed > 122 * g) {
        const float mid = layout.badge.GetCenter().x;
        layout.badge.Min.x = mid - needed / 2;
        layout.badge.Max.x = mid + needed / 2;
        const float available = cell.GetWidth() - 10;
        // The widened badge may not exceed the cell less 10. In a cell 100 wide, a need of 120 is
        // cut to 90 and the text shrinks by 90/120, to 0.75 of its scale.
        if (layout.badge.GetWidth() > available) {
            layout.badge.Min.x = centre.x - available / 2;
            layout.badge.Max.x = centre.x + available / 2;
            layout.textScale *= available / needed;
        } else if (layout.badge.Min.x < cell.Min.x + 5) {
            // Moves the badge right until it starts 5 inside the cell, keeping its width.
            const float shift = cell.Min.x + 5 - layout.badge.Min.x;
            layout.badge.Min.x += shift;
            layout.badge.Max.x += shift;
        }
    }
    return layout;
}

void ImportSheet::DrawFileIcon(const ImRect& cell, std::string label)
{
    SLib::STR_ToUpper(label);
    const FileIconLayout layout = LayoutFileIcon(cell, label);
    float bw = kIconW, bh = kIconH;
    // The layout carries only the scale, so the fit is repeated here for the icon's width, which
    // places the sprite.
    if (layout.scale != 0.5f)
        UILib::RescaleToFit(bw, bh, cell.GetWidth() - 10, cell.GetHeight() - 10);
    const ImVec2 centre = cell.GetCenter();
    if (ADIO)
        UILib::UICenteredSprite(ADIO->IconTexture, {centre.x + 0.11f * bw, centre.y}, {1592, 1041, 114, 154},
                                {ADIO->IconAtlasSize[0], ADIO->IconAtlasSize[1]}, layout.scale);
    if (label.empty())
        return;
    UILib::UIDrawRoundBB(layout.badge, BadgeColour(label), 4);
    const float lift = 0.12f * layout.badge.GetHeight();
    const ImRect text(layout.badge.Min.x, layout.badge.Min.y - lift, layout.badge.Max.x, layout.badge.Max.y - lift);
    int font = 0;
    float unused = 1.0f;
    // The same size as in LayoutFileIcon picks the same font, so the drawn text matches the
    // measured width. The scale returned here is dropped because layout.textScale may have been
    // shrunk to fit.
    Blocks::GetFontIndAndScale(0, 1.2f * 55.5f * layout.scale, true, false, font, unused);
    ImGui::PushClipRect(text.Min, text.Max, true);
    UILib::UIAddTextWithFontBB(text, label, 0xFFFFFF, SafeFont(font), {0.5f, 0.5f}, layout.textScale);
    ImGui::PopClipRect();
}

} // namespace AppCore
