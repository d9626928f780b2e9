// Layout descriptions to rectangles, the pane registry, the built-in layouts,
// modal layouts and the UI font list.
#include "app/c_LayoutManager.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>
#include <imgui.h>

#include <algorithm>
#include <set>
#include <vector>

using namespace AppCore;
using tarvo::test::StdoutCapture;

namespace {

// The four checks all fail on the same lines whoever calls, so what is needed to tell which pane
// was wrong.
void ExpectRect(const PaneRect& r, float x, float y, float w, float h, const std::string& what)
{
    EXPECT_FLOAT_EQ(r.x, x) << what;
    EXPECT_FLOAT_EQ(r.y, y) << what;
    EXPECT_FLOAT_EQ(r.width, w) << what;
    EXPECT_FLOAT_EQ(r.height, h) << what;
}

// at() throws for an unknown name, which fails the test instead of reading some other node. The
// reference points into the tree itself, so its rectangle is the one from the latest layout pass.
const PaneNode& Node(PaneTree* tree, const std::string& name)
{
    return tree->nodes.at(tree->nodeIndex.at(name));
}

// Keeps the order of the panes, so comparing the names checks their order as well as which ones
// are there.
std::vector<std::string> Names(const std::vector<TUI_PaneBase*>& panes)
{
    std::vector<std::string> out;
    for (auto* p : panes)
        out.push_back(p->name);
    return out;
}

struct Layouts : ::testing::Test {
    LayoutManager manager;
    // Window size, whether the workspace is split, and the split type: 0 gives the X layout, 1 the
    // Y layout.
    LayoutHubValues hub{{1000, 800}, false, 0};
    void SetUp() override
    {
        // The lambda reads hub each time it is called, so a test changes hub and then asks the
        // manager for a new layout. It is set before InitLayouts because the rectangles already
        // fit this window size right after set-up.
        manager.hubValues = [this] { return hub; };
        manager.InitLayouts();
    }
    PaneTree* Tree(const std::string& name) { return manager.GetPaneTrees().GetPaneTree(name).first; }
};

} // namespace

TEST(PaneTree, NumberTexts)
{
    struct Case { const char* text; bool num; };
    // The whole text has to be a decimal number: a leading space, a trailing unit or an unfinished
    // exponent refuses it. "inf" and "0x10" are refused as well, although strtod would read them.
    const Case cases[] = {{"25", true}, {"-10", true}, {"+3.5", true}, {"37.25", true}, {"1e3", true}, {".5", true},
                          {"", false}, {" 25", false}, {"25px", false}, {"*", false}, {"1e", false}, {".", false},
                          {"inf", false}, {"0x10", false}};
    for (const Case& c : cases)
        EXPECT_EQ(PaneTreeManager::IsNum(c.text), c.num) << c.text;
    // The fraction is cut off, not rounded: 12.7 gives 12.
    EXPECT_EQ(PaneTreeManager::StringToInt("12.7"), 12);
    EXPECT_EQ(PaneTreeManager::StringToInt("-4"), -4);
    StdoutCapture out;
    // Text that is no number gives 0 and a printed line, not an exception.
    EXPECT_EQ(PaneTreeManager::StringToInt("abc"), 0);
    EXPECT_EQ(out.Text(), "Window Layout, includes invalid characters: abc\n");
}

TEST(PaneTree, PercentagesUseTheSinglePrecisionFactor)
{
    // 0.01 as a float lies slightly under 0.01, so half of 3 comes out just short of 1.5 and
    // rounds to 1. An exact factor would reach 1.5 and round up to 2.
    EXPECT_FLOAT_EQ(PaneTreeManager::LengthFromPerc("50%", 3), 1.0f); // not 2
    EXPECT_FLOAT_EQ(PaneTreeManager::LengthFromPerc("40.00%", 1000), 400.0f);
    // A negative length counts back from the far end: 400 - 10 = 390.
    EXPECT_FLOAT_EQ(PaneTreeManager::ReverseNegative("-10", 400), 390.0f);
    StdoutCapture out;
    EXPECT_FLOAT_EQ(PaneTreeManager::LengthFromPerc("x%", 100), 0.0f);
    EXPECT_EQ(out.Text(), "Assert: Window Layout, includes invalid percentage string: x%\n");
}

