// Media cells of the data sheet pane in the headless UI harness: file icons
// and their extension badges, the 3-D icon, thumbnails, tool tips, and the
// opening of media on a double click, downloads of live sheets included.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "DataSheetFixture.h"
#include "app/user_AppDataIO.h"
#include "core/system/FileLib.h"
#include "core/system/ch_ThreadPool.h"
#include "data/frames/FradSeams.h"
#include "import/guided/TUI_ImportSheet.h"
#include "interaction/layer/FocusManager.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/TipManager.h"
#include "media/MediaCodes.h"
#include "panes/datasheet/DataSheet.h"
#include "sheets/tiles/DataSConfig.h"
#include "support/FradTestWriter.h"
#include "support/TestEnv.h"
#include "ui/context/UILibContext.h"
#include "ui/support/UiHarness.h"

namespace {

namespace fs = std::filesystem;
using tarvo::test::FradTestTable;
using tarvo::test::UiEvent;

// Column types for Bind, which writes them into the test table; the pane picks its media drawing
// and opening by them.
constexpr int32_t kMediaImage = 7, kMediaObject = 10, kMediaFile = 11;

// Set anew by each SetUp. The tests build the expected sprite sheet path from it, such as
// Sheet_0s.png for sheet 0 of the table "Sheet".
std::string mediaSheetFolder;

// The image code of a w x h thumbnail at (x, y) on sheet 0 of sheetW x sheetH pixels
// (by default a 30 x 20 sprite at (10, 20) on a 400 x 300 sheet).
std::string MediaImageCode(const std::string& path, int x = 10, int y = 20, int w = 30, int h = 20, int sheetW = 400,
                           int sheetH = 300)
{
    // The far corner is start plus size: the defaults span (10, 20) to (40, 40). The thumbnail
    // size equals that area, so the sprite is stored unscaled.
    Blocks::SpriteInfo sprite;
    sprite.x0 = x;
    sprite.y0 = y;
    sprite.x1 = x + w;
    sprite.y1 = y + h;
    sprite.thumbWidth = w;
    sprite.thumbHeight = h;
    // The cell text is the path of the source image, which the pane may show instead of the sprite
    // when it enlarges it.
    sprite.cellText = path;
    return sprite.GetImageCode(0, sheetW, sheetH);
}

// The pane with the real focus layer, tips and icon atlas, on a one-sheet table.
class DataSheetMediaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mediaSheetFolder = panes_test::UseDataSheetFolder("datasheetmedia");
        savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
        const fs::path home = tarvo::test::ScratchDir("home");
        fs::create_directories(home / "Documents");
        // HOME points to the scratch folder before the hub is created, so a hub that looks there
        // does not meet the user's own files.
        setenv("HOME", home.c_str(), 1);
        hub = std::make_unique<AppCore::AppDataIO>("tarvo");
        // A fixed index for the icon atlas; AtlasSpriteBox recognises icon drawing by it.
        hub->IconTexture = 1;
        Blocks::InteractionLayer::Install(*hub, nullptr);
        // Records the last argument, the file to open, and reports success without starting a
        // program.
        previousLauncher = FLib::SetLauncher([this](const std::vector<std::string>& argv) {
            launched.push_back(argv.back());
            return 0;
        });
        // Notes the calling thread with each path, so the live tests can tell on which thread the
        // viewer was opened.
        AppCore::DataSheet::links.openImageViewer = [this](const std::string& p) {
            viewed.push_back(p);
            viewerThreads.push_back(std::this_thread::get_id());
        };
    }
    // The launcher and the links hold lambdas that capture this fixture, so they must be replaced
    // before it is destroyed. The hub goes while HOME still names the scratch folder.
    void TearDown() override
    {
        FLib::SetLauncher(previousLauncher);
        hub.reset();
        setenv("HOME", savedHome.c_str(), 1);
        FradSeams::SetHubReader(nullptr);
        AppCore::DataSheet::links = AppCore::StandInDataSheetLinks();
    }
    // Writes a one-column table to disk and points the pane at it; cell i becomes row i of column
    // 0. A test may call it again to swap the table or the width. The pane is given the address of
    // the config member, so a later change to config reaches it without another Bind.
    void Bind(const std::string& name, int32_t type, std::vector<std::optional<std::string>> cells,
              double width = 150)
    {
        FradTestTable t;
        t.Columns = {{name, type, std::move(cells), "", 0}};
        const FradSource s = t.Write(mediaSheetFolder, "Sheet");
        config = panes_test::DataSheetConfigFor(s, "Sheet");
        config.ColumnWidths = {width};
        config.IDEHeight = 0;
        pane.name = "DataSheet0";
        pane.UpdateDimensions(0, 0, 600, 400);
        pane.ConfigDS(&config);
    }
    // Ends the frame at once; tests that need the draw data use DrawnCommands, which reads it
    // before the end.
    void Frame(const std::vector<UiEvent>& events = {})
    {
        harness.Frame(events, [&] { pane.DrawPane(); });
        harness.EndFrame();
    }
    // The drawn commands of one frame and the frame's image list.
    std::vector<tarvo::test::UiDrawnCommand> DrawnCommands(std::vector<std::string>* images = nullptr)
    {
        // Draws a fresh frame without events, so the pointer stays where the last Frame left it.
        // Commands and image list are both copied before EndFrame.
        ImDrawData* data = harness.Frame({}, [&] { pane.DrawPane(); });
        std::vector<tarvo::test::UiDrawnCommand> commands = tarvo::test::UiHarness::Commands(data);
        if (images)
            *images = UILib::UILibCTX->frameImages;
        harness.EndFrame();
        return commands;
    }
    // The x extent of the cell-area vertices of one colour (0xRRGGBB).
    std::pair<float, float> ColourExtent(int colour)
    {
        // Starts inverted: if no vertex matches, lo stays above hi and the callers' lo < hi check
        // fails.
        float lo = FLT_MAX, hi = -FLT_MAX;
        // A vertex colour keeps red in its lowest byte, so red and blue are swapped before
        // comparing: 0xF11921 is stored as 0x2119F1 below the alpha byte. Alpha is dropped, so the
        // transparent vertices of an anti-aliased fringe count too. Vertices above or left of the
        // cells are left out.
        for (const tarvo::test::UiDrawnCommand& c : DrawnCommands())
            for (const ImDrawVert& v : c.vertices)
                if (int(((v.col & 0xFF) << 16) | (v.col & 0xFF00) | ((v.col >> 16) & 0xFF)) == colour &&
                    v.pos.y >= pane.CellRect.Min.y && v.pos.x >= pane.CellRect.Min.x) {
                    lo = std::min(lo, v.pos.x);
                    hi = std::max(hi, v.pos.x);
                }
        return {lo, hi};
    }
    // The extent of what was drawn from the icon atlas inside the cells.
    ImRect AtlasSpriteBox()
    {
        // Starts inverted, so a frame without icons gives a width that is not above zero, which
        // tests use to show that no icon was drawn.
        ImRect box(FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX);
        for (const tarvo::test::UiDrawnCommand& c : DrawnCommands())
            if (c.imageIndex == hub->IconTexture)
                for (const ImDrawVert& v : c.vertices)
                    if (v.pos.y >= pane.CellRect.Min.y && v.pos.x >= pane.CellRect.Min.x)
                        box.Add(v.pos);
        return box;
    }
    // Window position inside a cell of the first column.
    UiEvent At(long row)
    {
        // Row 1 of 60 high media rows is aimed at 70 pixels below the top of the cells. CellRect
        // comes from the pane's layout, so tests draw a frame before they call this.
        return UiEvent::Move(pane.CellRect.Min.x + 20, pane.CellRect.Min.y + pane.RowHeight * double(row) + 10);
    }
    // Two presses and releases over the pointer's place.
    void DoubleClick()
    {
        // Carries no position: a Frame with At(row) has to place the pointer first. Each press and
        // release gets its own frame, so the pane sees every change of the button.
        Frame({UiEvent::ButtonDown()});
        Frame({UiEvent::ButtonUp()});
        Frame({UiEvent::ButtonDown()});
        Frame({UiEvent::ButtonUp()});
    }

    tarvo::test::UiHarness harness{{800, 600}};
    // Declared before the pane, and so destroyed after it, because the pane holds a pointer to it.
    Blocks::DataSConfig config;
    AppCore::DataSheet pane{nullptr};
    std::string savedHome;
    std::unique_ptr<AppCore::AppDataIO> hub;
    AppCore::ProgramLauncher previousLauncher;
    std::vector<std::string> launched, viewed;
    // Grows together with viewed: entry i is the thread that opened viewed[i].
    std::vector<std::thread::id> viewerThreads;
};

