// A UI context with a built font atlas and a display size for benchmarks
// that draw (no window, no GPU).
#pragma once

#include <imgui.h>

#include "ui/core/UILibContext.h"

struct BenchUiContext {
    BenchUiContext()
    {
        ctx = UILib::UICreateContext();
        ImGui::SetCurrentContext(ctx->imGuiContext);
        ImGuiIO& io = ImGui::GetIO();
        io.DisplaySize = ImVec2(1280, 900);
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~BenchUiContext() { UILib::UIDestroyContext(ctx); }
    BenchUiContext(const BenchUiContext&) = delete;
    BenchUiContext& operator=(const BenchUiContext&) = delete;
    UILib::UILibContext* ctx;
};