TEST_F(Layouts, WorkSpaceRectanglesAt1000x800)
{
    PaneTree* tree = Tree("WorkSpace");
    // The bars have fixed heights and the sheet takes what they leave: 800 - 25 - 36 - 52 = 687,
    // starting at 25 + 36 = 61. The Overlay lies over the whole window and takes no room from the
    // column.
    ExpectRect(Node(tree, "TabBar").rect, 0, 0, 1000, 25, "TabBar");
    ExpectRect(Node(tree, "TButtonBar").rect, 0, 25, 1000, 36, "TButtonBar");
    ExpectRect(Node(tree, "SheetA").rect, 0, 61, 1000, 687, "SheetA");
    ExpectRect(Node(tree, "BottomBar").rect, 0, 748, 1000, 52, "BottomBar");
    ExpectRect(Node(tree, "Overlay").rect, 0, 0, 1000, 800, "Overlay");
    // The panes received their rectangles.
    TUI_PaneBase* bottom = manager.GetPaneTrees().GetTUI("BottomBar");
    EXPECT_FLOAT_EQ(bottom->posY, 748);
    // BLANK is the pane shown in the SheetA slot, so it receives that node's height.
    EXPECT_FLOAT_EQ(manager.GetPaneTrees().GetTUI("BLANK")->sizeY, 687);
}

TEST_F(Layouts, StartUpShowsTheBlankSheetInTheSingleWorkspace)
{
    EXPECT_EQ(manager.GetCurrentLayout(), "WorkSpace");
    EXPECT_EQ(manager.GetPreviousLayout(), "");
    // The panes come in layout order, with the slot SheetA replaced by the pane it holds.
    EXPECT_EQ(Names(manager.GetCurrentPanes()),
              (std::vector<std::string>{"TabBar", "TButtonBar", "BLANK", "BottomBar", "Overlay"}));
    // The registry lists its panes by name in byte order, capitals before small letters, which
    // puts TButtonBar before TabBar. The dividers are registered even while no split shows them.
    EXPECT_EQ(Names(manager.GetPaneTrees().GetAllTUIVector()),
              (std::vector<std::string>{"BLANK", "BottomBar", "Overlay", "TButtonBar", "TabBar", "XDivider",
                                        "YDivider"}));
}

TEST_F(Layouts, SplitLayoutsAndTheDivider)
{
    // Set before the sheets are placed, because SetSheetsLayout picks the layout from these
    // values.
    hub = {{1000, 800}, true, 0};
    manager.GetPaneTrees().AddTUIObject("WorkSheet0", std::make_unique<TUI_PaneBase>());
    manager.GetPaneTrees().AddTUIObject("WorkSheet1", std::make_unique<TUI_PaneBase>());
    manager.SetSheetsLayout("WorkSheet0", "WorkSheet1");
    EXPECT_EQ(manager.GetCurrentLayout(), "WorkSpace X Split");
    EXPECT_EQ(Names(manager.GetCurrentPanes()),
              (std::vector<std::string>{"TabBar", "TButtonBar", "WorkSheet0", "XDivider", "WorkSheet1", "BottomBar",
                                        "Overlay"}));
    PaneTree* x = Tree("WorkSpace X Split");
    // The divider keeps its 4 pixels and the sheets share the rest: (1000 - 4) / 2 = 498, so the
    // second sheet starts at 498 + 4 = 502.
    ExpectRect(Node(x, "SheetA").rect, 0, 61, 498, 687, "SheetA");
    ExpectRect(Node(x, "XDivider").rect, 498, 61, 4, 687, "XDivider");
    ExpectRect(Node(x, "SheetB").rect, 502, 61, 498, 687, "SheetB");

    // An odd width is split without rounding, (1001 - 4) / 2 = 498.5. The new size reaches the
    // nodes only through UpdateCurrentLayout.
    hub.windowSize = {1001, 800};
    manager.UpdateCurrentLayout();
    EXPECT_FLOAT_EQ(Node(x, "SheetA").rect.width, 498.5f);
    EXPECT_FLOAT_EQ(Node(x, "XDivider").rect.x, 498.5f);
    EXPECT_FLOAT_EQ(Node(x, "SheetB").rect.width, 498.5f);

    // The divider writes a percentage into the first sheet's width.
    hub.windowSize = {1000, 800};
    x->nodes[x->nodeIndex.at("SheetA")].widthText = "40.00%";
    manager.UpdateCurrentLayout();
    // 40% of 1000 is 400, and the second sheet, still filling, gets 1000 - 400 - 4 = 596.
    EXPECT_FLOAT_EQ(Node(x, "SheetA").rect.width, 400);
    EXPECT_FLOAT_EQ(Node(x, "XDivider").rect.width, 4);
    EXPECT_FLOAT_EQ(Node(x, "SheetB").rect.width, 596);

    hub.splitType = 1;
    manager.SetSheetsLayout("WorkSheet0", "WorkSheet1");
    // In the Y layout SheetB comes first, so the second sheet lies on top and the first below the
    // divider.
    EXPECT_EQ(Names(manager.GetCurrentPanes()),
              (std::vector<std::string>{"TabBar", "TButtonBar", "WorkSheet1", "YDivider", "WorkSheet0", "BottomBar",
                                        "Overlay"}));
    PaneTree* y = Tree("WorkSpace Y Split");
    // The 687 pixels between the bars give (687 - 4) / 2 = 341.5 to each sheet, and the lower one
    // starts at 61 + 341.5 + 4 = 406.5.
    ExpectRect(Node(y, "SheetB").rect, 0, 61, 1000, 341.5f, "SheetB");
    ExpectRect(Node(y, "SheetA").rect, 0, 406.5f, 1000, 341.5f, "SheetA");
}

