// A UI context with a built font atlas and a display size for benchmarks
// that draw (no window, no GPU).
#pragma once

#include <benchmark/benchmark.h>
#include <imgui.h>

#include <algorithm>
#include <chrono>

#include "ui/context/UIInput.h"
#include "ui/context/UIInputEvents.h"
#include "ui/context/UILibContext.h"

// Makes `ctx` current and sets it up as the program's window of the given size
// would: no ini file, the default font with its atlas built, and the window and
// framebuffer sizes recorded for the input layer.
inline ImGuiIO& BenchUiWindowContext(UILib::UILibContext* ctx, int width, int height)
{
    ImGui::SetCurrentContext(ctx->imGuiContext);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.DisplaySize = ImVec2(float(width), float(height));
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    io.Fonts->AddFontDefault();
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    UILib::UIRecordWindowSize(width, height);
    UILib::UIRecordFramebufferSize(width, height);
    return io;
}

// A bare ImGui context with its default font's atlas built, for benchmarks
// that only measure and lay out text (font 0).
struct BenchFontContext {
    BenchFontContext()
    {
        ctx = ImGui::CreateContext();
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~BenchFontContext() { ImGui::DestroyContext(ctx); }
    BenchFontContext(const BenchFontContext&) = delete;
    BenchFontContext& operator=(const BenchFontContext&) = delete;
    ImGuiContext* ctx;
};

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

// Mean milliseconds of one frame(i) call: five warm-up frames, then the
// benchmark's iterations, or `frames` frames without a benchmark state.
template <class F> double BenchMeanFrameMs(benchmark::State* state, int frames, F&& frame)
{
    for (int i = 0; i < 5; ++i)
        frame(i);
    const auto start = std::chrono::steady_clock::now();
    if (state) {
        int i = 0;
        for (auto _ : *state)
            frame(i++);
        frames = static_cast<int>(state->iterations());
    } else {
        for (int i = 0; i < frames; ++i)
            frame(i);
    }
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() /
           std::max(frames, 1);
}

// Opens a frame of the UI with one undecorated window over the whole
// display, which the frame's drawing goes into, as the program's frame does.
inline void BenchBeginWindowFrame()
{
    ImGuiIO& io = ImGui::GetIO();
    UILib::UIInputUpdate();
    io.DeltaTime = 1.0f / 60;
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    ImGui::Begin("bench", nullptr, ImGuiWindowFlags_NoDecoration);
}

// Mean milliseconds of one frame in which draw(i) draws into a window
// covering a display of width by height, as BenchMeanFrameMs counts them.
template <class Draw> double BenchWindowFrameMs(benchmark::State* state, int frames, float width, float height,
                                               Draw&& draw)
{
    const auto frame = [&](int i) {
        UILib::UIInputUpdate();
        ImGui::GetIO().DeltaTime = 1.0f / 60;
        ImGui::NewFrame();
        ImGui::SetNextWindowPos(ImVec2(0, 0));
        ImGui::SetNextWindowSize(ImVec2(width, height));
        ImGui::Begin("bench", nullptr, ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize);
        draw(i);
        ImGui::End();
        ImGui::Render();
        UILib::UIClearFrame();
    };
    return BenchMeanFrameMs(state, frames, frame);
}
