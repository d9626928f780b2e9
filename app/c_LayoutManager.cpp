// Built-in layouts, fixed panes, UI fonts and layout switching.
#include "app/c_LayoutManager.h"
#include "core/basics/Report.h"
#include "core/basics/PrintfText.h"

#include "app/c_PipelineManager.h"
#include "app/c_TUI_PipelineBase.h"
#include "app/ch_Texture.h"
#include "core/system/ch_Tools.h"
#include "gpu/draw/c_VUI_PipelineBase.h"
#include "app/user_AppDataIO.h"
#include "ui/context/UICursors.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace AppCore {

namespace {

using Row = std::vector<std::string>;

const Row kRoot = {"Main", "", "*", "*", "y", "", "", ""};
const Row kTabBar = {"TabBar", "Main", "", "25", "", "", "", ""};
const Row kButtonSpace = {"ButtonSpace", "Main", "", "36", "x", "", "", ""};
const Row kButtonBar = {"TButtonBar", "ButtonSpace", "*", "*", "", "", "", ""};
const Row kWorkSpaceX = {"WorkSpace", "Main", "*", "*", "x", "", "", ""};
const Row kWorkSpaceY = {"WorkSpace", "Main", "*", "*", "y", "", "", ""};
const Row kSheetA = {"SheetA", "WorkSpace", "*", "*", "", "", "", ""};
const Row kSheetB = {"SheetB", "WorkSpace", "*", "*", "", "", "", ""};
const Row kXDivider = {"XDivider", "WorkSpace", "4", "*", "", "", "", ""};
const Row kYDivider = {"YDivider", "WorkSpace", "*", "4", "", "", "", ""};
const Row kBottomBar = {"BottomBar", "Main", "*", "52", "", "", "", ""};
const Row kOverlay = {"Overlay", "Main", "*", "*", "", "", "0", "0"};
const Row kModalPane = {"ModalPane", "Main", "*", "*", "", "", "", ""};

// Font faces: the proportional family, then the code family, each as regular,
// bold, italic and bold italic, as Debian's font packages install them (the
// program carries no copies). Debian ships only Inconsolata's regular face,
// so the code family's other styles fall back to it.
const std::array<const char*, 4> kSansFaces = {
    "/usr/share/fonts/truetype/open-sans/OpenSans-Regular.ttf", "/usr/share/fonts/truetype/open-sans/OpenSans-Semibold.ttf",
    "/usr/share/fonts/truetype/open-sans/OpenSans-Italic.ttf", "/usr/share/fonts/truetype/open-sans/OpenSans-BoldItalic.ttf"};
const std::array<const char*, 4> kCodeFaces = {
    "/usr/share/fonts/truetype/inconsolata/Inconsolata.otf", "/usr/share/fonts/truetype/inconsolata/Inconsolata.otf",
    "/usr/share/fonts/truetype/inconsolata/Inconsolata.otf", "/usr/share/fonts/truetype/inconsolata/Inconsolata.otf"};
const std::array<float, 8> kSizeSteps = {10, 15, 17, 20, 24, 30, 40, 60};

// The characters the atlas holds where a face has them (a face's missing
// ones draw as its fallback glyph; the text keeps them): Latin-1 and Latin
// Extended-A, general punctuation, the currency signs (the euro) and the
// dingbats (the check mark).
const ImWchar kTypedGlyphRanges[] = {
    0x0020, 0x00FF, 0x0100, 0x017F, 0x2000, 0x206F, 0x20A0, 0x20CF, 0x2700, 0x27BF, 0,
};

struct FontEntry {
    const char* face;
    float size;
};

std::vector<FontEntry> FontList()
{
    std::vector<FontEntry> list;
    list.push_back({kSansFaces[0], 17});
    for (float size : kSizeSteps)
        for (const char* face : kSansFaces)
            list.push_back({face, size});
    for (float size : kSizeSteps)
        for (const char* face : kCodeFaces)
            list.push_back({face, size});
    list.push_back({kSansFaces[0], 18});
    list.push_back({kSansFaces[1], 22});
    list.push_back({kSansFaces[1], 34});
    list.push_back({kSansFaces[1], 17.5f});
    return list;
}

// The five image cursors: name, image under the application folder, hot spot.
struct CursorEntry {
    const char* name;
    const char* image;
    int hotX, hotY;
};
const CursorEntry kCursors[] = {
    {"DROPPER", "Data/Icons/cursor_dropper_18px.png", 1, 16},
    {"RESIZER_TLBR", "Data/Icons/resizer_tlbr_18px.png", 9, 9},
    {"RESIZER_BLTR", "Data/Icons/resizer_bltr_18px.png", 9, 9},
    {"GRABBER", "Data/Icons/hand_grabber_18px.png", 9, 9},
    {"PLUS", "Data/Icons/plus_drag_18px.png", 9, 9},
};

} // namespace

std::unique_ptr<TUI_PaneBase> LayoutManager::MakePlainPane(const std::string&, PipelineManager* pm)
{
    return std::make_unique<TUI_PaneBase>(pm);
}

