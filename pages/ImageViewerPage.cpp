/*
 * Shows an image file on a page placed beside the mouse. The display size is worked out once, on
 * opening, from the image and the window; the page keeps it on its data stack, where drawing reads
 * it and the exit callback frees it.
 */
#include "pages/ImageViewerPage.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "interaction/InteractionLayer.h"
#include "interaction/PPGManager.h"
#include "interaction/PropertyPage.h"
#include "pages/PageFrame.h"
#include "ui/core/UIGeometry.h"
#include "ui/core/UIImages.h"
#include "ui/core/UIInput.h"

namespace Blocks {

// Scales the image, up or down, to fill 60% of the window in one direction without exceeding it in
// the other. In a 1000 x 1000 window, a 300 x 200 image has a 600 x 600 box; the image is the
// wider shape, so the scale is 600 / 300 = 2 and the result 600 x 400. The small minimums keep the
// divisions away from zero.
glm::vec2 ImageDisplaySize(glm::vec2 imageSize, glm::vec2 window)
{
    const double bw = std::max(0.0001, 0.6 * window.x), bh = std::max(0.0001, 0.6 * window.y);
    const double w = std::max(0.0001, double(imageSize.x)), h = std::max(0.0001, double(imageSize.y));
    const double scale = bw / bh >= w / h ? bh / h : bw / w;
    return {float(w * scale), float(h * scale)};
}

// Mode 1 opens towards the middle of the window, mode 2 towards the nearer side edge, and other
// modes to the right of the mouse. The box is then shifted back inside the window.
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

// Makes the same choice of side as modes 1 (away) and 2 above, but does not clamp the result to
// the window.
float GetContextualPPGx(float width, bool away)
{
    const float mx = UILib::GetGlobalMousePos().x;
    if (mx > PageWindowSize().x / 2)
        return away ? mx - width - 10.0f : mx + 10.0f;
    return away ? mx + 10.0f : mx - width - 10.0f;
}

// "a/b/c.png" becomes ": c.png"; a path without a slash is used whole.
std::string ImageViewerTitle(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return ": " + (slash == std::string::npos ? path : path.substr(slash + 1));
}

void OpenImagePPG(const std::string& path, int mode)
{
    PPGManager* manager = PPGM();
    if (!manager)
        return;
    // This size stands in when the file is missing or its dimensions cannot be read, so the page
    // opens all the same.
    glm::vec2 image{300.0f, 200.0f};
    std::error_code error;
    int w = 0, h = 0;
    if (std::filesystem::is_regular_file(path, error) && UILib::GetImageSize(path, w, h) && w > 0 && h > 0)
        image = {float(w), float(h)};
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
    const glm::vec2 shown = *static_cast<glm::vec2*>(page.dataStack.back());
    const ImRect area = UILib::GetGlobalBB(page.pos.x, page.pos.y + kPageTitleHeight, page.size.x,
                                           page.size.y - kPageTitleHeight);
    UILib::UIAddImage(UILib::UIGetUniformFitBB(area, shown.x, shown.y), page.subject, ImRect(0, 0, 1, 1));
}

} // namespace Blocks