TEST_F(DataSheetMediaTest, FileCellsWithoutThumbnailShowTheirKindsBadge)
{
    // The lower-case pdf entry shows that case does not matter, and the empty extension gets the
    // same grey as 7Z.
    struct Case {
        const char* ext;
        int colour;
    } cases[] = {{"AI", 0xF11921},  {"PDF", 0xF11921},  {"SVG", 0xF11921},   {"CSV", 0x019E5C},  {"XLSX", 0x019E5C},
                 {"DOCX", 0x0974B4}, {"DWG", 0x0E7875}, {"DXF", 0x0E7875},   {"GLTF", 0x000000}, {"OBJ", 0x000000},
                 {"MOV", 0x0051CD},  {"WMV", 0x0051CD}, {"7Z", 0x565656},    {"pdf", 0xF11921},  {"", 0x565656}};
    for (const Case& c : cases)
        EXPECT_EQ(AppCore::DataSheet::FileBadgeColour(c.ext), c.colour) << c.ext;

    Bind("File", kMediaFile, {"/docs/report.PDF", "/docs/archive.7z", "README"});
    EXPECT_DOUBLE_EQ(pane.RowHeight, 60.0) << "media rows are 60 high";
    const auto [redLo, redHi] = ColourExtent(0xF11921);
    EXPECT_LT(redLo, redHi) << "a red PDF badge";
    const auto [greyLo, greyHi] = ColourExtent(0x565656);
    EXPECT_LT(greyLo, greyHi) << "grey badges for 7Z and for a path without a dot";

    // In a 60 high row the page (114 x 154 at half size) shrinks to fit 50 pixels.
    Bind("File", kMediaFile, {"/docs/report.pdf"});
    // The page at half size is 57 x 77, so fitting it to 60 - 10 = 50 pixels scales it by 50 / 77
    // and makes it about 37 wide.
    const ImRect icon = AtlasSpriteBox();
    EXPECT_NEAR(icon.GetHeight(), 50.0f, 0.5f);
    EXPECT_NEAR(icon.GetWidth(), 114.0f * 50.0f / 154.0f, 0.5f);
    // 75 is half of the default column width of 150. The shift expected below comes to about 5.25
    // pixels and shrinks with the page by the same 50 / 77.
    const float centre = pane.CellRect.Min.x + 75;
    EXPECT_NEAR((icon.Min.x + icon.Max.x) / 2, centre + 0.11f * 73.53f * 50.0f / 77.0f, 0.5f)
        << "the page sits right of the centre, under the badge's right end";
}