float UIFontPixelSize(int index)
{
    static const std::vector<FontEntry> list = FontList();
    if (index < 0 || index >= static_cast<int>(list.size()))
        return -1;
    return list[index].size;
}

bool AddUIFonts(ImFontAtlas* atlas)
{
    const int first = atlas->ConfigData.Size;
    const std::vector<FontEntry> list = FontList();
    for (const FontEntry& entry : list) {
        if (!std::filesystem::exists(entry.face)) {
            Report::Error(PrintfText("[ERROR] AddUIFonts - Font file not found: %s", entry.face));
            return false;
        }
        if (!atlas->AddFontFromFileTTF(entry.face, entry.size, nullptr, kTypedGlyphRanges))
            return false;
    }
    // Each font read its face's file: the sizes of a face share the first
    // one's copy, which the atlas keeps to build its pixels again once they
    // were given back, and the other copies go (69 reads of five files held
    // 10 MiB).
    std::map<std::string, void*> faces;
    for (size_t i = 0; i < list.size(); ++i) {
        ImFontConfig& config = atlas->ConfigData[first + static_cast<int>(i)];
        const auto [kept, added] = faces.emplace(list[i].face, config.FontData);
        if (added || kept->second == config.FontData)
            continue;
        if (config.FontDataOwnedByAtlas)
            IM_FREE(config.FontData);
        config.FontData = kept->second;
        config.FontDataOwnedByAtlas = false;
    }
    return true;
}

void InitChartRenderer(VUI_PipelineBase& chartRenderer, unsigned long frames, const std::string& resourceRoot,
                       const ch_Image* paneAtlas)
{
    int w = 0, h = 0, channels = 0, bytes = 0;
    CharBuffer circle(reinterpret_cast<char*>(
                          ch_Texture(resourceRoot + "Data/white_circle.png").GetImageData(4, &w, &h, &channels, &bytes)),
                      static_cast<uint64_t>(bytes));
    // Map marker sheets are decoded like every other texture.
    chartRenderer.ReadImageFile = [](const std::string& path, std::vector<unsigned char>& rgba, uint32_t& width,
                                     uint32_t& height) {
        int fw = 0, fh = 0, fc = 0, fb = 0;
        unsigned char* pixels = ch_Texture(path).GetImageData(4, &fw, &fh, &fc, &fb);
        if (!pixels)
            return false;
        rgba.assign(pixels, pixels + std::max(0, fb));
        std::free(pixels);
        width = static_cast<uint32_t>(std::max(0, fw));
        height = static_cast<uint32_t>(std::max(0, fh));
        return true;
    };
    const VUI_ImageData whiteCircle{reinterpret_cast<const unsigned char*>(circle.data), uint32_t(w), uint32_t(h),
                                    uint64_t(bytes)};
    if (paneAtlas && paneAtlas->View && paneAtlas->Sampler) {
        chartRenderer.Init(frames, resourceRoot, whiteCircle, VUI_SharedImage{paneAtlas->View.get(), paneAtlas->Sampler.get()});
        return;
    }
    unsigned char* atlas = nullptr;
    int aw = 0, ah = 0;
    ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&atlas, &aw, &ah);
    chartRenderer.Init(frames, resourceRoot, whiteCircle, {atlas, uint32_t(aw), uint32_t(ah), uint64_t(aw) * uint64_t(ah) * 4});
}

LayoutManager::LayoutManager(PipelineManager* pipelineManager)
    : pipelineManager(pipelineManager), paneTrees(pipelineManager)
{
}

LayoutManager::~LayoutManager() = default;

void LayoutManager::CreateRenderer()
{
    if (!renderer && pipelineManager)
        renderer = std::make_unique<TUI_PipelineBase>(*pipelineManager);
    if (!chartRenderer && pipelineManager)
        chartRenderer = std::make_unique<VUI_PipelineBase>(*pipelineManager);
    // The pane renderer outlives the chart renderer (declared before it).
    if (chartRenderer && renderer) {
        chartRenderer->SettleFrame = [panes = renderer.get()] { panes->SettleChartWork(); };
        // The chart renderer records into the frame's commands only to draw
        // a map into its image.
        renderer->chartRecordings = [charts = chartRenderer.get()] { return charts->Geo2DImageDraws; };
    }
}

void LayoutManager::Init(unsigned long frames)
{
    InitStyles();
    InitLayouts();
    CreateRenderer();
    if (renderer)
        renderer->Init(frames);
    if (chartRenderer && pipelineManager && pipelineManager->GetDevice() != VK_NULL_HANDLE)
        InitChartRenderer(*chartRenderer, frames, ADIO ? ADIO->AppFolder.string() + "/" : std::string(),
                          renderer ? &renderer->FontImage() : nullptr);
    // The pane renderer holds the font atlas as a texture, which the chart
    // renderer binds too, and the draw lists need only its glyph records:
    // its two pixel copies (64 MiB of RGBA and 16 MiB of alpha) go. A later
    // ask for the pixels builds them again.
    ImGui::GetIO().Fonts->ClearTexData();
    UpdateCurrentLayout();
}

