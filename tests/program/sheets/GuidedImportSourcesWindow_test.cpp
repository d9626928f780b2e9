// Sources the guided import cannot take whole, dropped on the signed-in
// window: a file it cannot read answers with "Load Failed" and the reason
// on the import's screen and, once the import is closed, in the red status
// strip; a table wider than the import keeps opens its preview of the kept
// columns at once, says what is left out, and the window goes on drawing;
// a field of megabytes and a column name of hundreds of kilobytes cost the
// window no frame, and it closes when asked.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "import/guided/TUI_ImportSheet.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/TipManager.h"
#include "client/ServerConnect.h"
#include "support/ProgramFrames.h"
#include "support/TestDataServer.h"
#include "support/TestEnv.h"
#include "ui/context/UIGeometry.h"
#include "ui/context/UIStatus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

namespace frames = tarvo::test::frames;
using Stage = AppCore::ImportSheet::ImportStage;

// The window signed in to a stand-in data server, the pointer on it; run
// by the watcher thread before `steps`, which the program's quit follows.
void SignedInWindow(const std::function<void(Tarvo::Program&, AppCore::PipelineManager&)>& steps)
{
    tarvo::test::TestDataServer server(false);
    Tarvo::Program program;
    frames::StartNew(program);
    frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    bool connected = false;
    std::thread watcher([&] {
        frames::OnMain(*pipelines, [&] { SERVER->Connect("127.0.0.1", server.Port(), false); });
        connected = frames::WaitFor(*pipelines, [] { return ServerConnect::m_status.load() == ServerConnect::kStatusSignedIn; });
        frames::WaitFrames(*pipelines, 10);
        if (connected)
            steps(program, *pipelines);
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(connected);
}

// The banner's CANCEL button (global), as the banner lays it out.
ImRect CancelButton(const AppCore::ImportSheet& pane)
{
    return UILib::GetBB(pane.m_bannerRect.Max.x - 90, pane.m_bannerRect.Min.y + (pane.m_bannerHeight - 20) / 2, 70, 20);
}

// What the window showed of one refused source.
struct Refusal {
    bool opened = false, onIngest = false, closed = false;
    std::string failure, status, statusAfterClose;
    int statusColour = 0;
};

TEST(GuidedImportSourcesWindow, ASourceThatCannotBeReadSaysLoadFailedAndWhy)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    const fs::path dir = tarvo::test::ScratchDir("refused");
    const struct Case {
        const char* what;
        fs::path file;
        std::string reason;
    } cases[] = {
        {"an empty file", tarvo::test::WriteFile(dir / "empty.csv", ""), "The file is empty: "},
        {"a picture with a text name", tarvo::test::WriteFile(dir / "photo.csv", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)),
         "The file is not text (it holds NUL bytes), which cannot be imported: "},
    };
    std::vector<Refusal> seen(std::size(cases));
    SignedInWindow([&](Tarvo::Program& program, AppCore::PipelineManager& pipelines) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            Refusal& r = seen[i];
            frames::DropOnWindow(program, cases[i].file.string());
            AppCore::ImportSheet* pane = nullptr;
            r.opened = frames::WaitFor(pipelines, [&] {
                pane = AppCore::ImportSheet::Find();
                return pane && pane->m_loadState == 3;
            });
            if (!r.opened)
                return;
            frames::WaitFrames(pipelines, 3);
            frames::OnMain(pipelines, [&] {
                r.onIngest = pane->m_stage == Stage::Ingest;
                r.failure = pane->LoadFailedText();
                r.status = UILib::UIGetStatusMessage().text;
                r.statusColour = UILib::UIGetStatusMessage().backgroundColor;
            });
            // CANCEL in the banner closes the import; the strip keeps the failure.
            frames::Pointer pointer(pipelines, program.Window()->GetParameters().Window);
            ImRect cancel;
            frames::OnMain(pipelines, [&] {
                cancel = CancelButton(*pane);
            });
            pointer.Click(cancel.GetCenter().x, cancel.GetCenter().y);
            r.closed = frames::WaitFor(pipelines, [] { return AppCore::ImportSheet::Find() == nullptr; });
            frames::WaitFrames(pipelines, 3);
            frames::OnMain(pipelines, [&] { r.statusAfterClose = UILib::UIGetStatusMessage().text; });
        }
    });
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const Refusal& r = seen[i];
        const std::string told = "Load Failed: " + c.reason + c.file.string();
        ASSERT_TRUE(r.opened) << c.what << ": the import opened and its load failed";
        EXPECT_TRUE(r.onIngest) << c.what;
        EXPECT_EQ(r.failure, told) << c.what << ": on the Ingest screen";
        EXPECT_EQ(r.status, told) << c.what << ": in the status strip";
        EXPECT_EQ(r.statusColour, 0xFF0000) << c.what;
        EXPECT_TRUE(r.closed) << c.what;
        EXPECT_EQ(r.statusAfterClose, told) << c.what << ": still there once the import is closed";
    }
}

