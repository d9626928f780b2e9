// The real program: text typed by xdotool at full speed, faster than the
// window draws its frames, reaches a page's input and a worksheet cell whole
// and in order, shifted symbols as typed; and keys typed among characters
// while one frame is held (Backspace, arrows, Home) act where they were typed.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "data/values/ColumnTypes.h"
#include "interaction/editors/ChartInput.h"
#include "interaction/layer/InteractionLayer.h"
#include "pages/sheet/SetAreaPage.h"
#include "panes/chrome/ChromeSeams.h"
#include "panes/datasheet/DataSheet.h"
#include "panes/worksheet/WorkSheet.h"
#include "program/support/DashboardWindowSupport.h"
#include "sheets/state/CellParts.h"
#include "sheets/tiles/DataSConfig.h"
#include "sheets/tiles/SConfig.h"
#include "sheets/project/SheetManager.h"
#include "sheets/tiles/TileCache.h"
#include "support/FradTestWriter.h"
#include "support/FrameGate.h"
#include "support/ProgramFrames.h"
#include "support/Screenshot.h"
#include "support/StoredSheetConfig.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

namespace frames = tarvo::test::frames;

// A long text of capitals, digits and the shifted symbols of a US keyboard
// (no quote or backslash, which the shell would take; no "<" before a ">",
// which would name a key).
const std::string kTypedBurstLongText =
    "The Quick Brown Fox 42 jumps, over (lazy) dogs; a*b+c=7! #tag @home $5 & 10% ~ok? [x] {y} _z-|>w<:"
    " Balloon KEEPER 1234567890 abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ end.";

