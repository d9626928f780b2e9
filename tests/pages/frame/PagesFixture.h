// A hub with the real focus and page layer, drawn in the headless UI
// harness: scripted mouse and key frames run the hub's frame hooks around
// the page loop, as the overlay pane does once a frame.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <cmath>

#include <glm/geometric.hpp>

#include "app/user_AppDataIO.h"
#include "core/system/LogManager.h"
#include "core/system/ch_ThreadPool.h"
#include "interaction/layer/InteractionFixture.h"
#include "interaction/layer/InteractionLayer.h"
#include "pages/frame/PageFrame.h"
#include "pages/frame/ThemeRows.h"
#include "support/ProgramFonts.h"
#include "support/TestEnv.h"
#include "ui/forms/UIForm.h"
#include "ui/support/UiHarness.h"

namespace pages_test {

using tarvo::test::UiEvent;

class PagesTest : public ::testing::Test {
protected:
    static constexpr float W = 800, H = 600;

    void SetUp() override
    {
        savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        const std::filesystem::path home = tarvo::test::ScratchDir("home");
        std::filesystem::create_directories(home / "Documents");
        setenv("HOME", home.c_str(), 1);
        pool = std::make_unique<ch_ThreadPool>(1);
        SetTPOOL(pool.get());
        hub = std::make_unique<AppCore::AppDataIO>("tarvo");
        hub->WindowSize = {W, H};
        hub->SyncRecentTheme = &Blocks::SyncRecentTheme;
        layer = &Blocks::InteractionLayer::Install(*hub, &window);
        harness = std::make_unique<tarvo::test::UiHarness>(glm::vec2{W, H});
        tarvo::test::UseProgramFonts();
        Blocks::ThemePresetsPPGData::RecentThemes.clear();
        Blocks::ThemePresetsPPGData::LastTheme.clear();
    }
    void TearDown() override
    {
        // The exit hooks free the pages' data, as closing them would.
        while (!layer->Pages.empty()) {
            Blocks::PropertyPage page = layer->Pages.back();
            layer->Pages.pop_back();
            if (page.stringValues.empty() || page.stringValues[0] != "recorded")
                page.ExitFunction(page);
        }
        harness.reset();
        hub.reset();
        pool->JoinThreads();
        SetTPOOL(nullptr);
        pool.reset();
        LogManager::Global.Close();
        setenv("HOME", savedHome.c_str(), 1);
    }

    Blocks::FocusManager& fm() { return layer->Focus; }
    Blocks::PPGManager& ppgm() { return layer->PageManager; }
    std::vector<Blocks::PropertyPage>& pages() { return layer->Pages; }
    Blocks::PropertyPage& Page(const std::string& name)
    {
        const int i = Blocks::GetPpgIndex(name);
        EXPECT_GE(i, 0) << name;
        return pages()[size_t(std::max(i, 0))];
    }

