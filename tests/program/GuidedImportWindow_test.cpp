// The real program imports a CSV file given on its command line: before the
// sign-in the connect page gets the continuation; once signed in to the test
// data server the guided import shows its banner and the preview grid with
// type boxes (checked on a screenshot), "NEXT" shows the converted view, and
// a scripted reply of the upload page shows "Upload Complete".
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/ch_ThreadPool.h"
#include "import/GuidedImportSeams.h"
#include "import/TUI_ImportSheet.h"
#include "server/ServerConnect.h"
#include "sheets/SheetManager.h"
#include "support/TestDataServer.h"
#include "support/ProgramFrames.h"
#include "support/TestEnv.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <stb_image.h>

#include <atomic>
#include <cstring>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

using ImportClock = std::chrono::steady_clock;

// Pixels of that colour inside the rectangle (the whole shot for an empty one).
size_t ImportPixels(const std::string& png, uint32_t rgb, ImRect area = ImRect(0, 0, 0, 0))
{
    // Asking for 3 channels gives three bytes a pixel whatever the file holds, which the offset
    // below counts on.
    int w = 0, h = 0, n = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &w, &h, &n, 3);
    if (!pixels)
        return 0;
    if (area.GetWidth() <= 0)
        area = ImRect(0, 0, float(w), float(h));
    size_t count = 0;
    // The area is clamped to the picture, so a box reaching past the edge causes no read outside
    // the pixels. Its right and bottom edges are left out.
    for (int y = std::max(0, int(area.Min.y)); y < std::min(h, int(area.Max.y)); ++y)
        for (int x = std::max(0, int(area.Min.x)); x < std::min(w, int(area.Max.x)); ++x) {
            const unsigned char* p = pixels + 3 * (size_t(y) * size_t(w) + size_t(x));
            // Red, green and blue are packed as in the constant and must match exactly: bytes CC,
            // E9 and E6 give 0xCCE9E6, and a shade one step off isn't counted.
            count += (uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]) == rgb;
        }
    stbi_image_free(pixels);
    return count;
}

// Returns what the command writes to its standard output, or an empty text if the pipe can't be
// opened. The exit status is dropped, so callers judge by the text alone.
std::string ImportShell(const std::string& command)
{
    std::string out;
    if (std::FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        pclose(pipe);
    }
    return out;
}

// Where the program's window lies on the screen.
ImVec2 ImportWindowOrigin()
{
    std::string id = ImportShell("xdotool search --name '^Tarvo' 2>/dev/null | head -n 1");
    // The id is put in the middle of the next command, where its newline would end that command
    // early.
    while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
        id.pop_back();
    if (id.empty())
        return ImVec2(0, 0);
    const std::string geometry = ImportShell("xdotool getwindowgeometry --shell " + id + " 2>/dev/null");
    // strtof reads the number right after the key and stops at the line's end: "X=150" gives 150.
    // A missing key gives 0.
    const auto value = [&](const char* key) {
        const size_t at = geometry.find(key);
        return at == std::string::npos ? 0.0f : std::strtof(geometry.c_str() + at + std::strlen(key), nullptr);
    };
    return ImVec2(value("X="), value("Y="));
}

// A click at the centre of a box in window coordinates; origin is the
// window's place on the screen.
void ImportClick(const ImRect& box, const ImVec2& origin)
{
    const std::string command = "xdotool mousemove " + std::to_string(int(origin.x + box.GetCenter().x)) + " " +
                                std::to_string(int(origin.y + box.GetCenter().y)) + " click 1 2>/dev/null";
    // The result is ignored; a click that went nowhere shows when the wait after it times out.
    const int clicked = std::system(command.c_str());
    (void)clicked;
}