// Sends a script as xdotool types it at full speed: text runs with
// "type --delay 0", "<Name>" as that key.
void TypedBurstSend(const std::string& script)
{
    size_t i = 0;
    while (i < script.size()) {
        if (script[i] == '<' && script.find('>', i) != std::string::npos && script.find('>', i) > i + 1) {
            const size_t end = script.find('>', i);
            frames::Xdo("key --delay 0 " + script.substr(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        size_t next = script.find('<', i + 1);
        while (next != std::string::npos && script.find('>', next) == std::string::npos)
            next = script.find('<', next + 1);
        const std::string run = script.substr(i, next == std::string::npos ? std::string::npos : next - i);
        frames::Xdo("type --delay 0 -- '" + run + "'");
        i += run.size();
    }
}

// Sends the script while the main thread is held in one frame, so all of
// it reaches the program before one frame; whether the frame was held.
bool TypedBurstSendInOneFrame(Tarvo::Program& program, const std::string& script)
{
    auto gate = std::make_shared<frames::FrameGate>();
    frames::FrameGate::Hold(gate, program.Pool());
    const bool held = gate->Holding();
    TypedBurstSend(script);
    gate->Open();
    return held;
}

struct TypedBurstCase {
    const char* script;
    const char* stored;
};

// Each starts a new edit; the page's cases replace the whole text first.
const TypedBurstCase kTypedBurstCases[] = {
    {"ab<BackSpace>c", "ac"},
    {"xy<Left>z<Home>W", "Wxzy"},
    {"Sum<BackSpace><BackSpace>ee 2*3<Left><Left><BackSpace>+", "See +*3"},
};

// What the cases leave, in order.
std::vector<std::string> TypedBurstStoredTexts()
{
    std::vector<std::string> stored;
    for (const TypedBurstCase& c : kTypedBurstCases)
        stored.push_back(c.stored);
    return stored;
}

TEST(TypedBurstWindow, TextTypedAtFullSpeedReachesACellAndAPageInputWhole)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    const std::string shot = tarvo::test::ShotPath("typed_burst_page.png");
    fs::remove(shot);
    Tarvo::Program program;
    const std::string sheet = "Sheet1";
    AppCore::PipelineManager* pipelines = frames::StartWithWorksheet(program, sheet);
    ASSERT_NE(pipelines, nullptr);

    std::string cellTyped, cellStored, pageTyped, pageStored;
    std::vector<std::string> cellBursts, pageBursts;
    std::vector<int64_t> area;
    bool framesHeld = true, pageOpened = false, pageFocused = false, shotTaken = false;
    std::thread watcher([&] {
        AppCore::WorkSheet* pane = frames::WaitForClearedWorkSheet(program, sheet);
        if (!pane)
            return;
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        pointer.MoveTo(400.0f - float(pointer.OriginX()), 300.0f - float(pointer.OriginY()));

        // Into A1 at full speed, then Enter stores it.
        TypedBurstSend(kTypedBurstLongText);
        frames::WaitFor(*pipelines, [&] { return (cellTyped = Blocks::ActiveValue()) == kTypedBurstLongText; });
        frames::Xdo("key Return");
        frames::WaitFor(*pipelines, [&] { return !(cellStored = Blocks::TCACHE()->GetCell(sheet, 0, 0)).empty(); });
        // Keys among characters, each burst in one held frame, into A2, A3 ...
        int64_t row = 1;
        for (const TypedBurstCase& c : kTypedBurstCases) {
            framesHeld = TypedBurstSendInOneFrame(program, c.script) && framesHeld;
            frames::WaitFor(*pipelines, [&] { return Blocks::ActiveValue() == c.stored; });
            frames::Xdo("key Return");
            std::string stored;
            frames::WaitFor(*pipelines, [&] { return !(stored = Blocks::TCACHE()->GetCell(sheet, 0, row)).empty(); });
            cellBursts.push_back(stored);
            ++row;
        }

        // The Set Area page's input: its text edited through the typed-field editor.
        frames::OnMain(*pipelines, [&] { Blocks::SMGR()->SelectTabName(sheet, 0); });
        frames::WaitFrames(*pipelines, 3);
        glm::vec2 inputAt(0.0f);
        pageOpened = dashboard_window::OpenSetAreaInput(*pipelines, inputAt);
        if (!pageOpened) {
            program.RequestQuit();
            return;
        }
        frames::WaitFrames(*pipelines, 3);
        const auto editText = [] {
            const Blocks::ChartInput* input = Blocks::CHI();
            return input && input->IsFocused() && input->EditText ? *input->EditText : std::string("<not editing>");
        };
        pageFocused = pointer.Click(inputAt.x + 40.0f, inputAt.y) &&
                      frames::WaitFor(*pipelines, [] { return Blocks::CHI() && Blocks::CHI()->IsFocused(); });
        if (pageFocused) {
            pointer.Chord({"ctrl", "a"}, [] { return UILib::UILibIS && UILib::UILibIS->ctrlDown; });
            TypedBurstSend(kTypedBurstLongText);
            frames::WaitFor(*pipelines, [&] { return (pageTyped = editText()) == kTypedBurstLongText; });
            frames::WaitFrames(*pipelines, 3);
            shotTaken = tarvo::test::ShootProgramWindow(shot);
            for (const TypedBurstCase& c : kTypedBurstCases) {
                pointer.Chord({"ctrl", "a"}, [] { return UILib::UILibIS && UILib::UILibIS->ctrlDown; });
                framesHeld = TypedBurstSendInOneFrame(program, c.script) && framesHeld;
                std::string edited;
                frames::WaitFor(*pipelines, [&] { return (edited = editText()) == c.stored; });
                pageBursts.push_back(edited);
            }
            // An area typed at full speed and Enter: the page stores it.
            pointer.Chord({"ctrl", "a"}, [] { return UILib::UILibIS && UILib::UILibIS->ctrlDown; });
            TypedBurstSend("=Sheet1!B2:D7<Return>");
            frames::WaitFor(*pipelines, [&] {
                const Blocks::WorkSConfig* config = Blocks::SMGR()->GetWSheetP(sheet);
                area = config ? config->SetArea : std::vector<int64_t>{};
                return area == std::vector<int64_t>{1, 2, 3, 7};
            });
            frames::OnMain(*pipelines, [&] {
                const int i = Blocks::GetPpgIndex("Set Spreadsheet Area");
                if (i >= 0 && !(*Blocks::PPGs())[size_t(i)].dataStack.empty())
                    pageStored =
                        static_cast<Blocks::SetAreaPPGData*>((*Blocks::PPGs())[size_t(i)].dataStack.back())->area;
            });
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    EXPECT_TRUE(framesHeld) << "the main thread was held while each burst was typed";
    EXPECT_EQ(cellTyped, kTypedBurstLongText);
    EXPECT_EQ(cellStored, kTypedBurstLongText);
    const std::vector<std::string> expected = TypedBurstStoredTexts();
    EXPECT_EQ(cellBursts, expected);
    ASSERT_TRUE(pageOpened) << "the Set Area page opens";
    ASSERT_TRUE(pageFocused) << "a click into its input starts the edit";
    EXPECT_TRUE(shotTaken);
    EXPECT_EQ(pageTyped, kTypedBurstLongText) << shot;
    EXPECT_EQ(pageBursts, expected);
    EXPECT_EQ(area, (std::vector<int64_t>{1, 2, 3, 7}));
    EXPECT_EQ(pageStored, "=Sheet1!B2:D7");
}

// The code bar of a data sheet takes the same text whole; it pairs brackets
// and quotes as they are typed, so the text has none.
TEST(TypedBurstWindow, TextTypedAtFullSpeedReachesTheCodeBarWhole)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    Tarvo::Program program;
    frames::StartNew(program);
    Blocks::SheetManager& sheets = *Blocks::SMGR();
    ASSERT_EQ(sheets.NewSheet(Blocks::SheetManager::DataSheet, 0, {}, "Src", -1), "Src");
    tarvo::test::FradTestTable table;
    table.Columns = {{"Amount", TypeInt, {}, "", 0}};
    for (int r = 0; r < 5; ++r)
        table.Columns[0].Cells.push_back(std::to_string(r + 100));
    fs::create_directories(sheets.DataFolder());
    const FradSource source = table.Write(sheets.DataFolder(), "Src");
    Blocks::DataSConfig* config = sheets.GetDSheetP("Src");
    ASSERT_NE(config, nullptr);
    tarvo::test::DescribeStoredTable(*config, source);
    config->IDEHeight = 120;
    config->COutHeight = 0;
    std::string code;
    for (char c : kTypedBurstLongText)
        if (!std::strchr("()[]{}", c))
            code.push_back(c);
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);

    bool shown = false, focused = false, framesHeld = true;
    std::string typed;
    std::vector<std::string> bursts;
    std::thread watcher([&] {
        AppCore::DataSheet* pane = nullptr;
        shown = frames::WaitFor(*pipelines, [&] {
            for (AppCore::DataSheet* p : AppCore::GetLoadedDataSheets())
                if (p->GetSheetName() == "Src" && p->IDEHeight > 0 && p->sizeX > 0)
                    pane = p;
            return pane != nullptr && AppCore::ADIO->SplashState == 2;
        });
        if (!shown) {
            program.RequestQuit();
            return;
        }
        frames::WaitFrames(*pipelines, 3);
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        float x = 0, y = 0;
        frames::OnMain(*pipelines, [&] {
            x = pane->posX + 60;
            y = pane->posY + 30;
        });
        focused = pointer.Click(x, y) &&
                  frames::WaitFor(*pipelines, [&] { return pane->DFEditors.Editor1.CodeMap.focused; });
        if (focused) {
            const auto text = [&] { return pane->DFEditors.Editor1.CodeMap.GetText(); };
            TypedBurstSend(code);
            frames::WaitFor(*pipelines, [&] { return (typed = text()) == code; });
            for (const TypedBurstCase& c : kTypedBurstCases) {
                pointer.Chord({"ctrl", "a"}, [] { return UILib::UILibIS && UILib::UILibIS->ctrlDown; });
                framesHeld = TypedBurstSendInOneFrame(program, c.script) && framesHeld;
                std::string edited;
                frames::WaitFor(*pipelines, [&] { return (edited = text()) == c.stored; });
                bursts.push_back(edited);
            }
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(shown) << "the data sheet is shown with its code bar";
    ASSERT_TRUE(focused) << "a click in the code bar focuses it";
    EXPECT_TRUE(framesHeld);
    EXPECT_EQ(typed, code);
    const std::vector<std::string> expected = TypedBurstStoredTexts();
    EXPECT_EQ(bursts, expected);
}

} // namespace