    // One frame: the hub's start hooks, the queued page messages, the pages,
    // the end hooks (which carry out the page manager's requests).
    ImDrawData* Draw(const std::vector<UiEvent>& events = {})
    {
        ImDrawData* data = harness->Frame(events, [this] {
            hub->PreRenderSetup();
            ppgm().ProcessQueuedMessages();
            Blocks::DrawPPGs(W, H);
        });
        tarvo::test::StdoutCapture quiet;
        hub->PostRenderSetup();
        return data;
    }
    // Runs what inside a frame, after the pages were drawn, as a page's
    // draw hook would; the frame's end carries out its requests.
    void During(const std::function<void()>& what)
    {
        harness->Frame({}, [&] {
            hub->PreRenderSetup();
            ppgm().ProcessQueuedMessages();
            Blocks::DrawPPGs(W, H);
            what();
        });
        tarvo::test::StdoutCapture quiet;
        hub->PostRenderSetup();
    }
    void MoveTo(glm::vec2 p) { Draw({UiEvent::Move(p.x, p.y)}); }
    void Click(glm::vec2 at)
    {
        Draw({UiEvent::Move(at.x, at.y), UiEvent::ButtonDown(0)});
        Draw({UiEvent::ButtonUp(0)});
    }
    // Press at from, move through the points a frame each, release at the last.
    void Drag(glm::vec2 from, const std::vector<glm::vec2>& path)
    {
        Draw({UiEvent::Move(from.x, from.y)});
        Draw({UiEvent::ButtonDown(0)});
        for (const glm::vec2& p : path)
            Draw({UiEvent::Move(p.x, p.y)});
        Draw({UiEvent::ButtonUp(0)});
    }
    // Points from a to b in steps of at most step pixels, b included.
    static std::vector<glm::vec2> Steps(glm::vec2 a, glm::vec2 b, float step)
    {
        std::vector<glm::vec2> out;
        const float length = glm::length(b - a);
        const int n = std::max(1, static_cast<int>(std::ceil(length / step)));
        for (int k = 1; k <= n; ++k)
            out.push_back(a + (b - a) * (static_cast<float>(k) / static_cast<float>(n)));
        return out;
    }
    void Type(const std::string& text)
    {
        for (char c : text)
            Draw({UiEvent::Char(static_cast<unsigned char>(c))});
    }
    void Key(int key)
    {
        Draw({UiEvent::KeyDown(key)});
        Draw({UiEvent::KeyUp(key)});
    }

    // A plain page whose hooks count and record what reaches them.
    struct Record {
        int inits = 0, draws = 0, exits = 0;
        std::vector<std::string> messages;
    };
    Blocks::PropertyPage& AddRecordedPage(const std::string& name, glm::vec2 pos, glm::vec2 size, Record& record,
                                          bool pinned = true)
    {
        Blocks::PropertyPage& page = ppgm().AddPPG(name, pinned, pos, size);
        page.stringValues = {"recorded"}; // its hooks use the test's record
        page.InitFunction = [&record](Blocks::PropertyPage&) { ++record.inits; };
        page.DrawFunction = [&record](Blocks::PropertyPage&, float, float) { ++record.draws; };
        page.ExitFunction = [&record](Blocks::PropertyPage&) { ++record.exits; };
        page.UpdateFunction = [&record](Blocks::PropertyPage&, std::string m, std::vector<std::string> a) {
            std::string line = m;
            for (const std::string& s : a)
                line += " " + s;
            record.messages.push_back(line);
            return 1;
        };
        return page;
    }

    std::string savedHome;
    std::unique_ptr<ch_ThreadPool> pool;
    std::unique_ptr<AppCore::AppDataIO> hub;
    interaction_test::RecordingWindow window;
    Blocks::InteractionLayer* layer = nullptr;
    std::unique_ptr<tarvo::test::UiHarness> harness;
};

// ---- Pages of widgets ----

// A page whose form the test builds and whose draw hook runs check.
struct FormPage {
    std::function<void(UILib::UIForm&)> build;
    std::function<void(Blocks::PropertyPage&)> check;
};

inline Blocks::PropertyPage& AddFormPage(Blocks::PPGManager& m, FormPage& spec, glm::vec2 pos = {100, 100},
                                         glm::vec2 size = {300, 300})
{
    Blocks::PropertyPage& page = m.AddPPG("Widgets", true, pos, size);
    page.InitFunction = [&spec](Blocks::PropertyPage& p) { spec.build(*p.MakeNewForm(0)); };
    page.DrawFunction = [&spec](Blocks::PropertyPage& p, float, float) {
        Blocks::DrawPageForm(p, "WidgetsPPG");
        if (spec.check)
            spec.check(p);
    };
    page.ExitFunction = [](Blocks::PropertyPage& p) { p.DeletePPGForm(); };
    return page;
}

// Centre of the last item of a chain of nested items (root form first) on a page.
inline glm::vec2 Centre(const Blocks::PropertyPage& page, const std::vector<UILib::UIFormItem*>& chain)
{
    glm::vec2 at = page.pos + glm::vec2{0.0f, 20.0f};
    for (const UILib::UIFormItem* item : chain)
        at += item->pos;
    return at + chain.back()->dim * 0.5f;
}

} // namespace pages_test