TEST_F(DataSheetMediaTest, ALongExtensionInANarrowCellShrinksItsBadgeToTheCell)
{
    Bind("File", kMediaFile, {"/docs/data.averyveryverylongextension"}, 60);
    const auto [lo, hi] = ColourExtent(0x565656);
    ASSERT_LT(lo, hi);
    // The badge the pane lays out in its first cell is exact; the drawn
    // rounded box adds an anti-aliased fringe whose vertices are placed with
    // the processor's approximate reciprocal square root, so the drawn edges
    // are checked to within one pixel of the laid-out ones.
    const ImRect cell(pane.CellRect.Min, {pane.CellRect.Min.x + 60, pane.CellRect.Min.y + 60});
    AppCore::ImportSheet::FileIconLayout layout;
    // Repeats the layout for the same 60 x 60 cell in a frame of its own. The long text would need
    // more room, so the badge is held to 60 - 2 * 5 = 50 pixels.
    harness.Frame({}, [&] { layout = AppCore::ImportSheet::LayoutFileIcon(cell, "AVERYVERYVERYLONGEXTENSION"); });
    harness.EndFrame();
    EXPECT_EQ(layout.badge.Min.x, cell.Min.x + 5) << "a 60 wide cell keeps 5 pixels each side";
    EXPECT_EQ(layout.badge.Max.x, cell.Max.x - 5);
    EXPECT_NEAR(lo, layout.badge.Min.x, 1.0f);
    EXPECT_NEAR(hi, layout.badge.Max.x, 1.0f);
}