TEST_F(Layouts, EmptySlotsShowOnlyTheChrome)
{
    manager.SetSheetsLayout("", "");
    EXPECT_EQ(Names(manager.GetCurrentPanes()),
              (std::vector<std::string>{"TabBar", "TButtonBar", "BottomBar", "Overlay"}));
}

TEST_F(Layouts, ModalLayoutSetAndUnset)
{
    hub = {{885, 558}, true, 0};
    manager.SetSheetsLayout("BLANK", "");
    manager.GetPaneTrees().AddTUIObject("DashAdmin", std::make_unique<TUI_PaneBase>());
    // The flag chooses between the modal layout that keeps the bars, used here, and the fullscreen
    // one used below.
    manager.SetModalLayout("DashAdmin", false);
    EXPECT_EQ(manager.GetCurrentLayout(), "Modal General");
    // The modal pane takes the whole area between the bars: 558 - 61 - 52 = 445.
    ExpectRect(Node(Tree("Modal General"), "ModalPane").rect, 0, 61, 885, 445, "ModalPane");
    manager.UnsetModalLayout();
    // Leaving the modal layout brings back the one it covered. The modal slot is erased from the
    // map, while the sheet slots keep the panes they had.
    EXPECT_EQ(manager.GetCurrentLayout(), "WorkSpace X Split");
    EXPECT_EQ(manager.GetPaneTrees().slotMap.count("ModalPane"), 0u);
    EXPECT_EQ(manager.GetPaneTrees().slotMap.at("SheetA"), "BLANK");

    manager.UnsetModalLayout(); // no modal layout current: nothing changes
    EXPECT_EQ(manager.GetCurrentLayout(), "WorkSpace X Split");

    manager.GetPaneTrees().AddTUIObject("GuidedImport", std::make_unique<TUI_PaneBase>());
    manager.SetModalLayout("GuidedImport", true);
    // Fullscreen drops the bars as well; only the Overlay stays with the modal pane.
    EXPECT_EQ(Names(manager.GetCurrentPanes()), (std::vector<std::string>{"GuidedImport", "Overlay"}));
    ExpectRect(Node(Tree("Modal Fullscreen"), "ModalPane").rect, 0, 0, 885, 558, "fullscreen");
}

TEST_F(Layouts, RefusedNamesKeepTheFirst)
{
    StdoutCapture out;
    // A name already taken returns null, so a caller has to check the result before using it as
    // the new pane.
    EXPECT_EQ(manager.GetPaneTrees().AddTUIObject("BLANK", std::make_unique<TUI_PaneBase>()), nullptr);
    manager.GetPaneTrees().AddPaneTree("WorkSpace", false, {{"Other", "", "*", "*", "", "", "", ""}});
    // Still the eight nodes of the built-in layout: the second description with its single row was
    // ignored, not merged in.
    EXPECT_EQ(Tree("WorkSpace")->nodes.size(), 8u);
    // An unknown name prints a line and leaves the current layout in place.
    manager.SetCurrentLayout("Nope");
    EXPECT_EQ(manager.GetCurrentLayout(), "WorkSpace");
    EXPECT_EQ(out.Text(), "Assert: PaneTreeManager map already has object with name BLANK\n"
                          "PTMap already contains WorkSpace\n"
                          "PTMap Object not found: Nope\n");
}

