// The world the property-page benchmarks draw in: a home of their own, a
// thread pool, the data hub with its page layer, and a UI context in the
// program's fonts; one frame draws the pages or, for the limit, the same
// number of vertices as plain filled rectangles.
#pragma once

#include <benchmark/benchmark.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/c_LayoutManager.h"
#include "app/user_AppDataIO.h"
#include "bench/support/BenchUi.h"
#include "core/system/ch_ThreadPool.h"
#include "interaction/layer/InteractionLayer.h"
#include "pages/frame/PageFrame.h"
#include "ui/context/UIInput.h"
#include "ui/context/UIInputEvents.h"
#include "ui/context/UILibContext.h"

class BenchPageWorld {
public:
    explicit BenchPageWorld(const std::string& tag)
        : home(std::filesystem::temp_directory_path() / (tag + "_" + std::to_string(getpid())))
    {
        std::filesystem::create_directories(home / "Documents");
        setenv("HOME", home.c_str(), 1);
        pool = std::make_unique<ch_ThreadPool>(1);
        SetTPOOL(pool.get());
        hub = std::make_unique<AppCore::AppDataIO>("tarvo");
        hub->WindowSize = {1280.0f, 800.0f};
        layer = &Blocks::InteractionLayer::Install(*hub, nullptr);
        ctx = UILib::UICreateContext();
        io = &BenchUiWindowContext(ctx, 1280, 800);
        // The pages draw in the program's fonts.
        io->Fonts->Clear();
        fontsFound = AppCore::AddUIFonts(io->Fonts);
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        if (fontsFound)
            io->Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
    }
    ~BenchPageWorld()
    {
        // The exit hooks free the pages' data, as closing them would.
        while (!layer->Pages.empty()) {
            Blocks::PropertyPage page = layer->Pages.back();
            layer->Pages.pop_back();
            if (page.ExitFunction)
                page.ExitFunction(page);
        }
        UILib::UIDestroyContext(ctx);
        hub.reset();
        SetTPOOL(nullptr);
        pool.reset();
        std::filesystem::remove_all(home);
    }
    BenchPageWorld(const BenchPageWorld&) = delete;
    BenchPageWorld& operator=(const BenchPageWorld&) = delete;

    // One frame: the pages, or each rectangle filled quadsPerRect times.
    // Answers the vertices the frame drew.
    size_t Frame(bool pages, const std::vector<ImRect>& rects, size_t quadsPerRect)
    {
        BenchBeginWindowFrame();
        hub->PreRenderSetup();
        if (pages) {
            Blocks::DrawPPGs(1280.0f, 800.0f);
        } else {
            ImDrawList* list = ImGui::GetWindowDrawList();
            for (const ImRect& r : rects)
                for (size_t q = 0; q < quadsPerRect; ++q)
                    list->AddRectFilled(r.Min, r.Max, 0xFFFFFFFF);
        }
        const size_t vertices = size_t(ImGui::GetWindowDrawList()->VtxBuffer.Size);
        ImGui::End();
        ImGui::Render();
        hub->PostRenderSetup();
        UILib::UIClearFrame();
        return vertices;
    }

    std::filesystem::path home;
    std::unique_ptr<ch_ThreadPool> pool;
    std::unique_ptr<AppCore::AppDataIO> hub;
    Blocks::InteractionLayer* layer = nullptr;
    UILib::UILibContext* ctx = nullptr;
    ImGuiIO* io = nullptr;
    bool fontsFound = false;
};
