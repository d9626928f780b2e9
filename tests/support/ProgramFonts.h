// The program's own font atlas for headless frames that draw text in the
// program's sizes (pop-ups, cards): built once, then lent to each context.
#pragma once

#include <string>

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "app/c_LayoutManager.h"
#include "ui/context/UIImages.h"

namespace tarvo::test {

inline void UseProgramFonts()
{
    static ImFontAtlas* atlas = [] {
        auto* built = new ImFontAtlas;
        if (!AppCore::AddUIFonts(built))
            ADD_FAILURE() << "the program's fonts are missing";
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        built->GetTexDataAsRGBA32(&pixels, &w, &h);
        built->SetTexID(UILib::UIImageTextureID(0));
        return built;
    }();
    ImGuiContext& g = *ImGui::GetCurrentContext();
    if (g.FontAtlasOwnedByContext)
        IM_DELETE(g.IO.Fonts);
    g.IO.Fonts = atlas;
    g.FontAtlasOwnedByContext = false;
}

} // namespace tarvo::test