TEST_F(DataSheetMediaTest, AnObjectCellShowsItsThumbnailOrTheIcon)
{
    // An empty third argument means no thumbnail, so the cell falls back to the icon; the second
    // Bind passes an image code there.
    Bind("Model", kMediaObject, {Blocks::MakeObjCode("/models/chair.glb", "", "")});
    const ImRect icon = AtlasSpriteBox();
    EXPECT_NEAR(icon.GetWidth(), 36.5f, 0.5f) << "the 3-D icon at half size";
    EXPECT_NEAR(icon.GetHeight(), 36.5f, 0.5f);

    Bind("Model", kMediaObject, {Blocks::MakeObjCode("/models/chair.glb", "", MediaImageCode("chair.png"))});
    std::vector<std::string> images;
    // No sprite sheet is written to disk here; the check is that the frame asked for its path.
    DrawnCommands(&images);
    EXPECT_NE(std::find(images.begin(), images.end(), (fs::path(mediaSheetFolder) / "Sheet_0s.png").string()),
              images.end())
        << "the thumbnail from the sheet's sprite sheet";
    EXPECT_FALSE(AtlasSpriteBox().GetWidth() > 0) << "no icon beside the thumbnail";
}

TEST_F(DataSheetMediaTest, AnEnlargedImageSpriteGivesWayToItsSourceWhenThatExists)
{
    const fs::path source = fs::path(mediaSheetFolder) / "photos" / "cat.png";
    const std::string sprites = (fs::path(mediaSheetFolder) / "Sheet_0s.png").string();
    // A 30 x 20 sprite in a 150 x 60 cell is drawn 87 wide: more than twice its size.
    Bind("Photo", kMediaImage, {MediaImageCode(source.string())});
    std::vector<std::string> images;
    DrawnCommands(&images);
    EXPECT_EQ(images, std::vector<std::string>{sprites}) << "the source is not there: the sprite, enlarged";

    // The file appears without a new Bind, so the pane has to look for the source while drawing
    // and not just when it is configured. Its content is no real image; only the requested path is
    // compared.
    fs::create_directories(source.parent_path());
    tarvo::test::WriteFile(source, "png");
    DrawnCommands(&images);
    EXPECT_EQ(images, std::vector<std::string>{source.string()});

    // The scale decides, not the presence of the source: 87 / 30 = 2.9 is above two, while 57 / 30
    // = 1.9 is below, so the sprite stays although the source now exists.
    Bind("Photo", kMediaImage, {MediaImageCode(source.string())}, 60);
    DrawnCommands(&images);
    EXPECT_EQ(images, std::vector<std::string>{sprites}) << "57 wide in a narrow cell: the sprite is sharp enough";
}

