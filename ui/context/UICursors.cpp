// Cursor shapes and the custom cursor registry of the current UI context.
#include "ui/context/UICursors.h"

#include <cstdio>

#include <GLFW/glfw3.h>
#include <stb_image.h>

#include "core/system/LogManager.h"
#include "ui/context/UILibContext.h"

namespace UILib {

namespace {

GLFWwindow* Window() { return static_cast<GLFWwindow*>(UILibWindowHandle); }

// GLFW 3.3 has no diagonal-resize or move-all shapes: those codes borrow the
// application's image cursors, and show the arrow while none is registered.
const char* BorrowedCursorName(int code)
{
    switch (code) {
    case UICursorResizeTLBR: return "RESIZER_TLBR";
    case UICursorResizeBLTR: return "RESIZER_BLTR";
    case UICursorMoveAll: return "GRABBER";
    default: return nullptr;
    }
}

int StandardShape(int code)
{
    switch (code) {
    case UICursorHand: return GLFW_HAND_CURSOR;
    case UICursorIBeam: return GLFW_IBEAM_CURSOR;
    case UICursorCrosshair: return GLFW_CROSSHAIR_CURSOR;
    case UICursorResizeEW: return GLFW_HRESIZE_CURSOR;
    case UICursorResizeNS: return GLFW_VRESIZE_CURSOR;
    default: return 0;
    }
}

// Whether the context's cursor object was created here for a standard code,
// rather than belonging to a registry entry.
bool OwnsCurrentCursor(const UILibContext& ctx)
{
    return ctx.cursorCode != UICursorCustom && BorrowedCursorName(ctx.cursorCode) == nullptr;
}

void ReleaseCurrentCursor(UILibContext& ctx)
{
    if (OwnsCurrentCursor(ctx) && ctx.cursor)
        glfwDestroyCursor(ctx.cursor);
    ctx.cursor = nullptr;
}

void ShowCursor(GLFWcursor* cursor)
{
    if (!Window())
        return;
    glfwSetInputMode(Window(), GLFW_CURSOR, GLFW_CURSOR_NORMAL);
    glfwSetCursor(Window(), cursor);
}

} // namespace

void UISetCursor(int code, std::string name)
{
    UILibContext& ctx = *UILibCTX;
    if (code == UICursorCustom) {
        if (ctx.cursorCode == UICursorCustom && name == ctx.cursorName)
            return;
        UICursor* entry = UIGetCursor(name);
        if (!entry)
            return;
        ReleaseCurrentCursor(ctx);
        ctx.cursorCode = UICursorCustom;
        ctx.cursorName = entry->name;
        ctx.cursor = entry->cursor;
        ShowCursor(ctx.cursor);
        return;
    }
    if (code == UICursorHidden) {
        if (Window())
            glfwSetInputMode(Window(), GLFW_CURSOR, GLFW_CURSOR_HIDDEN);
        return;
    }
    if (code == ctx.cursorCode)
        return;
    ReleaseCurrentCursor(ctx);
    ctx.cursorCode = code;
    ctx.cursorName.clear();
    if (const char* borrowed = BorrowedCursorName(code)) {
        const UICursor* entry = UIGetCursor(borrowed);
        ctx.cursor = entry ? entry->cursor : nullptr;
    } else if (const int shape = StandardShape(code); shape != 0 && Window()) {
        ctx.cursor = glfwCreateStandardCursor(shape);
    }
    if (code == UICursorMoveAll)
        DebugTrace("Set Cursor Type: GLFW_RESIZE_ALL_CURSOR");
    ShowCursor(ctx.cursor);
}

bool UIAddCustomCursor(std::string name, std::string imagePath, int hotX, int hotY)
{
    int width = 0, height = 0, components = 0;
    unsigned char* pixels = stbi_load(imagePath.c_str(), &width, &height, &components, 4);
    if (!pixels)
        return false;
    GLFWimage image{width, height, pixels};
    GLFWcursor* cursor = glfwCreateCursor(&image, hotX, hotY);
    stbi_image_free(pixels);
    if (!cursor)
        return false;

    UILibContext& ctx = *UILibCTX;
    if (UICursor* entry = UIGetCursor(name)) {
        GLFWcursor* old = entry->cursor;
        entry->cursor = cursor;
        // The replaced cursor may be the one on the window: follow the entry.
        if (ctx.cursor == old) {
            ctx.cursor = cursor;
            if (Window())
                glfwSetCursor(Window(), cursor);
        }
        if (old)
            glfwDestroyCursor(old);
        return true;
    }
    ctx.customCursors.push_back(UICursor{UICursorCustom, std::move(name), cursor});
    return true;
}

void UIRemoveCustomCursor(std::string name)
{
    UILibContext& ctx = *UILibCTX;
    for (auto it = ctx.customCursors.begin(); it != ctx.customCursors.end(); ++it) {
        if (it->name != name)
            continue;
        // GLFW shows the arrow on a window whose cursor is destroyed; forget
        // the object so it is never used or destroyed again. The code and
        // name stay, so setting the same cursor again changes nothing.
        if (ctx.cursor == it->cursor)
            ctx.cursor = nullptr;
        if (it->cursor)
            glfwDestroyCursor(it->cursor);
        ctx.customCursors.erase(it);
        return;
    }
}

UICursor* UIGetCursor(std::string name)
{
    for (UICursor& entry : UILibCTX->customCursors)
        if (entry.name == name)
            return &entry;
    return nullptr;
}

} // namespace UILib
