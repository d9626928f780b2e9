// Headless UI test harness: context, font atlas, scripted input and clock.
#include "ui/support/UiHarness.h"

#include <cmath>
#include <stdexcept>

#include "ui/context/UIClock.h"
#include "ui/context/UIImages.h"
#include "ui/context/UIInput.h"
#include "ui/context/UIInputEvents.h"

namespace tarvo::test {

namespace {

// 2026-01-01 00:00:00 UTC: far from 0, so "no previous event" is never near.
int64_t fakeNowNs = 1'767'225'600'000'000'000;

// Reads a variable shared by the whole process, so time carries on from one harness to the next
// instead of restarting.
int64_t FakeClock() { return fakeNowNs; }

} // namespace

UiHarness::UiHarness(glm::vec2 displaySize) : displaySize_(displaySize)
{
    // Checked before anything is created: a constructor that throws gets no destructor call, so
    // there must be nothing to release yet.
    if (UILib::UIGetCurrentContext())
        throw std::logic_error("UiHarness needs to own the current UI context");
    ctx_ = UILib::UICreateContext();
    // ImGui::GetIO() refers to the current ImGui context, so the context has to be selected before
    // the settings below are written.
    ImGui::SetCurrentContext(ctx_->imGuiContext);
    UILib::UISetClockSource(&FakeClock);

    ImGuiIO& io = ImGui::GetIO();
    // Null names stop ImGui from loading or saving settings and log files, so runs do not affect
    // each other through the disk.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = ImVec2(displaySize.x, displaySize.y);
    // With this flag ImGui may give a command a non-zero VtxOffset, which Commands() adds back
    // when it looks up vertices.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    io.Fonts->AddFontDefault();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    // Fetching the pixels builds the atlas, which must exist before NewFrame; the pixels
    // themselves are not used.
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    io.Fonts->SetTexID(UILib::UIImageTextureID(0)); // image index 0 is the font atlas

    UILib::UIRecordWindowSize(int(displaySize.x), int(displaySize.y));
    UILib::UIRecordFramebufferSize(int(displaySize.x), int(displaySize.y));
}

UiHarness::~UiHarness()
{
    // A frame left open is cleared while its context still exists.
    if (frameOpen_)
        EndFrame();
    UILib::UIDestroyContext(ctx_);
    UILib::UISetClockSource(nullptr);
}

int64_t UiHarness::Now() { return fakeNowNs; }

void UiHarness::AdvanceMs(double ms) { fakeNowNs += static_cast<int64_t>(std::llround(ms * 1e6)); }

void UiHarness::Feed(const std::vector<UiEvent>& events)
{
    for (const UiEvent& e : events) {
        switch (e.kind) {
        case UiEvent::Kind::Button: UILib::UIRecordMouseButton(e.code, e.down); break;
        case UiEvent::Kind::Cursor: UILib::UIRecordCursorPos(e.x, e.y); break;
        case UiEvent::Kind::Key: UILib::UIRecordKey(e.code, e.down ? 1 : 0); break; // GLFW_PRESS / GLFW_RELEASE
        case UiEvent::Kind::Char: UILib::UIRecordChar(unsigned(e.code)); break;
        case UiEvent::Kind::Scroll: UILib::UIRecordScroll(e.y); break;
        case UiEvent::Kind::Drop: UILib::UIRecordDrop(e.text); break;
        case UiEvent::Kind::Wait: AdvanceMs(e.x); break;
        }
    }
}

ImDrawData* UiHarness::Frame(const std::vector<UiEvent>& events, const std::function<void()>& draw)
{
    if (frameOpen_)
        EndFrame();
    // The clock moves before the events are fed. With the default 16 ms, an event before WaitMs(5)
    // sees +16 ms and one after it sees +21 ms.
    AdvanceMs(frameMs_);
    Feed(events);
    UILib::UIInputUpdate();

    ImGui::SetCurrentContext(ctx_->imGuiContext);
    ImGuiIO& io = ImGui::GetIO();
    // Time added by Wait events is not included here. A frame time of 0 falls back to 1/60 s,
    // because ImGui expects a positive delta.
    io.DeltaTime = static_cast<float>(frameMs_ > 0.0 ? frameMs_ / 1000.0 : 1.0 / 60.0);
    ImGui::NewFrame();
    ImGui::SetNextWindowPos(ImVec2(windowPos_.x, windowPos_.y));
    ImGui::SetNextWindowSize(ImVec2(displaySize_.x - windowPos_.x, displaySize_.y - windowPos_.y));
    ImGui::Begin("##harness", nullptr,
                 ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground | ImGuiWindowFlags_NoSavedSettings |
                     ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoInputs);
    if (draw)
        draw();
    ImGui::End();
    UILib::UIRender(false);
    frameOpen_ = true;
    return ImGui::GetDrawData();
}

void UiHarness::EndFrame()
{
    UILib::UIClearFrame();
    frameOpen_ = false;
}

std::vector<UiDrawnCommand> UiHarness::Commands(const ImDrawData* data)
{
    std::vector<UiDrawnCommand> out;
    if (!data)
        return out;
    for (int l = 0; l < data->CmdListsCount; ++l) {
        const ImDrawList* list = data->CmdLists[l];
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            // User callbacks and empty commands carry no triangles, so they yield no entry.
            if (cmd.UserCallback || cmd.ElemCount == 0)
                continue;
            UiDrawnCommand drawn;
            drawn.imageIndex = UILib::UIImageIndexOf(cmd.GetTexID());
            // Vertices are expanded through the indexes, so a shared corner is repeated: a quad of
            // two triangles gives 6 vertices, not 4.
            for (unsigned i = 0; i < cmd.ElemCount; ++i)
                drawn.vertices.push_back(list->VtxBuffer[cmd.VtxOffset + list->IdxBuffer[cmd.IdxOffset + i]]);
            out.push_back(std::move(drawn));
        }
    }
    return out;
}

std::vector<UiDrawnCommand> UiHarness::CommandsWithImage(const ImDrawData* data, int imageIndex)
{
    std::vector<UiDrawnCommand> out;
    for (UiDrawnCommand& c : Commands(data))
        if (c.imageIndex == imageIndex)
            out.push_back(std::move(c));
    return out;
}

} // namespace tarvo::test