TEST(PaneTree, FloatingNodesAndOddRows)
{
    PaneTreeManager trees;
    StdoutCapture out;
    // A row holds name, parent, width, height, the direction in which its children follow each
    // other, one text left empty here, and the x and y of a floating node. A node with x and y set
    // takes no room in its parent's row.
    trees.AddPaneTree("T", false,
                      {{"Root", "", "*", "*", "x", "", "", ""},
                       {"Full", "Root", "*", "*", "", "", "0", "0"},
                       {"Back", "Root", "100", "50", "", "", "-10", "*"},
                       {"Held", "Root", "100", "20%", "", "", "1000", "50%"},
                       {"Orphan", "Nobody", "50", "*", "", "", "", ""},
                       {"Empty", "Root", "", "*", "", "", "", ""},
                       {"Later", "Root", "*", "*", "y", "", "", ""},
                       {"Inner", "Later", "*", "25%", "", "", "", ""},
                       {"Short", "Root"}});
    glm::vec2 size(500, 300);
    // Rectangles are worked out here, from the size passed in; adding the tree only stores its
    // rows.
    trees.GetDimensions(trees.GetPaneTree("T").first, &size);
    PaneTree* t = trees.GetPaneTree("T").first;
    ExpectRect(Node(t, "Full").rect, 0, 0, 500, 300, "Full");
    // An offset of -10 is measured from the far edge less the pane's own width, 500 - 100 - 10 =
    // 390; "*" puts it right against that edge, 300 - 50 = 250.
    ExpectRect(Node(t, "Back").rect, 390, 250, 100, 50, "Back");
    // An x of 1000 is held back to 500 - 100 = 400 so the pane stays inside. Its height is 20% of
    // 300 = 60, and a y of 50% halves the free space, (300 - 60) / 2 = 120.
    ExpectRect(Node(t, "Held").rect, 400, 120, 100, 60, "Held");
    ExpectRect(Node(t, "Orphan").rect, 0, 0, 50, 300, "Orphan"); // hangs under the root in row order
    // An empty width counts as 0 and prints the invalid characters line, but the node keeps its
    // place in the row after Orphan.
    ExpectRect(Node(t, "Empty").rect, 50, 0, 0, 300, "Empty");
    // Fills what the row has left: 500 - 50 - 0 = 450. The floating nodes before it are not
    // subtracted.
    ExpectRect(Node(t, "Later").rect, 50, 0, 450, 300, "Later");
    ExpectRect(Node(t, "Inner").rect, 50, 0, 450, 75, "Inner");
    std::string printed = out.Text();
    EXPECT_NE(printed.find("Window Layout, includes invalid characters: \n"), std::string::npos);
    // A row with too few texts is reported by its name.
    EXPECT_NE(printed.find("Window Layout, a row must hold 8 texts: Short"), std::string::npos);
}

TEST(PaneTree, CyclicParentsHangUnderTheRoot)
{
    PaneTreeManager trees;
    StdoutCapture out;
    trees.AddPaneTree("C", false,
                      {{"Root", "", "*", "*", "x", "", "", ""},
                       {"A", "B", "10", "*", "", "", "", ""},
                       {"B", "A", "20", "*", "", "", "", ""},
                       {"Self", "Self", "30", "*", "", "", "", ""}});
    glm::vec2 size(100, 100);
    trees.GetDimensions(trees.GetPaneTree("C").first, &size); // must end
    PaneTree* t = trees.GetPaneTree("C").first;
    EXPECT_EQ(Node(t, "Self").parentIndex, 0);
    // One link of the A and B circle has to be cut and hung under the root, index 0; which of the
    // two it is stays open.
    EXPECT_EQ(Node(t, "A").parentIndex == 0 || Node(t, "B").parentIndex == 0, true);
}

