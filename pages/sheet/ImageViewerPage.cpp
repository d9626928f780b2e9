/*
 * Shows the picture that an image code names, and opens larger viewers for image files.
 * DrawImageFromCode takes the path out of the code, draws the file and, on a click, calls
 * OpenImagePPG, which sizes and places a new page from the image's proportions and the mouse
 * position. DrawImagePPG then repaints that page from two things left on it: the path in its
 * subject and a heap-allocated size on its data stack, which the page's exit function frees. The
 * sizing and placing functions take all their input as arguments and keep no state.
 */
#include "pages/sheet/ImageViewerPage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/basics/StringLib.h"
#include "interaction/layer/Block_ZoomManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "interaction/layer/PropertyPage.h"
#include "pages/frame/PageFrame.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIImages.h"
#include "ui/context/UIInput.h"
#include "ui/text/UITextMap.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/project/SheetManager.h"

namespace Blocks {

// Compares the proportions of the box (0.6 of the window) with those of the image to find the side
// that limits it. A 400 x 200 image in a 1000 x 800 window has a 600 x 480 box; 1.25 is less than
// 2, so the width limits, the scale is 600 / 400 = 1.5 and the result is 600 x 300. The floors of
// 0.0001 keep a zero size from causing a division by zero.
glm::vec2 ImageDisplaySize(glm::vec2 imageSize, glm::vec2 window)
{
    const double bw = std::max(0.0001, 0.6 * window.x), bh = std::max(0.0001, 0.6 * window.y);
    const double w = std::max(0.0001, double(imageSize.x)), h = std::max(0.0001, double(imageSize.y));
    const double scale = bw / bh >= w / h ? bh / h : bw / w;
    return {float(w * scale), float(h * scale)};
}

// With a window 1000 wide, the mouse at x = 700 and a page 300 wide, mode 1 gives 700 - 300 - 10 =
// 390. Mode 2 gives 710, which would end at 1010, so the page is moved back to 700.
ImRect PlaceImageViewer(glm::vec2 displaySize, glm::vec2 mouse, glm::vec2 window, int mode)
{
    const float w = displaySize.x, h = displaySize.y + kPageTitleHeight;
    float x = mouse.x + 10.0f;
    const bool right = mouse.x > window.x / 2;
    if (mode == 1)
        x = right ? mouse.x - w - 10.0f : mouse.x + 10.0f;
    else if (mode == 2)
        x = right ? mouse.x + 10.0f : mouse.x - w - 10.0f;
    float y = mouse.y + 5.0f;
    if (x < 0)
        x = 0;
    else if (x + w > window.x)
        x = window.x - w;
    if (y < 0)
        y = 0;
    else if (y + h > window.y)
        y = window.y - h;
    return ImRect(x, y, x + w, y + h);
}

// The result is not moved into the window as PlaceImageViewer does it: with the mouse at x = 5, a
// width of 300 and away false, it is -305.
float GetContextualPPGx(float width, bool away)
{
    const float mx = UILib::GetGlobalMousePos().x;
    if (mx > PageWindowSize().x / 2)
        return away ? mx - width - 10.0f : mx + 10.0f;
    return away ? mx + 10.0f : mx - width - 10.0f;
}

// Only a forward slash separates folders here: "img/cat.png" gives ": cat.png", and a path without
// one is shown whole.
std::string ImageViewerTitle(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return ": " + (slash == std::string::npos ? path : path.substr(slash + 1));
}

namespace {

// Field n of an image code: its fields are separated by bytes 0x13.
std::string IvCodeField(const std::string& code, int n)
{
    // Skips n separators, so field 0 is the text before the first one. For three fields a, b and
    // c, n = 1 starts at index 2, just past the first separator, and yields b. A code with too few
    // fields yields an empty string, and the last field runs to the end.
    size_t start = 0;
    for (int i = 0; i < n; ++i) {
        start = code.find('\x13', start);
        if (start == std::string::npos)
            return {};
        ++start;
    }
    const size_t end = code.find('\x13', start);
    return code.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The check comes first because strtod returns 0 for text that is no number, which would pass for
// a real zero. On failure out is left as it was.
bool IvReadNumber(const std::string& text, double& out)
{
    if (!SLib::STR_IsNum(text))
        return false;
    out = std::strtod(text.c_str(), nullptr);
    return true;
}

// Both sides of the result are always above zero; a file whose size cannot be read counts as 300 x
// 200.
glm::vec2 IvImageFileSize(const std::string& path)
{
    int w = 0, h = 0;
    if (UILib::GetImageSize(path, w, h) && w > 0 && h > 0)
        return {float(w), float(h)};
    return {300.0f, 200.0f};
}

} // namespace

float GetImageHeight(float, float, float width, const std::string& code)
{
    if (code.empty())
        return 0.0f;
    double v[7] = {};
    for (int i = 1; i <= 6; ++i)
        if (!IvReadNumber(IvCodeField(code, i), v[i]))
            return 0.0f;
    // Fields 5 / 6 and the edges in fields 1 to 4 each give a width to height ratio, and their
    // product is the thumbnail's. With 400 / 200 and a box of 0.5 x 0.25 it is 2 * 2 = 4, so a
    // width of 100 takes a height of 25.
    const float sheet = float(v[5]) / float(v[6]);
    const float box = float(v[3] - v[1]) / float(v[4] - v[2]);
    const double proportion = double(sheet) * double(box);
    // The negated comparison also catches NaN, which 0 / 0 gives; the second test catches the
    // infinity left by one zero divisor.
    if (!(proportion > 0.0) || !std::isfinite(proportion))
        return 0.0f;
    return float(double(width) / proportion);
}

void DrawImageFromCode(float x, float y, float width, float height, const std::string& code, PropertyPage& page)
{
    if (code.empty())
        return;
    std::string path = IvCodeField(code, 7);
    if (!path.empty() && path[0] == '/') {
        SheetManager* sheets = SMGR();
        const DataSConfig* config = sheets ? sheets->GetDSheetP(page.subject) : nullptr;
        // The leading slash has to go, because joining a folder with an absolute path would drop
        // the folder. A source of "/data/book/sales.csv" and "/img/a.png" give
        // "/data/book/img/a.png".
        if (config)
            path = (std::filesystem::path(config->SourcePath).parent_path() / path.substr(1)).generic_string();
    }
    ImRect box = UILib::GetGlobalBB(x, y, width, height);
    box.Expand(-1.0f);
    std::error_code error;
    // The overload with an error code reports a failed lookup as false instead of throwing in the
    // middle of a draw.
    if (!path.empty() && std::filesystem::is_regular_file(path, error)) {
        const glm::vec2 size = IvImageFileSize(path);
        UILib::UIAddImage(UILib::UIGetUniformFitBB(box, size.x, size.y), path, ImRect(0, 0, 1, 1));
        if (!page.clickBlocked && UILib::VecInBB(UILib::GetGlobalMousePos(), box) && UILib::DragStart())
            OpenImagePPG(path, 1);
        return;
    }
    int font = 0;
    float scale = 1.0f;
    GetFontIndAndScale(0, 18.0f, true, false, font, scale);
    const ImRect area = UILib::GetGlobalBB(x, y, width, height);
    UILib::UITextAlignedG(area.Min.x, area.Min.y, width, height, "Source Image Not Found", 0xABABAB, font,
                          {0.5f, 0.5f}, UILib::UITextWrap(2), false, scale);
}

void OpenImagePPG(const std::string& path, int mode)
{
    PPGManager* manager = PPGM();
    if (!manager)
        return;
    std::error_code error;
    // A missing file still gets a page, sized as if the image were 300 x 200.
    const glm::vec2 image = std::filesystem::is_regular_file(path, error) ? IvImageFileSize(path) : glm::vec2{300, 200};
    const glm::vec2 window = PageWindowSize();
    const glm::vec2 shown = ImageDisplaySize(image, window);
    const ImRect box = PlaceImageViewer(shown, UILib::GetGlobalMousePos(), window, mode);
    PropertyPage& page = manager->AddPPG("Image Viewer", false, {box.Min.x, box.Min.y}, {box.GetWidth(), box.GetHeight()});
    page.dataStack.push_back(new glm::vec2(shown));
    page.subject = path;
    page.DrawFunction = &DrawImagePPG;
    page.ExitFunction = [](PropertyPage& p) {
        if (!p.dataStack.empty()) {
            delete static_cast<glm::vec2*>(p.dataStack.back());
            p.dataStack.pop_back();
        }
    };
    page.nameSuffix = ImageViewerTitle(path);
    manager->CloseUnPinnedPPGs();
}

void DrawImagePPG(PropertyPage& page, float, float)
{
    if (page.dataStack.empty())
        return;
    // Only the proportions of the stored size matter here: the image is fitted anew into whatever
    // area the page has below its title bar, so it follows a change of the page size.
    const glm::vec2 shown = *static_cast<glm::vec2*>(page.dataStack.back());
    const ImRect area = UILib::GetGlobalBB(page.pos.x, page.pos.y + kPageTitleHeight, page.size.x,
                                           page.size.y - kPageTitleHeight);
    UILib::UIAddImage(UILib::UIGetUniformFitBB(area, shown.x, shown.y), page.subject, ImRect(0, 0, 1, 1));
}

} // namespace Blocks