TEST_F(DataSheetMediaTest, AMediaCellShowsItsCodeAsTipAndABlankCellSaysSo)
{
    Bind("File", kMediaFile, {"/docs/report.pdf", ""});
    // The first frame lays out the cells; At needs their position in the next line.
    Frame();
    Frame({At(0)});
    Blocks::TipManager* tips = Blocks::TIPS();
    ASSERT_NE(tips, nullptr);
    // The tip id is sheet name, column and row, so the second cell down is Sheet_0_1.
    EXPECT_EQ(tips->tipId, "Sheet_0_0");
    EXPECT_EQ(tips->text, "/docs/report.pdf");
    EXPECT_TRUE(pane.MediaHover);
    EXPECT_TRUE(Blocks::FM()->HasMFocus(48, "DataSheet0Media")) << "the media cursor";

    Frame({At(1)});
    EXPECT_EQ(tips->tipId, "Sheet_0_1");
    EXPECT_EQ(tips->text, "Blank cell");
    EXPECT_FALSE(pane.MediaHover) << "an empty cell has nothing to open";
    EXPECT_FALSE(Blocks::FM()->HasMFocus(48, "DataSheet0Media"));

    // Leaving the cells clears the tip this pane set.
    Frame({UiEvent::Move(pane.CellRect.Max.x - 20, pane.CellRect.Max.y - 20)});
    // The pointer is still inside CellRect, 20 pixels from its far corner, but past the single 150
    // wide column and the two 60 high rows.
    EXPECT_TRUE(pane.TipId.empty());
    EXPECT_NE(tips->tipId, "Sheet_0_1");
}

TEST_F(DataSheetMediaTest, ADoubleClickOpensOneFileAndUsesTheClickUp)
{
    const fs::path doc = fs::path(mediaSheetFolder) / "report.pdf";
    tarvo::test::WriteFile(doc, "%PDF");
    // Row 0 goes to the launcher and row 1 to the viewer. The upper-case PNG shows that this
    // choice ignores the case of the extension.
    Bind("File", kMediaFile, {doc.string(), (fs::path(mediaSheetFolder) / "cat.PNG").string()});
    Frame();
    Frame({At(0)});
    DoubleClick();
    EXPECT_EQ(launched, std::vector<std::string>{doc.string()}) << "the desktop opens the file";
    // The flag is cleared by the cell, so whatever is drawn later in the frame does not act on the
    // same double click.
    EXPECT_FALSE(UILib::UILibIS->doubleClicked) << "the cell used the double click";
    Frame();
    EXPECT_EQ(launched.size(), 1u) << "one double click opens one thing";

    harness.AdvanceMs(400); // the next press starts a new double click
    Frame({At(1)});
    DoubleClick();
    EXPECT_EQ(viewed, std::vector<std::string>{(fs::path(mediaSheetFolder) / "cat.PNG").string()})
        << "an image file goes to the image viewer";
}

TEST_F(DataSheetMediaTest, AStoredImagePathThatIsGoneIsReadBesideTheSourceFile)
{
    Bind("Photo", kMediaImage, {"x"});
    // The cell text plays no part, as OpenMedia gets its path directly. The stored path does not
    // exist, so it is appended whole to the folder of SourcePath: /data/source plus
    // /missing/a.png.
    config.SourcePath = "/data/source/table.csv";
    pane.OpenMedia("/missing/a.png", 0);
    EXPECT_EQ(viewed, std::vector<std::string>{"/data/source/missing/a.png"});
    EXPECT_EQ(pane.ResolveStoredPath("relative/a.png"), "relative/a.png") << "only absolute paths move";
}

// ---- Live sheets: the server's paths and the downloads ----