TEST(PaneTree, RemovingAPaneTellsTheSheetLayerFirst)
{
    PaneTreeManager trees;
    trees.AddTUIObject("WorkSheet0", std::make_unique<TUI_PaneBase>());
    std::string told;
    // The callback reads the pane's name, so it has to run while the pane is still alive. An
    // unknown name does not call it.
    trees.onRemovePane = [&](TUI_PaneBase* pane) { told = pane->name; };
    trees.RemoveTUI("missing");
    EXPECT_EQ(told, "");
    trees.RemoveTUI("WorkSheet0");
    EXPECT_EQ(told, "WorkSheet0");
    EXPECT_EQ(trees.GetTUI("WorkSheet0"), nullptr);
}

// A pane whose worker job still runs when it is removed: the job must find it.
struct BusyPane : TUI_PaneBase {
    // The parameter hides the member of the same name: the member reference is bound to the
    // caller's counter, which must outlive the pane.
    explicit BusyPane(int& deleted) : deleted(deleted) {}
    ~BusyPane() override { ++deleted; }
    bool HasRunningJob() override { return busy; }
    int& deleted;
    bool busy = true;
};

TEST(PaneTree, APaneRemovedWhileItsJobRunsLivesUntilTheJobEnds)
{
    // Declared outside the block so it can still be read after the manager and its panes are gone.
    int deleted = 0;
    {
        PaneTreeManager trees;
        auto pane = std::make_unique<BusyPane>(deleted);
        // Taken before the pane is moved into the registry. It stays usable after RemoveTUI only
        // because a pane with a running job is retired and not deleted.
        BusyPane* busy = pane.get();
        trees.AddTUIObject("DataSheet0", std::move(pane));
        trees.AddTUIObject("DataSheet1", std::make_unique<BusyPane>(deleted));
        trees.RemoveTUI("DataSheet0");
        EXPECT_EQ(trees.GetTUI("DataSheet0"), nullptr) << "out of the registry at once";
        EXPECT_EQ(deleted, 0) << "but kept while its job runs";
        EXPECT_EQ(trees.RetiredCount(), 1u);
        // Releasing while the job still runs must delete nothing; the pane waits for a later call.
        trees.ReleaseRetired();
        EXPECT_EQ(deleted, 0);
        busy->busy = false;
        trees.ReleaseRetired();
        EXPECT_EQ(deleted, 1) << "deleted once the job has ended";
        EXPECT_EQ(trees.RetiredCount(), 0u);

        // The cast holds because this name was registered with a BusyPane above.
        static_cast<BusyPane*>(trees.GetTUI("DataSheet1"))->busy = false;
        trees.RemoveTUI("DataSheet1");
        EXPECT_EQ(deleted, 2) << "an idle pane goes at once";
        // A name of a retired pane can be taken again by a new pane.
        EXPECT_NE(trees.AddTUIObject("DataSheet0", std::make_unique<TUI_PaneBase>()), nullptr);
    }
    // The manager's end adds nothing to the count: both counted panes were already gone, and the
    // one that reused the name is a plain TUI_PaneBase.
    EXPECT_EQ(deleted, 2);
}

TEST(UIFonts, AtlasBuildsWithEveryIndex)
{
    ImGuiContext* ctx = ImGui::CreateContext();
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    ASSERT_TRUE(AddUIFonts(atlas));
    ASSERT_EQ(atlas->Fonts.Size, 69);
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    atlas->GetTexDataAsRGBA32(&pixels, &w, &h);
    EXPECT_NE(pixels, nullptr);
    struct Case { int index; float size; };
    // Indices 1 to 32 and 33 to 64 each start at size 10 and end at 60, with 17 at indices 12 and
    // 41. The last four have sizes of their own, one of them not a whole number.
    const Case cases[] = {{0, 17}, {12, 17}, {41, 17}, {1, 10}, {32, 60}, {33, 10}, {64, 60},
                          {65, 18}, {66, 22}, {67, 34}, {68, 17.5f}};
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(atlas->Fonts[c.index]->FontSize, c.size) << c.index;
        // The size worked out from the index alone has to agree with the one in the atlas; an
        // index past the last font gives -1.
        EXPECT_FLOAT_EQ(UIFontPixelSize(c.index), c.size) << c.index;
    }
    EXPECT_EQ(UIFontPixelSize(69), -1);
    ImGui::DestroyContext(ctx);
}

