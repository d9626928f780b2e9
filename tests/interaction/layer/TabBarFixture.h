// The sheet registry with the real focus layer and tab bar, drawn in the
// headless UI harness: scripted mouse and key frames, the registry's frame
// hooks around each, and helpers to find a tab by name.
#pragma once

#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <memory>
#include <string>
#include <vector>

#include "app/c_LayoutManager.h"
#include "interaction/layer/InteractionFixture.h"
#include "interaction/layer/InteractionLayer.h"
#include "sheets/project/SheetRegistryFixture.h"
#include "support/ProgramFonts.h"
#include "ui/context/UIImages.h"
#include "ui/support/UiHarness.h"

namespace tabbar_test {

using tarvo::test::UiEvent;
using tarvo::test::UiHarness;
using Names = std::vector<std::string>;

class TabBarTest : public sheets_test::SheetRegistryTest {
protected:
    static constexpr float W = 800, H = 600;

    void SetUp() override
    {
        SheetRegistryTest::SetUp();
        layer = &Blocks::InteractionLayer::Install(*hub, &window);
        sheets->TabModel().SetBar(&layer->Tabs);
        harness = std::make_unique<UiHarness>(glm::vec2{W, H});
        UseProgramFonts();
    }
    // The program's 69 fonts (the tab bar draws in fonts 0, 1 and 10), built
    // once and lent to each test's UI context.
    static void UseProgramFonts() { tarvo::test::UseProgramFonts(); }
    void TearDown() override
    {
        harness.reset();
        SheetRegistryTest::TearDown();
    }

    Blocks::TabManager& Bar() { return layer->Tabs; }
    Blocks::FocusManager& Focus() { return layer->Focus; }
    Blocks::TabTransformer& Sets() { return sheets->TabModel().tabs; }

    // Worksheets (or the given types) in one row, the first shown.
    void MakeTabs(const Names& names, const std::vector<int>& types = {})
    {
        for (size_t i = 0; i < names.size(); ++i) {
            const int type = i < types.size() ? types[i] : 0;
            sheets->NewSheet(static_cast<Blocks::SheetManager::ESheetType>(type), 0,
                             type == 3 ? std::vector<std::string>{"", "Bar", "Bar"} : std::vector<std::string>{},
                             names[i], -1);
        }
        sheets->SelectTabName(names.front(), 0);
        Draw();
        Draw();
    }

    // One frame: the hub's start hooks, the tab bar, the end hooks (which
    // carry out the registry's requests and tab commands).
    ImDrawData* Draw(const std::vector<UiEvent>& events = {})
    {
        ImDrawData* data = harness->Frame(events, [this] {
            hub->PreRenderSetup();
            Bar().Draw(W, H);
        });
        tarvo::test::StdoutCapture quiet;
        hub->PostRenderSetup();
        return data;
    }

    // Centre of tab n of a tab-set number's row, from the last drawing.
    glm::vec2 TabCentre(int set, int n)
    {
        const std::vector<float>& edges = Bar().tabEdges[static_cast<size_t>(set <= 1 ? set : 2)];
        const float x = Bar().tabSetStartX[static_cast<size_t>(set)] + (edges[n] + edges[n + 1] - 5) / 2;
        const float y = set == 3 ? Bar().splitY - 3 + 11 : H - 52 - 2 + 11;
        return {x, y};
    }
    // Press at a point, move through the given points, release at the last.
    void Drag(glm::vec2 from, const std::vector<glm::vec2>& path, std::vector<UiEvent> modifiers = {})
    {
        Draw({UiEvent::Move(from.x, from.y)});
        std::vector<UiEvent> press = std::move(modifiers);
        press.push_back(UiEvent::ButtonDown(0));
        Draw(press);
        for (const glm::vec2& p : path)
            Draw({UiEvent::Move(p.x, p.y)});
        Draw({UiEvent::ButtonUp(0)});
        Draw();
    }
    // The keys go down first, a frame each: a frame applies one key transition.
    void Click(glm::vec2 at, std::vector<UiEvent> keys = {}, int button = 0)
    {
        for (const UiEvent& key : keys)
            Draw({key});
        Draw({UiEvent::Move(at.x, at.y), UiEvent::ButtonDown(button)});
        Draw({UiEvent::ButtonUp(button)});
    }

    std::vector<std::pair<int, int>> Active()
    {
        std::vector<std::pair<int, int>> out;
        for (size_t i = 0; i < Bar().activeTabIndices.size(); ++i)
            out.push_back({Bar().activeTabIndices[i], Bar().activeTabSets[i]});
        return out;
    }

    interaction_test::RecordingWindow window;
    Blocks::InteractionLayer* layer = nullptr;
    std::unique_ptr<UiHarness> harness;
};

// Whether a triangle of the draw data has this colour (0xRRGGBB, opaque).
inline bool Drew(const ImDrawData* data, int rgb)
{
    const ImU32 want = IM_COL32((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 0xFF);
    for (const auto& command : UiHarness::Commands(data))
        for (const ImDrawVert& v : command.vertices)
            if (v.col == want)
                return true;
    return false;
}

} // namespace tabbar_test
