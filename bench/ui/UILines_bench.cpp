// Mitred polyline over a 10k-point zigzag series, as a chart draws every frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <imgui.h>

#include "ui/draw/UILines.h"

namespace {

void BM_MiterPolyline10k(benchmark::State& state)
{
    ImGuiContext* ctx = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(1920, 1080);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // No renderer backend is attached, so this call is what builds the font atlas NewFrame needs;
    // the pixels themselves go unused.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    std::vector<glm::vec2> points(10000);
    // The last x is 9999 * 0.19, about 1900, just inside the display width; i % 7 drops y by 6 at
    // every seventh point, which adds sharp joins to the smooth sine.
    for (size_t i = 0; i < points.size(); ++i)
        points[i] = glm::vec2(float(i) * 0.19f, 500.0f + 300.0f * std::sin(float(i) * 0.05f) + float(i % 7));
    for (auto _ : state) {
        ImGui::NewFrame();
        ImGui::Begin("bench");
        UILib::UIDrawMiterPolyline(points, 0x2060C0, 1.0f, 3.0f, 0.785);
        benchmark::DoNotOptimize(ImGui::GetWindowDrawList()->VtxBuffer.Size);
        ImGui::End();
        // EndFrame closes the frame without Render, so no final draw data is assembled within the
        // timing.
        ImGui::EndFrame();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(points.size()));
    ImGui::DestroyContext(ctx);
}
BENCHMARK(BM_MiterPolyline10k)->Unit(benchmark::kMicrosecond);

} // namespace