// The sizes of a face share one copy of its file, and that copy still builds
// the atlas: pixels given back after the upload and asked for again come
// out the same, byte for byte, and a second atlas of the same faces too.
TEST(UIFonts, FacesReadOnceStillRebuildTheAtlas)
{
    ImGuiContext* ctx = ImGui::CreateContext();
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    ASSERT_TRUE(AddUIFonts(atlas));
    ASSERT_EQ(atlas->ConfigData.Size, 69);
    // A set of addresses counts fonts that share a copy once, so its size is the number of face
    // files held in memory.
    std::set<const void*> copies;
    int owned = 0;
    for (const ImFontConfig& config : atlas->ConfigData) {
        copies.insert(config.FontData);
        // The atlas frees the data of every entry with this flag, so two flagged entries with the
        // same address would free it twice.
        owned += config.FontDataOwnedByAtlas ? 1 : 0;
    }
    EXPECT_EQ(copies.size(), 5u) << "four Open Sans faces and Inconsolata";
    EXPECT_EQ(owned, 5) << "each copy freed once, by the atlas";
    // 0: Open Sans regular 17; 1..4 its four faces at 10; 33 Inconsolata at 10.
    EXPECT_EQ(atlas->ConfigData[0].FontData, atlas->ConfigData[1].FontData);
    // Neighbouring entries at one size are different faces, each with a copy of its own.
    EXPECT_NE(atlas->ConfigData[1].FontData, atlas->ConfigData[2].FontData);
    EXPECT_EQ(atlas->ConfigData[33].FontData, atlas->ConfigData[36].FontData);

    // Copies the pixels out, because the buffer belongs to the atlas and ClearTexData frees it.
    const auto pixels = [](ImFontAtlas& fonts) {
        unsigned char* data = nullptr;
        int w = 0, h = 0;
        fonts.GetTexDataAsRGBA32(&data, &w, &h);
        return std::vector<unsigned char>(data, data + size_t(w) * size_t(h) * 4);
    };
    const std::vector<unsigned char> first = pixels(*atlas);
    ASSERT_GT(first.size(), 4u);
    // Without partly covered pixels the atlas could be blank, and the comparisons below would pass
    // without proving anything.
    ASSERT_TRUE(std::any_of(first.begin(), first.end(), [](unsigned char v) { return v != 0 && v != 255; }))
        << "glyph edges drawn";
    // Drops the pixels but keeps the font data, so the next request for pixels has to build the
    // atlas again from the shared copies.
    atlas->ClearTexData();
    ASSERT_EQ(atlas->TexPixelsRGBA32, nullptr);
    EXPECT_EQ(pixels(*atlas), first) << "built again from the shared copies";

    // Stands apart from the ImGui context and frees its own font data when it goes out of scope.
    ImFontAtlas other;
    ASSERT_TRUE(AddUIFonts(&other));
    EXPECT_EQ(pixels(other), first);
    ImGui::DestroyContext(ctx);
}

// Typed text beyond ASCII draws with the faces' own glyphs: Latin-1, Latin
// Extended-A, general punctuation and the euro in every face. (A character
// a face lacks, the check mark in these faces, draws as its fallback glyph.)
TEST(UIFonts, AtlasHoldsTheTypedCharactersTheFacesHave)
{
    ImGuiContext* ctx = ImGui::CreateContext();
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    ASSERT_TRUE(AddUIFonts(atlas));
    unsigned char* pixels = nullptr;
    int w = 0, h = 0;
    // Asking for the pixels builds the atlas, which fills the glyph tables searched below.
    atlas->GetTexDataAsRGBA32(&pixels, &w, &h);
    ASSERT_NE(pixels, nullptr);
    // One character from each group: e acute, the oe ligature, the right single quotation mark and
    // the euro sign.
    const ImWchar present[] = {0xE9, 0x0153, 0x2019, 0x20AC};
    for (int i = 0; i < atlas->Fonts.Size; ++i) {
        ImFont* font = atlas->Fonts[i];
        // The lookup without fallback returns null for a missing glyph; the ordinary one would
        // return the fallback glyph and hide the gap.
        for (ImWchar c : present)
            EXPECT_NE(font->FindGlyphNoFallback(c), nullptr) << "font " << i << " U+" << std::hex << int(c);
        // A glyph's advance, not the fallback's, measures the euro.
        EXPECT_GT(font->IndexAdvanceX.Size, 0x20AC) << i;
    }
    ImGui::DestroyContext(ctx);
}
