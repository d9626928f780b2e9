// A Dear ImGui context without a window for tests of what the pane renderer
// makes of draw lists, and the renderer's own mapping of clips to scissors at
// one pixel per unit.
#pragma once

#include "app/UICoverage.h"
#include "app/c_TUI_PipelineBase.h"

#include <gtest/gtest.h>
#include <imgui.h>

namespace tarvo::test {

inline AppCore::UIPixelMapping UnitScissorMapping()
{
    AppCore::UIPixelMapping mapping;
    mapping.scissorOf = [](const ImVec4& clip) {
        const AppCore::TUI_PipelineBase::Scissor s = AppCore::TUI_PipelineBase::ScissorFor(clip, glm::vec2(1.0f));
        return s.draw ? AppCore::PixelRect{s.x, s.y, s.x + int32_t(s.width), s.y + int32_t(s.height)}
                      : AppCore::PixelRect{};
    };
    return mapping;
}

// A context of `width` x `height` units whose fills have no anti-aliased
// fringe: a triangle is three indices.
template <int width, int height>
class HeadlessDrawLists : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = ImGui::CreateContext();
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(float(width), float(height));
        io.IniFilename = nullptr;
        ImGui::GetStyle().AntiAliasedFill = false;
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    void TearDown() override { ImGui::DestroyContext(context); }

    ImGuiContext* context = nullptr;
};

} // namespace tarvo::test