class DataSheetLiveMediaTest : public DataSheetMediaTest {
protected:
    // Replaces the network with two recording links. A request only stores its callback, Deliver
    // later answers it from another thread, and pool.ExecMainQueue runs what that answer queued
    // for the main thread, so a test can check the state between these steps.
    void SetUp() override
    {
        DataSheetMediaTest::SetUp();
        SetTPOOL(&pool);
        // The asset folder lies one level below root, which leaves room inside the scratch folder
        // to notice a file that lands beside it.
        root = tarvo::test::ScratchDir("liveassets");
        assets = root / "temp";
        fs::create_directories(assets);
        // Each column has its own folder, such as temp/photos/0 for column 0. The call is recorded
        // as "Sheet:0".
        AppCore::DataSheet::links.liveAssetFolder = [this](const std::string& sheet, long column) {
            folderAsked.push_back(sheet + ":" + std::to_string(column));
            return (assets / "photos" / std::to_string(column)).string();
        };
        AppCore::DataSheet::links.requestAsset = [this](const std::string&, long column, const std::string& p,
                                                        char kind, auto done) {
            requested.push_back(std::string(1, kind) + ":" + std::to_string(column) + ":" + p);
            pending.push_back(std::move(done));
        };
    }
    void TearDown() override
    {
        pool.JoinThreads();
        SetTPOOL(nullptr);
        DataSheetMediaTest::TearDown();
    }
    // Delivers the answer of request i on a thread of its own, as the network thread does.
    void Deliver(size_t i, const std::string& bytes)
    {
        // i must name a request already made, since at() would throw on the new thread and end the
        // program. Joining at once keeps the captured references valid and means that the callback
        // has finished on return; work it queued for the main thread still waits.
        std::thread network([&] {
            pending.at(i)(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
        });
        network.join();
    }
    // Every file below root that is not inside the asset folder.
    std::vector<std::string> FilesOutsideAssets()
    {
        // The slash after the asset path keeps a sibling such as "temp2" from passing as inside.
        // The iterator does not follow directory links, so a file written through a link is listed
        // under its real place, for example root/outside.
        std::vector<std::string> out;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(root))
            if (e.is_regular_file() && e.path().string().rfind(assets.string() + "/", 0) != 0)
                out.push_back(e.path().string());
        return out;
    }

    ch_ThreadPool pool{1};
    fs::path root, assets;
    std::vector<std::string> folderAsked, requested;
    // Entry i belongs to requested[i]. Answered callbacks stay in the list, so the second request
    // of a test is always number 1.
    std::vector<std::function<void(const unsigned char*, unsigned long)>> pending;
};