TEST(GuidedImportSourcesWindow, ATableWiderThanTheImportKeepsOpensItsPreviewAndTheWindowGoesOn)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    const uint64_t limit = AppCore::ImportSheet::kColumnLimit, wide = limit + 4000;
    std::string text;
    for (int r = 0; r < 3; ++r) {
        for (uint64_t c = 0; c < wide; ++c)
            text += (c ? "," : "") + std::to_string(r * 1000000 + int(c));
        text += "\n";
    }
    const fs::path csv = tarvo::test::WriteFile(tarvo::test::ScratchDir("wide") / "wide.csv", text);
    bool opened = false, diagnosed = false, drawing = false, reviewed = false;
    long columns = 0;
    size_t boxes = 0;
    std::string notice;
    SignedInWindow([&](Tarvo::Program& program, AppCore::PipelineManager& pipelines) {
        frames::DropOnWindow(program, csv.string());
        AppCore::ImportSheet* pane = nullptr;
        opened = frames::WaitFor(pipelines, [&] { return (pane = AppCore::ImportSheet::Find()) != nullptr; });
        diagnosed = opened && frames::WaitFor(pipelines, [&] { return pane->m_stageDone[1]; });
        if (!diagnosed)
            return;
        frames::OnMain(pipelines, [&] {
            columns = pane->ColCount;
            boxes = pane->m_typeCombos.size();
            notice = pane->m_columnsNotice;
        });
        drawing = frames::WaitFrames(pipelines, 20);
        ImRect next;
        frames::OnMain(pipelines, [&] { next = pane->m_forwardRect; });
        frames::Pointer pointer(pipelines, program.Window()->GetParameters().Window);
        pointer.Click(next.GetCenter().x, next.GetCenter().y);
        reviewed = frames::WaitFor(pipelines, [&] { return pane->m_stage == Stage::Review && pane->m_stageDone[2]; });
    });
    ASSERT_TRUE(opened);
    ASSERT_TRUE(diagnosed) << "the preview of the kept columns was diagnosed";
    EXPECT_EQ(uint64_t(columns), limit);
    EXPECT_EQ(boxes, limit) << "one type box a kept column";
    EXPECT_EQ(notice, "The file has " + std::to_string(wide) + " columns: the import keeps the first " +
                          std::to_string(limit) + " (A to XFD) and leaves out the other 4000.");
    EXPECT_TRUE(drawing) << "frames went on after the preview opened";
    EXPECT_TRUE(reviewed) << "NEXT converted the kept columns";
}

// A cell of 10 MB and a column name of 200 KB: the preview opens, frames go
// on while it shows (and while the cell's tip shows over it), and the
// import and then the window close when asked. Only what the header, the
// cell and the tip show of the text is laid out.
TEST(GuidedImportSourcesWindow, AFieldOfMegabytesOrALongColumnNameCostsTheWindowNoFrame)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    const fs::path dir = tarvo::test::ScratchDir("long-texts");
    const struct Case {
        const char* what;
        fs::path file;
        long row, column; // the cell the pointer rests on
    } cases[] = {
        {"a 10 MB field", tarvo::test::WriteFile(dir / "field.csv", "id,text\n1," + std::string(10u << 20, 'a') + "\n2,b\n"), 1, 1},
        {"a 200 KB column name", tarvo::test::WriteFile(dir / "name.csv", std::string(200u << 10, 'n') + ",b\n1,2\n"), 0, 0},
    };
    struct Seen {
        bool diagnosed = false, drawing = false, tipShown = false, drawingUnderTip = false, closed = false;
        size_t headerLaidOut = 0;
    };
    std::vector<Seen> seen(std::size(cases));
    SignedInWindow([&](Tarvo::Program& program, AppCore::PipelineManager& pipelines) {
        for (size_t i = 0; i < std::size(cases); ++i) {
            Seen& r = seen[i];
            frames::DropOnWindow(program, cases[i].file.string());
            AppCore::ImportSheet* pane = nullptr;
            r.diagnosed = frames::WaitFor(pipelines, [&] { return (pane = AppCore::ImportSheet::Find()) && pane->m_stageDone[1]; });
            if (!r.diagnosed)
                return;
            r.drawing = frames::WaitFrames(pipelines, 20);
            ImRect cell, cancel;
            uint64_t tips = 0;
            frames::OnMain(pipelines, [&] {
                r.headerLaidOut = pane->m_headerTextMap.chars.size();
                const float x = float(pane->CellRect.Min.x + pane->ColumnPositions[size_t(cases[i].column)] - pane->ScrollX);
                const float y = float(pane->CellRect.Min.y + double(cases[i].row) * pane->RowHeight - pane->ScrollY);
                cell = ImRect(x, y, x + float(pane->ColumnWidths[size_t(cases[i].column)]), y + float(pane->RowHeight));
                cancel = CancelButton(*pane);
                tips = Blocks::TIPS() ? Blocks::TIPS()->textTipsDrawn : 0;
            });
            frames::Pointer pointer(pipelines, program.Window()->GetParameters().Window);
            pointer.MoveTo(cell.GetCenter().x, cell.GetCenter().y);
            r.tipShown = frames::WaitFor(pipelines, [&] { return Blocks::TIPS() && Blocks::TIPS()->textTipsDrawn > tips; });
            r.drawingUnderTip = frames::WaitFrames(pipelines, 20);
            pointer.Click(cancel.GetCenter().x, cancel.GetCenter().y);
            r.closed = frames::WaitFor(pipelines, [] { return AppCore::ImportSheet::Find() == nullptr; });
            frames::WaitFrames(pipelines, 3);
        }
    });
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const Seen& r = seen[i];
        ASSERT_TRUE(r.diagnosed) << "the preview opened";
        EXPECT_TRUE(r.drawing) << "frames went on while the preview showed";
        EXPECT_TRUE(r.tipShown) << "the cell's tip showed";
        EXPECT_TRUE(r.drawingUnderTip) << "frames went on under the tip";
        EXPECT_LT(r.headerLaidOut, 64u << 10) << "the header laid out what it shows of the name";
        EXPECT_TRUE(r.closed) << "CANCEL closed the import";
    }
}

} // namespace