// Connect page, upload page and live data are replaced by lambdas that note what they were asked,
// while a watcher thread plays the user and the main thread runs the window. A wait that times out
// leaves by way of fail(), and the flags and counts not yet reached then stay false or 0.
TEST(GuidedImportWindow, ACommandLineCsvIsPreviewedConvertedAndUploaded)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    tarvo::test::TestDataServer server(false);
    // Three columns and four rows of data under a header line: the three type boxes and the row
    // count of 4 checked later come from here.
    const fs::path csv = tarvo::test::WriteFile(tarvo::test::ScratchDir("guided") / "sales.csv",
                                                "city,amount,when\nOslo,12,2024-01-02\nLima,7,2024-02-03\n"
                                                "Kyiv,31,2024-03-04\nPune,5,2024-04-05\n");
    // The upload lambda may run on another thread than the watcher that polls uploadAsked, so both
    // take this lock.
    std::mutex seen;
    std::vector<std::string> continuations, liveTables;
    AppCore::AppMessage uploadReply;
    bool uploadAsked = false;
    // Set before Start(), which already calls the connect page while it handles -import.
    GuidedImportSeams::SetConnectPage([&](const std::string& text) {
        std::lock_guard<std::mutex> lock(seen);
        continuations.push_back(text);
    });
    // The message is kept, not answered, so the upload stays pending until the watcher sends the
    // reply.
    GuidedImportSeams::SetUploadPage([&](Blocks::DataSConfig*, const std::string&, const AppCore::AppMessage& reply) {
        std::lock_guard<std::mutex> lock(seen);
        uploadReply = reply;
        uploadAsked = true;
    });
    GuidedImportSeams::SetLiveData([&](const std::string& a, const std::string& d, const std::string& t) {
        std::lock_guard<std::mutex> lock(seen);
        liveTables.push_back(a + "/" + d + "/" + t);
        return std::string();
    });

    Tarvo::Program program;
    const std::string path = csv.string();
    const char* argv[] = {"tarvo", "-import", path.c_str()};
    std::ostringstream err;
    program.Start(3, argv, err);
    // Not signed in yet: the connect page was asked, with the way back.
    ASSERT_EQ(continuations, std::vector<std::string>{"OpenGuidedImport|" + path + "|0"});
    // rfind with position 0 is a prefix test: it gives 0 only if the line begins with "guided
    // import:".
    for (const std::string& line : Tarvo::InstalledStandIns(program.Hub()))
        EXPECT_NE(line.rfind("guided import:", 0), 0u) << line;

    const std::string shot = (fs::path(TARVO_BINARY_DIR) / "guided_import.png").string();
    const std::string reviewShot = (fs::path(TARVO_BINARY_DIR) / "guided_import_review.png").string();
    const std::string doneShot = (fs::path(TARVO_BINARY_DIR) / "guided_import_done.png").string();
    size_t title = 0, headerRow = 0, typeBoxes = 0, badges = 0, finish = 0;
    bool preview = false, converted = false, complete = false;
    program.OpenWindow();
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    std::thread watcher([&] {
        AppCore::ImportSheet* pane = nullptr;
        ImRect band, forward;
        ImVec2 origin;
        const auto fail = [&] { program.RequestQuit(); };
        // The sign-in, then the connect page's continuation.
        SERVER->Connect("127.0.0.1", server.Port(), false);
        const auto deadline = ImportClock::now() + std::chrono::seconds(20);
        while (ServerConnect::m_status.load() != 3 && ImportClock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // The loop also ends when the 20 seconds are over, so the status is looked at once more.
        if (ServerConnect::m_status.load() != 3)
            return fail();
        // Here the test plays the connect page after a sign-in: it has "OpenGuidedImport|path|0"
        // split into the path and the type and opens the import on the main thread.
        tarvo::test::frames::OnMain(*pipelines, [&] {
            std::string back;
            AppCore::ImportSheet::ImportType type{};
            if (AppCore::ImportSheet::ParseContinuation(continuations.front(), back, type))
                AppCore::ImportSheet::OpenGuidedImport(back, type);
            pane = AppCore::ImportSheet::Find();
        });
        if (!pane || !tarvo::test::frames::WaitFor(*pipelines, [&] { return pane->m_stageDone[1]; }))
            return fail();
        tarvo::test::frames::WaitFrames(*pipelines, 4);
        tarvo::test::frames::OnMain(*pipelines, [&] {
            preview = pane->m_stage == AppCore::ImportSheet::ImportStage::Preview && pane->m_previewView;
            band = pane->m_typeComboRect;
            forward = pane->m_forwardRect;
        });
        // Read once and used for both clicks and the type band, so the window must stay where it
        // is until the upload is pressed.
        origin = ImportWindowOrigin();
        if (std::system(("import -window root '" + shot + "' 2>/dev/null").c_str()) == 0) {
            title = ImportPixels(shot, 0x6D6D6D);
            headerRow = ImportPixels(shot, 0xCCE9E6);
            // The shot covers the whole screen, so the band, known in window coordinates, is moved
            // by the origin first.
            typeBoxes = ImportPixels(shot, 0xFFFFFF,
                                     ImRect(band.Min.x + origin.x, band.Min.y + origin.y, band.Max.x + origin.x,
                                            band.Max.y + origin.y));
        }
        // NEXT.
        ImportClick(forward, origin);
        if (!tarvo::test::frames::WaitFor(*pipelines, [&] { return pane->m_stageDone[2] && !pane->m_previewView; }))
            return fail();
        tarvo::test::frames::WaitFrames(*pipelines, 4);
        tarvo::test::frames::OnMain(*pipelines, [&] {
            converted = pane->m_stage == AppCore::ImportSheet::ImportStage::Review && pane->RowCount == 4;
            // The forward button now stands for UPLOAD and may lie elsewhere, so its rectangle is
            // read again.
            forward = pane->m_forwardRect;
        });
        if (std::system(("import -window root '" + reviewShot + "' 2>/dev/null").c_str()) == 0)
            badges = ImportPixels(reviewShot, 0x939393);
        // UPLOAD, and the page's scripted reply.
        ImportClick(forward, origin);
        // The lock is held for one look at a time, which lets the upload lambda take it between
        // polls.
        if (!tarvo::test::frames::WaitFor(*pipelines, [&] {
                std::lock_guard<std::mutex> lock(seen);
                return uploadAsked;
            }))
            return fail();
        {
            std::lock_guard<std::mutex> lock(seen);
            AppCore::AppMessage reply = uploadReply;
            // The old second argument is read while the new list is built, before the assignment
            // replaces it, and goes back unchanged. The third names the table, which the live data
            // lambda later receives as "test", "db" and "sales".
            reply.Args = {"OK", reply.Args.size() > 1 ? reply.Args[1] : "", "test/db/sales"};
            TPOOL->AddMsg(reply);
        }
        if (!tarvo::test::frames::WaitFor(*pipelines, [&] { return pane->m_uploadState == 2; }))
            return fail();
        tarvo::test::frames::WaitFrames(*pipelines, 4);
        tarvo::test::frames::OnMain(*pipelines, [&] { complete = pane->m_stageDone[3]; });
        if (std::system(("import -window root '" + doneShot + "' 2>/dev/null").c_str()) == 0)
            finish = ImportPixels(doneShot, 0xABABAB);
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    SERVER->Disconnect();
    // The lambdas refer to locals of this test, so they are removed before those go out of scope.
    GuidedImportSeams::SetConnectPage({});
    GuidedImportSeams::SetUploadPage({});
    GuidedImportSeams::SetLiveData({});
    EXPECT_TRUE(preview) << "the preview grid after the sign-in";
    EXPECT_GT(title, 1000u) << "the banner's title box: " << shot;
    EXPECT_GT(headerRow, 3000u) << "the header row's tint: " << shot;
    // Three columns at 1500 white pixels each make the limit 4500 for the whole band.
    EXPECT_GT(typeBoxes, 3 * 1500u) << "three white type boxes in the type band: " << shot;
    EXPECT_TRUE(converted) << "NEXT converted the four rows";
    EXPECT_GT(badges, 3 * 200u) << "the converted headers' letter badges: " << reviewShot;
    EXPECT_TRUE(complete);
    EXPECT_GT(finish, 100u) << "\"Upload Complete\" in grey: " << doneShot;
    // One entry exactly: asking for the table twice would fail here too.
    EXPECT_EQ(liveTables, std::vector<std::string>{"test/db/sales"});
}

} // namespace
