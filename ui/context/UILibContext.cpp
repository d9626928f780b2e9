// Creation, selection and destruction of UI contexts and the end of a UI frame.
#include "ui/context/UILibContext.h"

#include <GLFW/glfw3.h>

#include <atomic>

#include "ui/context/UISchemes.h"

namespace UILib {

UILibContext* UILibCTX = nullptr;
InputStateData* UILibIS = nullptr;
DisplayStateData* UILibDS = nullptr;
void* UILibWindowHandle = nullptr;

namespace {
void LoadBuiltInScheme(const std::string& name) { UISetScheme(name); }
UISchemeLoader schemeLoader = &LoadBuiltInScheme;
} // namespace

void UISetSchemeLoader(UISchemeLoader loader) { schemeLoader = loader ? loader : &LoadBuiltInScheme; }

UILibContext* UICreateContext()
{
    static std::atomic<uint64_t> made{0};
    auto* ctx = new UILibContext();
    ctx->serial = ++made;
    if (!UILibCTX)
        UISetCurrentContext(ctx);
    // ImGui keeps its current context when one exists, so creating a second
    // UI context does not redirect the caller's drawing.
    ctx->imGuiContext = ImGui::CreateContext();

    // The scheme loader works on the current context: point it at the new one
    // for the call so a second context gets its own scheme and the current
    // one is left alone.
    UILibContext* current = UILibCTX;
    InputStateData* currentInput = UILibIS;
    DisplayStateData* currentDisplay = UILibDS;
    UILibCTX = ctx;
    schemeLoader("Default");
    UILibCTX = current;
    UILibIS = currentInput;
    UILibDS = currentDisplay;
    return ctx;
}

void UIDestroyContext(UILibContext* ctx)
{
    const bool isCurrent = ctx == nullptr || ctx == UILibCTX;
    if (ctx == nullptr)
        ctx = UILibCTX;
    if (ctx == nullptr)
        return;
    if (ctx->imGuiContext)
        ImGui::DestroyContext(ctx->imGuiContext); // restores ImGui's current context unless it was this one
    for (UIComboBox* box : ctx->comboBoxes)
        delete box;
    delete ctx;
    if (isCurrent) {
        UILibCTX = nullptr;
        UILibIS = nullptr;
        UILibDS = nullptr;
    }
}

void UISetCurrentContext(UILibContext* ctx)
{
    UILibCTX = ctx;
    UILibIS = ctx ? &ctx->input : nullptr;
    UILibDS = ctx ? &ctx->display : nullptr;
}

UILibContext* UIGetCurrentContext() { return UILibCTX; }

void UISetInputStatePointer(InputStateData* input) { UILibIS = input; }

void UISetDisplayStatePointer(DisplayStateData* display) { UILibDS = display; }

void UISetWindowHandlePointer(void* window) { UILibWindowHandle = window; }

void* UIGetWindowHandle() { return UILibWindowHandle; }

void UISetWindowTitle(std::string title)
{
    if (UILibWindowHandle)
        glfwSetWindowTitle(static_cast<GLFWwindow*>(UILibWindowHandle), title.c_str());
}

void UISetDefaultScroller(UIFormatScroller format) { UILibCTX->defaultScroller = format; }

void UISetDefaultFonts(int f0, int f1, int f2, int f3)
{
    UILibCTX->defaultFonts[0] = f0;
    UILibCTX->defaultFonts[1] = f1;
    UILibCTX->defaultFonts[2] = f2;
    UILibCTX->defaultFonts[3] = f3;
}

void UIRender(bool clear)
{
    ImGui::Render();
    if (clear)
        UIClearFrame();
}

void UIClearFrame()
{
    if (UILibCTX) {
        UILibCTX->frameImages.clear();
        UILibCTX->textInput.inputChanged = 0;
    }
    if (UILibIS) {
        UILibIS->typedChar = 0;
        UILibIS->typedText.clear();
        UILibIS->wheel = 0.0f;
    }
}

} // namespace UILib