TEST_F(DataSheetLiveMediaTest, ServerPathsAreReadInsideTheAssetFolder)
{
    const std::string folder = (assets / "f").string();
    fs::create_directories(assets / "f" / "pics");
    fs::create_directories(root / "outside");
    fs::create_directory_symlink(root / "outside", assets / "f" / "escape");
    fs::create_directory_symlink(assets / "f" / "pics", assets / "f" / "alias");
    // Backslashes count as separators and leading ones are dropped. A path with ".." is refused
    // even where it would end inside, as a/../b.png does, and so is a path that names no file. The
    // files need not exist: none of the accepted ones is created here.
    struct Case {
        const char* path;
        std::string local; // "" refused
    } cases[] = {
        {"pics/a.png", folder + "/pics/a.png"},
        {"/srv/photos/a.png", folder + "/srv/photos/a.png"}, // an absolute server path is one more level
        {"\\\\host\\share\\a.png", folder + "/host/share/a.png"},
        {"alias/a.png", folder + "/alias/a.png"}, // a link that stays inside
        {"../x.png", ""},
        {"a/../../x", ""},
        {"a/../b.png", ""},
        {"..\\x.png", ""},
        {"/../../etc/passwd", ""},
        {"escape/x.png", ""}, // a link that leads out
        {"", ""},
        {"/", ""},
        {"./", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppCore::DataSheet::LiveAssetLocalPath(folder, c.path), c.local) << c.path;
    EXPECT_EQ(AppCore::DataSheet::LiveAssetLocalPath("", "a.png"), "") << "a sheet without an asset folder";
}

TEST_F(DataSheetLiveMediaTest, ADownloadIsSavedInTheAssetFolderAndOpenedByTheMainThread)
{
    Bind("Photo", kMediaImage, {"x"});
    pane.IsLive = true;
    // The path is first mapped into the asset folder; nothing is there yet, so a request goes out
    // and the viewer has to wait.
    pane.OpenMedia("/pics/b.png", 0);
    EXPECT_EQ(folderAsked, std::vector<std::string>{"Sheet:0"});
    EXPECT_EQ(requested, std::vector<std::string>{"I:0:/pics/b.png"}) << "the path as the cell stores it";
    EXPECT_TRUE(viewed.empty()) << "nothing opens before the download arrives";

    Deliver(0, "PNGBYTES");
    const fs::path local = assets / "photos" / "0" / "pics" / "b.png";
    // Checked before the main queue runs, so the receiving thread itself saves the file, creating
    // the pics folder on the way; only the opening is handed over.
    EXPECT_EQ(tarvo::test::ReadFile(local), "PNGBYTES") << "the download is kept in the asset folder";
    EXPECT_TRUE(viewed.empty()) << "the receiving thread does not open it";
    pool.ExecMainQueue();
    EXPECT_EQ(viewed, std::vector<std::string>{local.string()});
    EXPECT_EQ(viewerThreads, std::vector<std::thread::id>{std::this_thread::get_id()}) << "opened on the main thread";

    // The file saved by the first round is found, so the viewer is called within OpenMedia and
    // ExecMainQueue is not needed.
    pane.OpenMedia("/pics/b.png", 0);
    EXPECT_EQ(requested.size(), 1u) << "a downloaded asset opens at once, without a request";
    EXPECT_EQ(viewed.size(), 2u);
}

TEST_F(DataSheetLiveMediaTest, AFileOfAnyOtherKindIsOpenedByTheDesktopOnTheMainThread)
{
    const std::string doc = "reports/q1.pdf";
    Bind("File", kMediaFile, {doc});
    pane.IsLive = true;
    Frame();
    Frame({At(0)});
    DoubleClick();
    // This request comes from a real double click, through the same path as for local sheets, and
    // its kind is A because a PDF is not an image.
    ASSERT_EQ(requested, std::vector<std::string>{"A:0:" + doc});
    Deliver(0, "%PDF");
    EXPECT_TRUE(launched.empty());
    pool.ExecMainQueue();
    EXPECT_EQ(launched, std::vector<std::string>{(assets / "photos" / "0" / doc).string()});

    // An empty answer is neither saved nor opened.
    pane.OpenLiveAsset("reports/empty.pdf", 0, 'A', false);
    {
        tarvo::test::StdoutCapture out;
        Deliver(1, "");
        EXPECT_NE(out.Text().find("arrived empty"), std::string::npos);
    }
    // Runs whatever the empty answer might have queued, so that the unchanged launch count below
    // means something.
    pool.ExecMainQueue();
    EXPECT_FALSE(fs::exists(assets / "photos" / "0" / "reports" / "empty.pdf"));
    EXPECT_EQ(launched.size(), 1u);
}

TEST_F(DataSheetLiveMediaTest, AHostilePathIsRefusedWithALineAndWritesNothingOutside)
{
    Bind("Photo", kMediaImage, {"x"});
    pane.IsLive = true;
    // The column folder is made by hand, because the link has to sit in it before any download
    // could create it.
    fs::create_directories(assets / "photos" / "0");
    fs::create_directories(root / "outside");
    fs::create_directory_symlink(root / "outside", assets / "photos" / "0" / "link");
    // From temp/photos/0 the first two paths would end in root itself, as root/secret.png and
    // root/x.png, and the third in root/outside. All three places are searched by
    // FilesOutsideAssets at the end.
    for (const char* path : {"../../../secret.png", "a/../../../../x.png", "link/x.png"}) {
        tarvo::test::StdoutCapture out;
        pane.OpenMedia(path, 0);
        EXPECT_NE(out.Text().find("leaves the sheet's asset folder and is not requested"), std::string::npos)
            << path;
    }
    EXPECT_TRUE(requested.empty()) << "nothing is asked of the server";

    // A link planted while the request was out is caught before the save.
    pane.OpenMedia("late/x.png", 0);
    // At the time of the request "late" did not exist, so the path passed the check. The link made
    // next turns the same path towards root/outside, which is why the answer has to be checked
    // again before it is written.
    ASSERT_EQ(requested.size(), 1u);
    fs::create_directory_symlink(root / "outside", assets / "photos" / "0" / "late");
    {
        tarvo::test::StdoutCapture out;
        Deliver(0, "BYTES");
        EXPECT_NE(out.Text().find("is not saved"), std::string::npos);
    }
    // Shows that a refused save also queues no opening.
    pool.ExecMainQueue();
    EXPECT_TRUE(viewed.empty());

    // A sheet the program keeps no asset folder for asks for nothing either.
    AppCore::DataSheet::links.liveAssetFolder = [](const std::string&, long) { return std::string(); };
    {
        tarvo::test::StdoutCapture out;
        pane.OpenMedia("pics/a.png", 0);
        EXPECT_NE(out.Text().find("has no asset folder"), std::string::npos);
    }
    // Still the one request for late/x.png; the sheet without a folder added none.
    EXPECT_EQ(requested.size(), 1u);
    EXPECT_TRUE(FilesOutsideAssets().empty());
}

TEST_F(DataSheetMediaTest, AThumbnailOnePixelHighIsDrawnOnePixelHighTheRightWayUp)
{
    // An 8000 x 40 image gives a 150 x 1 thumbnail on a 152 x 3 sheet.
    Bind("Photo", kMediaImage, {MediaImageCode("wide.png", 0, 0, 150, 1, 152, 3)});
    // Scaling 40 rows by 150 / 8000 gives 0.75 of a pixel, so the thumbnail is held at a height of
    // one.
    std::vector<std::string> images;
    const std::vector<tarvo::test::UiDrawnCommand> commands = DrawnCommands(&images);
    const auto sheet = std::find(images.begin(), images.end(), (fs::path(mediaSheetFolder) / "Sheet_0s.png").string());
    ASSERT_NE(sheet, images.end());
    // A draw command refers to a frame image by its place in frameImages plus the context's base
    // index.
    const int index = UILib::UILibCTX->imageIndexBase + static_cast<int>(sheet - images.begin());
    std::vector<ImDrawVert> quad;
    // Images are drawn without a vertex colour, which sets them apart from
    // text when the first image shares the font atlas's index.
    for (const tarvo::test::UiDrawnCommand& c : commands)
        if (c.imageIndex == index)
            for (const ImDrawVert& v : c.vertices)
                if (v.col == 0)
                    quad.push_back(v);
    // Two triangles of three corners each; the first three are enough to check size and direction.
    ASSERT_EQ(quad.size(), 6u);
    // Corners min, (max x, min y), max: the top edge above the bottom one.
    EXPECT_NEAR(quad[2].pos.y - quad[0].pos.y, 1.0f, 1e-3f);
    // The width is 150 - 3 = 147, a scale of 0.98. The height is not scaled along with it: 0.98
    // would miss the tolerance of the check above.
    EXPECT_NEAR(quad[1].pos.x - quad[0].pos.x, 147.0f, 1e-3f);
    // The top edge takes the smaller texture coordinate, so the picture is not flipped.
    EXPECT_LT(quad[0].uv.y, quad[2].uv.y);
}

} // namespace