void LayoutManager::Render(CurrentFrameData& frame)
{
    if (!renderer || !currentTree || !frame.resources)
        return;
    // Read again each frame, so a pane removed since the last one is not
    // drawn; a copy: a layout switch made while panes draw shows from the
    // next frame.
    currentPanes = paneTrees.GetTUIVector(currentTree);
    std::vector<TUI_PaneBase*> panes = currentPanes;
    PaneTreeManager::Walk walk(paneTrees);
    renderer->Render(frame, frame.resources->commandBuffers.front().get(), panes);
}

void LayoutManager::OnWindowSizeChanged_Pre()
{
    UpdateCurrentLayout();
    if (renderer)
        renderer->OnWindowSizeChanged_Pre();
}

void LayoutManager::OnWindowSizeChanged_Post()
{
    if (renderer)
        renderer->OnWindowSizeChanged_Post();
}

void LayoutManager::InitStyles()
{
    ImGui::GetStyle().WindowMinSize = ImVec2(20, 20);
    if (!ADIO)
        return;
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    if (atlas->Fonts.empty())
        AddUIFonts(atlas);
    for (const CursorEntry& c : kCursors)
        UILib::UIAddCustomCursor(c.name, (ADIO->AppFolder / c.image).string(), c.hotX, c.hotY);
}

void LayoutManager::InitLayouts()
{
    const std::pair<const char*, const char*> fixed[] = {
        {"TButtonBar", "TButtonBar"}, {"TabBar", "TabBar"}, {"XDivider", "Divider"}, {"YDivider", "Divider"},
        {"BottomBar", "BottomBar"},   {"Overlay", "Overlay"}, {"BLANK", "Sheet"},
    };
    for (const auto& [name, cls] : fixed)
        paneTrees.AddTUIObject(name, paneFactory(cls, pipelineManager));

    paneTrees.AddPaneTree("WorkSpace", false,
                          {kRoot, kTabBar, kButtonSpace, kButtonBar, kWorkSpaceX, kSheetA, kBottomBar, kOverlay});
    paneTrees.AddPaneTree("WorkSpace X Split", false,
                          {kRoot, kTabBar, kButtonSpace, kButtonBar, kWorkSpaceX, kSheetA, kXDivider, kSheetB,
                           kBottomBar, kOverlay});
    paneTrees.AddPaneTree("WorkSpace Y Split", false,
                          {kRoot, kTabBar, kButtonSpace, kButtonBar, kWorkSpaceY, kSheetB, kYDivider, kSheetA,
                           kBottomBar, kOverlay});
    paneTrees.AddPaneTree("Modal General", false,
                          {kRoot, kTabBar, kButtonSpace, kButtonBar, kModalPane, kBottomBar, kOverlay});
    paneTrees.AddPaneTree("Modal Fullscreen", false, {kRoot, kModalPane, kOverlay});

    SetSheetsLayout("BLANK", "");
}

void LayoutManager::SetCurrentLayout(const std::string& name)
{
    auto [tree, index] = paneTrees.GetPaneTree(name);
    if (!tree)
        return;
    previousLayout = currentLayout;
    currentTree = tree;
    currentLayout = tree->name;
    currentPanes = paneTrees.GetTUIVector(currentTree);
}

void LayoutManager::SetCurrentLayout(int index)
{
    PaneTree* tree = paneTrees.GetPaneTree(index);
    if (tree)
        SetCurrentLayout(tree->name);
}

void LayoutManager::UpdateCurrentLayout()
{
    if (!currentTree)
        return;
    glm::vec2 size = hubValues().windowSize;
    paneTrees.GetDimensions(currentTree, &size);
    paneTrees.UpdateDimensions(currentTree);
}

void LayoutManager::SetSheetsLayout(const std::string& sheetA, const std::string& sheetB)
{
    paneTrees.slotMap["SheetA"] = sheetA.empty() ? "SheetA" : sheetA;
    paneTrees.slotMap["SheetB"] = sheetB.empty() ? "SheetB" : sheetB;
    LayoutHubValues hub = hubValues();
    std::string layout = "WorkSpace";
    if (hub.splitScreen)
        layout = hub.splitType != 0 ? "WorkSpace Y Split" : "WorkSpace X Split";
    SetCurrentLayout(layout);
    UpdateCurrentLayout();
}

void LayoutManager::SetModalLayout(const std::string& pane, bool fullscreen)
{
    paneTrees.slotMap["ModalPane"] = pane;
    SetCurrentLayout(fullscreen ? "Modal Fullscreen" : "Modal General");
    UpdateCurrentLayout();
}

void LayoutManager::UnsetModalLayout()
{
    if (previousLayout.empty() || (currentLayout != "Modal General" && currentLayout != "Modal Fullscreen"))
        return;
    paneTrees.slotMap.erase("ModalPane");
    std::string back = previousLayout;
    SetCurrentLayout(back);
    UpdateCurrentLayout();
}

} // namespace AppCore
