// The fonts the widgets draw with, in the headless harness: the program's
// font indices reach 32, so the atlas gets that many and is built.
#pragma once

#include <imgui.h>

namespace dashtest {

inline void LoadWidgetFonts()
{
    ImGuiIO& io = ImGui::GetIO();
    while (io.Fonts->Fonts.Size < 33)
        io.Fonts->AddFontDefault();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
}

} // namespace dashtest
