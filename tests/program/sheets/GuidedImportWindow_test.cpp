// The real program imports a CSV file given on its command line: before the
// sign-in the window's Connect page holds the continuation and, once signed
// in to the real data server through the Login page, runs it; the guided import shows its banner and the preview grid with
// type boxes (checked on a screenshot), "NEXT" shows the converted view, and
// a scripted reply of the upload page shows "Upload Complete". Without a
// signed-in server every way into the import says so on the status strip.
// Pictures that give no thumbnail are named in the pane's banner.
#include "program/Composition.h"

#include "app/c_PipelineManager.h"
#include "app/user_AppDataIO.h"
#include "core/system/ch_ThreadPool.h"
#include "import/guided/GuidedImportSeams.h"
#include "import/guided/TUI_ImportSheet.h"
#include "interaction/layer/InteractionLayer.h"
#include "interaction/layer/PPGManager.h"
#include "pages/server/UploadTablePage.h"
#include "ui/forms/UIFormButtons.h"
#include "client/ServerConnect.h"
#include "sheets/project/SheetManager.h"
#include "ui/widgets/UICombo.h"
#include "ui/context/UIComboBox.h"
#include "ui/context/UILibContext.h"
#include "pages/server/LoginRequests.h"
#include "support/RealDataServer.h"
#include "support/TestDataServer.h"
#include "support/TestServerReplies.h"
#include "program/support/DashboardWindowSupport.h"
#include "support/Patience.h"
#include "support/ProgramFrames.h"
#include "support/ProgramPages.h"
#include "pages/server/ConnectPage.h"
#include "pages/server/LoginPage.h"
#include "support/Screenshot.h"
#include "support/TestEnv.h"
#include "ui/context/UIInputEvents.h"
#include "ui/context/UIStatus.h"

#include <GLFW/glfw3.h>
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

using ImportClock = std::chrono::steady_clock;

TEST(GuidedImportWindow, ACommandLineCsvIsPreviewedConvertedAndUploaded)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    tarvo::test::RealDataServer server({{"guide", "guide-pw", "guide@example.org", "editor", "main"}});
    ASSERT_TRUE(server.Started()) << server.Output();
    const fs::path csv = tarvo::test::WriteFile(tarvo::test::ScratchDir("guided") / "sales.csv",
                                                "city,amount,when\nOslo,12,2024-01-02\nLima,7,2024-02-03\n"
                                                "Kyiv,31,2024-03-04\nPune,5,2024-04-05\n");
    std::mutex seen;
    std::vector<std::string> liveTables;
    AppCore::AppMessage uploadReply;
    bool uploadAsked = false;
    const auto recordServerPages = [&] {
        GuidedImportSeams::SetUploadPage(
            [&](Blocks::DataSConfig*, const std::string&, const AppCore::AppMessage& reply) {
                std::lock_guard<std::mutex> lock(seen);
                uploadReply = reply;
                uploadAsked = true;
            });
        GuidedImportSeams::SetLiveData([&](const std::string& a, const std::string& d, const std::string& t) {
            std::lock_guard<std::mutex> lock(seen);
            liveTables.push_back(a + "/" + d + "/" + t);
            return std::string();
        });
    };
    recordServerPages();

    Tarvo::Program program;
    const std::string path = csv.string();
    const char* argv[] = {"tarvo", "-import", path.c_str()};
    program.Start(3, argv);
    for (const std::string& line : Tarvo::InstalledStandIns(program.Hub()))
        EXPECT_NE(line.rfind("guided import:", 0), 0u) << line;

    const std::string shot = tarvo::test::ShotPath("guided_import.png");
    const std::string reviewShot = tarvo::test::ShotPath("guided_import_review.png");
    const std::string doneShot = tarvo::test::ShotPath("guided_import_done.png");
    const std::string comboShot = tarvo::test::ShotPath("guided_import_type_list.png");
    size_t title = 0, headerRow = 0, typeBoxes = 0, badges = 0, finish = 0, listPixels = 0;
    int typeBefore = -1, typeWanted = -1, typeAfter = -1;
    bool preview = false, converted = false, complete = false;
    std::vector<std::string> connectWaits;
    program.OpenWindow();
    // The window's pages install the real upload page and live data
    // request; this test records what the import asks of them instead.
    recordServerPages();
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    AppCore::ImportSheet* pane = nullptr;
    std::thread watcher([&] {
        ImRect band, forward;
        const auto fail = [&] { program.RequestQuit(); };
        // Not signed in yet: the window's Connect page waits with the way
        // back to the import.
        if (!tarvo::test::frames::WaitFor(*pipelines, [&] {
                const int page = Blocks::GetPpgIndex("Connect");
                if (page >= 0)
                    connectWaits = (*Blocks::PPGs())[size_t(page)].stringValues;
                return AppCore::ADIO->SplashState == 2 && page >= 0;
            }))
            return fail();
        // The sign-in: the page itself resumes the import.
        tarvo::test::frames::OnMain(*pipelines, [&] { SERVER->Connect("127.0.0.1", server.Port(), false); });
        if (!tarvo::test::frames::WaitFor(*pipelines, [] { return Blocks::GetPpgIndex("Login") >= 0; }))
            return fail();
        tarvo::test::frames::OnMain(*pipelines, [] { Blocks::SendCredentials("guide", "guide-pw"); });
        if (!tarvo::test::frames::WaitFor(*pipelines, [&] { return (pane = AppCore::ImportSheet::Find()) != nullptr; }))
            return fail();
        if (!tarvo::test::frames::WaitFor(*pipelines, [&] { return pane->m_stageDone[1]; }))
            return fail();
        tarvo::test::frames::WaitFrames(*pipelines, 4);
        tarvo::test::frames::OnMain(*pipelines, [&] {
            preview = pane->m_stage == AppCore::ImportSheet::ImportStage::Preview && pane->m_previewView;
            band = pane->m_typeComboRect;
            forward = pane->m_forwardRect;
        });
        tarvo::test::frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        const int ox = pointer.OriginX(), oy = pointer.OriginY();
        if (std::system(("import -window root '" + shot + "' 2>/dev/null").c_str()) == 0) {
            title = tarvo::test::PixelsOfColour(shot, 0x6D6D6D);
            headerRow = tarvo::test::PixelsOfColour(shot, 0xCCE9E6);
            typeBoxes = tarvo::test::PixelsOfColour(shot, 0xFFFFFF, int(band.Min.x) + ox, int(band.Min.y) + oy,
                                                            int(band.Max.x) + ox, int(band.Max.y) + oy);
        }
        // The first column's type box: its list opens over the grid, and a
        // click on another row picks that type.
        glm::vec2 boxCentre{0, 0};
        tarvo::test::frames::OnMain(*pipelines, [&] {
            boxCentre = {float(pane->CellRect.Min.x + pane->ColumnPositions[0] - pane->ScrollX +
                               pane->ColumnWidths[0] / 2),
                         band.Min.y + band.GetHeight() / 4};
            typeBefore = pane->m_comboIndexes.empty() ? -1 : pane->m_comboIndexes[0];
        });
        pointer.Click(boxCentre.x, boxCentre.y);
        ImRect list;
        float rowHeight = 0;
        tarvo::test::frames::WaitFor(*pipelines, [&] {
            list = UILib::UIGetComboRect();
            return list.GetHeight() > 0;
        });
        tarvo::test::frames::WaitFrames(*pipelines, 3);
        tarvo::test::frames::OnMain(*pipelines, [&] {
            if (UILib::UIComboBox* box = UILib::UIComboGetFocusHandle())
                rowHeight = 2 * box->rowPadding + UILib::UILibCTX->listFontSize;
        });
        if (list.GetHeight() > 0 && std::system(("import -window root '" + comboShot + "' 2>/dev/null").c_str()) == 0)
            // A strip at the list's left edge where it covers the grey type
            // band below the box (right of it lies the white text-size box).
            listPixels = tarvo::test::PixelsOfColour(comboShot, 0xFFFFFF, int(list.Min.x) + ox + 1,
                                                     int(list.Min.y) + oy + 2, int(list.Min.x) + ox + 28,
                                                     int(band.Max.y) + oy - 2);
        typeWanted = typeBefore == 1 ? 2 : 1;
        pointer.Click(list.GetCenter().x, list.Min.y + (float(typeWanted) + 0.5f) * rowHeight);
        tarvo::test::frames::WaitFor(*pipelines, [&] {
            return !pane->m_comboIndexes.empty() && pane->m_comboIndexes[0] == typeWanted;
        });
        tarvo::test::frames::OnMain(*pipelines, [&] {
            typeAfter = pane->m_comboIndexes.empty() ? -1 : pane->m_comboIndexes[0];
        });
        if (!tarvo::test::frames::WaitFor(*pipelines, [&] { return pane->m_stageDone[1] && !pane->m_busy; }))
            return fail();
        tarvo::test::frames::WaitFrames(*pipelines, 4);
        // NEXT.
        pointer.Click(forward.GetCenter().x, forward.GetCenter().y);
        if (!tarvo::test::frames::WaitFor(*pipelines, [&] { return pane->m_stageDone[2] && !pane->m_previewView; }))
            return fail();
        tarvo::test::frames::WaitFrames(*pipelines, 4);
        tarvo::test::frames::OnMain(*pipelines, [&] {
            converted = pane->m_stage == AppCore::ImportSheet::ImportStage::Review && pane->RowCount == 4;
            forward = pane->m_forwardRect;
        });
        if (std::system(("import -window root '" + reviewShot + "' 2>/dev/null").c_str()) == 0)
            badges = tarvo::test::PixelsOfColour(reviewShot, 0x939393);
        // UPLOAD, and the page's scripted reply.
        pointer.Click(forward.GetCenter().x, forward.GetCenter().y);
        if (!tarvo::test::frames::WaitFor(*pipelines, [&] {
                std::lock_guard<std::mutex> lock(seen);
                return uploadAsked;
            }))
            return fail();
        {
            std::lock_guard<std::mutex> lock(seen);
            AppCore::AppMessage reply = uploadReply;
            reply.Args = {"OK", reply.Args.size() > 1 ? reply.Args[1] : "", "test/db/sales"};
            TPOOL->AddMsg(reply);
        }
        if (!tarvo::test::frames::WaitFor(*pipelines, [&] { return pane->m_uploadState == 2; }))
            return fail();
        tarvo::test::frames::WaitFrames(*pipelines, 4);
        tarvo::test::frames::OnMain(*pipelines, [&] { complete = pane->m_stageDone[3]; });
        if (std::system(("import -window root '" + doneShot + "' 2>/dev/null").c_str()) == 0)
            finish = tarvo::test::PixelsOfColour(doneShot, 0xABABAB);
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    SERVER->Disconnect();
    GuidedImportSeams::SetConnectPage({});
    GuidedImportSeams::SetUploadPage({});
    GuidedImportSeams::SetLiveData({});
    EXPECT_EQ(connectWaits, (std::vector<std::string>{"OpenGuidedImport", path, "0"}));
    ASSERT_NE(pane, nullptr) << "the import opens after the sign-in without being asked again";
    EXPECT_TRUE(preview) << "the preview grid after the sign-in";
    EXPECT_GT(title, 1000u) << "the banner's title box: " << shot;
    EXPECT_GT(headerRow, 3000u) << "the header row's tint: " << shot;
    EXPECT_GT(typeBoxes, 3 * 1500u) << "three white type boxes in the type band: " << shot;
    EXPECT_GT(listPixels, 300u) << "the open type list lies over the type band: " << comboShot;
    EXPECT_NE(typeBefore, typeWanted);
    EXPECT_EQ(typeAfter, typeWanted) << "a click on the list picked the type";
    EXPECT_TRUE(converted) << "NEXT converted the four rows";
    EXPECT_GT(badges, 3 * 200u) << "the converted headers' letter badges: " << reviewShot;
    EXPECT_TRUE(complete);
    EXPECT_GT(finish, 100u) << "\"Upload Complete\" in grey: " << doneShot;
    EXPECT_EQ(liveTables, std::vector<std::string>{"test/db/sales"});
}

// Without a signed-in data server none of the three ways into the import
// (a file on the command line, a file dropped on the window, Get Data's
// import entry) may end in silence: the status strip says that importing
// needs a signed-in server and where to connect, and no pane opens.
TEST(GuidedImportWindow, WithoutASignedInServerEveryEntryPointSaysWhereToConnect)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    const fs::path csv = tarvo::test::WriteFile(tarvo::test::ScratchDir("unsigned") / "sales.csv", "city,amount\nOslo,12\n");
    Tarvo::Program program;
    const std::string path = csv.string();
    const char* argv[] = {"tarvo", "-import", path.c_str()};
    program.Start(3, argv);
    ASSERT_NE(ServerConnect::m_status.load(), ServerConnect::kStatusSignedIn);
    const std::string shot = tarvo::test::ShotPath("import_needs_server.png");
    fs::remove(shot);

    struct Entry {
        const char* name;
        std::function<void()> ask; // run on the main thread; null for the command line
        std::string status;
        bool paneOpened = true;
    };
    std::vector<Entry> entries = {
        {"command line", nullptr, {}},
        {"dropped file", [&] { UILib::UIRecordDrop(path); }, {}},
        {"Get Data's file entry", [] { Blocks::SMGR()->Services().OpenGuidedImport("", 0); }, {}},
    };
    size_t notePixels = 0;
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    bool connectWaits = false;
    std::thread watcher([&] {
        for (Entry& entry : entries) {
            if (entry.ask && !connectWaits) {
                // The command line's import waits on the Connect page; a
                // file is dropped beside the page, where the window takes it.
                connectWaits = tarvo::test::frames::WaitFor(*pipelines, [&] {
                    const int page = Blocks::GetPpgIndex("Connect");
                    return page >= 0 && (*Blocks::PPGs())[size_t(page)].stringValues ==
                                            std::vector<std::string>{"OpenGuidedImport", path, "0"};
                });
                tarvo::test::frames::Pointer(*pipelines, program.Window()->GetParameters().Window).MoveTo(20, 400);
            }
            if (entry.ask)
                tarvo::test::frames::OnMain(*pipelines, [&] {
                    UILib::UIResetStatusMessage();
                    entry.ask();
                });
            tarvo::test::frames::WaitFor(*pipelines, [&] {
                entry.status = UILib::UIGetStatusMessage().text;
                entry.paneOpened = AppCore::ImportSheet::Find() != nullptr;
                return entry.status == AppCore::ImportSheet::kSignInNeeded;
            });
            if (!entry.ask) {
                // On screen: the strip in the notice's amber.
                tarvo::test::frames::WaitFrames(*pipelines, 3);
                if (std::system(("import -window root '" + shot + "' 2>/dev/null").c_str()) == 0)
                    notePixels = tarvo::test::PixelsOfColour(shot, 0xF5B041);
            }
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    EXPECT_TRUE(connectWaits) << "the command line's file waits on the Connect page for the sign-in";
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(entry.status, AppCore::ImportSheet::kSignInNeeded);
        EXPECT_FALSE(entry.paneOpened);
    }
    // The import waits on the Connect page and goes on after the sign-in:
    // the notice must not send the user to start it again.
    const std::string notice = AppCore::ImportSheet::kSignInNeeded;
    EXPECT_NE(notice.find("Connect page"), std::string::npos);
    EXPECT_NE(notice.find("goes on by itself"), std::string::npos);
    EXPECT_EQ(notice.find("again"), std::string::npos);
    EXPECT_GT(notePixels, 2000u) << "the notice is on the status strip: " << shot;
}

// Starts the program on the import of a file given on its command line and
// opens its window without the Connect page.
void StartWithImport(Tarvo::Program& program, const std::string& path)
{
    const char* argv[] = {"tarvo", "-import", path.c_str()};
    program.Start(3, argv);
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
}

// Pixels near the colour the pane gives reasons in, inside a box of the
// window's (placed on the screen by the pointer's origin) on a screenshot;
// 0 for a box never laid out.
size_t ReasonPixels(const std::string& shot, const ImRect& box, const tarvo::test::frames::Pointer& pointer)
{
    if (!(box.Min.x <= box.Max.x && box.Min.y <= box.Max.y) || box.Max.x > 1e6f || box.Max.y > 1e6f)
        return 0;
    return tarvo::test::PixelsOfColour(shot, AppCore::kImportReasonColour, int(box.Min.x) + pointer.OriginX(),
                                       int(box.Min.y) + pointer.OriginY(), int(box.Max.x) + pointer.OriginX(),
                                       int(box.Max.y) + pointer.OriginY(), 40);
}

// Signs in to the data server on port and waits for the import pane's
// diagnosed preview; null when it does not come.
AppCore::ImportSheet* DiagnosedPaneOnceConnected(AppCore::PipelineManager& pipelines, uint16_t port)
{
    AppCore::ImportSheet* pane = nullptr;
    tarvo::test::frames::OnMain(pipelines, [&] { SERVER->Connect("127.0.0.1", port, false); });
    const bool diagnosed = tarvo::test::frames::WaitFor(
        pipelines, [&] { return (pane = AppCore::ImportSheet::Find()) && pane->m_stageDone[1]; });
    return diagnosed ? pane : nullptr;
}

// Clicks the banner's forward button once the pane is idle, then waits until
// done holds.
bool ClickForward(AppCore::PipelineManager& pipelines, tarvo::test::frames::Pointer& pointer,
                  const AppCore::ImportSheet& pane, const std::function<bool()>& done)
{
    ImRect at;
    if (!tarvo::test::frames::WaitFor(pipelines, [&] {
            at = pane.m_forwardRect;
            return !pane.m_busy && at.GetWidth() > 0 && at.GetWidth() < 1000;
        }))
        return false;
    tarvo::test::frames::WaitFrames(pipelines, 3);
    pointer.Click(at.GetCenter().x, at.GetCenter().y);
    return tarvo::test::frames::WaitFor(pipelines, done);
}

// A failed upload says why inside the import pane, which covers the status
// strip: the server's refusal of the table with its reason, and UPLOAD with
// the connection gone naming that; the stage is Review again both times.
TEST(GuidedImportWindow, AFailedUploadSaysWhyInTheImportPane)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    tarvo::test::TestDataServer server(false);
    server.SetReply("GTL", [](const ByteStream& request) -> std::optional<ByteStream> {
        std::string msid;
        request.GetString("MSID", msid);
        ByteStream connection;
        connection.AddString("DBAlias", "Tarvo");
        connection.AddStringVector("DBList", {"Sales"});
        connection.AddStringVector("Sales", {"Orders"});
        std::vector<ByteStream> connections;
        connections.push_back(std::move(connection));
        ByteStream reply;
        reply.AddString("Func", "GTL");
        reply.AddString("MSID", msid);
        reply.AddStreamVector("Connections", connections);
        return reply;
    });
    server.SetReply("WDF", tarvo::test::RefuseNth(0, "E7 - disk full "));
    const fs::path csv = tarvo::test::WriteFile(tarvo::test::ScratchDir("refused") / "sales.csv",
                                                "city,amount\nOslo,12\nLima,7\n");
    Tarvo::Program program;
    StartWithImport(program, csv.string());
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    const std::string shot = (fs::path(TARVO_BINARY_DIR) / "guided_import_upload_refused.png").string();
    fs::remove(shot);
    std::string refused, disconnected;
    bool backAtReview = false, reviewAgain = false, uploadPageAgain = false;
    int rowsKept = -1;
    size_t reasonPixels = 0;
    std::thread watcher([&] {
        namespace frames = tarvo::test::frames;
        const auto quit = [&] { program.RequestQuit(); };
        AppCore::ImportSheet* pane = DiagnosedPaneOnceConnected(*pipelines, server.Port());
        if (!pane)
            return quit();
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        const auto forward = [&](const std::function<bool()>& done) {
            return ClickForward(*pipelines, pointer, *pane, done);
        };
        // NEXT, then UPLOAD: the real Upload Table page lists the server's tables.
        if (!forward([&] { return pane->m_stageDone[2] && pane->m_stage == AppCore::ImportSheet::ImportStage::Review; }))
            return quit();
        if (!forward([&] { return Blocks::GetPpgIndex("Upload Table") >= 0; }))
            return quit();
        glm::vec2 upload{-1, -1};
        frames::WaitFor(*pipelines, [&] {
            Blocks::PropertyPage& page = (*Blocks::PPGs())[size_t(Blocks::GetPpgIndex("Upload Table"))];
            if (page.dataStack.empty())
                return false;
            auto& d = *static_cast<Blocks::UploadTablePPGData*>(page.dataStack.back());
            d.saveAs = "Imported"; // as the name input writes it when it loses focus
            return dashboard_window::ItemCentre(page, d.uploadButton, upload) && !d.uploadDisabled;
        });
        frames::WaitFrames(*pipelines, 3);
        pointer.Click(upload.x, upload.y);
        backAtReview = frames::WaitFor(*pipelines, [&] {
            refused = pane->m_uploadFailure;
            return !refused.empty() && pane->m_stage == AppCore::ImportSheet::ImportStage::Review;
        });
        if (!backAtReview)
            return quit();
        frames::WaitFrames(*pipelines, 4);
        ImRect reason;
        frames::OnMain(*pipelines, [&] { reason = pane->m_uploadFailureRect; });
        if (std::system(("import -window root '" + shot + "' 2>/dev/null").c_str()) == 0)
            reasonPixels = ReasonPixels(shot, reason, pointer);
        // The connection goes; UPLOAD again opens the Connect page over the
        // pane (Get Data lies under it), and signing in there goes on with
        // the upload.
        frames::OnMain(*pipelines, [] { SERVER->Disconnect(); });
        frames::WaitFor(*pipelines, [] { return ServerConnect::m_status.load() == ServerConnect::kStatusClosed; });
        reviewAgain = forward([&] {
            disconnected = pane->m_uploadFailure;
            return disconnected != refused && pane->m_stage == AppCore::ImportSheet::ImportStage::Review &&
                   Blocks::GetPpgIndex("Connect") >= 0;
        });
        if (!reviewAgain)
            return quit();
        frames::OnMain(*pipelines, [&] { rowsKept = pane->RowCount; });
        frames::OnMain(*pipelines, [&] { SERVER->Connect("127.0.0.1", server.Port(), false); });
        uploadPageAgain = frames::WaitFor(*pipelines, [&] {
            return Blocks::GetPpgIndex("Upload Table") >= 0 && Blocks::GetPpgIndex("Connect") < 0 &&
                   pane->m_stage == AppCore::ImportSheet::ImportStage::Upload;
        });
        quit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(backAtReview) << "the refused upload returns to Review with a reason";
    EXPECT_EQ(refused, "Failed to upload Imported: the server refused it (disk full)");
    EXPECT_GT(reasonPixels, 100u) << "the reason is drawn in the banner: " << shot;
    ASSERT_TRUE(reviewAgain) << "UPLOAD without a connection opens the Connect page";
    EXPECT_EQ(disconnected, AppCore::ImportSheet::kUploadSignInAgain);
    EXPECT_EQ(rowsKept, 2);
    EXPECT_TRUE(uploadPageAgain) << "the sign-in went on with the upload";
}

// The server ends under an upload and starts again: the pane keeps its
// converted rows, UPLOAD opens the Connect page over it, and once signed in
// to the new server through the Connect and Login pages the upload page
// comes back by itself and stores the table.
TEST(GuidedImportWindow, AnUploadCutOffByTheServersEndIsFinishedOnceSignedInAgain)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    const std::vector<tarvo::test::RealDataServer::Account> accounts{
        {"guide", "guide-pw", "guide@example.org", "editor", "main"}};
    auto server = std::make_unique<tarvo::test::RealDataServer>(accounts);
    ASSERT_TRUE(server->Started()) << server->Output();
    const fs::path folder = server->DataFolder();
    const fs::path csv = tarvo::test::WriteFile(tarvo::test::ScratchDir("restart") / "sales.csv",
                                                "city,amount\nOslo,12\nLima,7\nKyiv,31\n");
    Tarvo::Program program;
    const std::string path = csv.string();
    const char* argv[] = {"tarvo", "-import", path.c_str()};
    program.Start(3, argv);
    program.Hub().ServerHost = "127.0.0.1";
    program.Hub().ServerPort = server->Port();
    program.Hub().ServerWSS = false;
    tarvo::test::frames::OpenWindowWithoutConnectPage(program);
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    const std::string shot = tarvo::test::ShotPath("guided_import_sign_in_again.png");
    fs::remove(shot);
    std::unique_ptr<tarvo::test::RealDataServer> restarted;
    std::string lost, again;
    int rowsKept = -1;
    bool cut = false, connectOver = false, secondLogin = false, stored = false;
    std::string target;
    std::thread watcher([&] {
        namespace frames = tarvo::test::frames;
        const auto quit = [&] { program.RequestQuit(); };
        AppCore::ImportSheet* pane = nullptr;
        // Placed once the window shows its Connect page.
        if (!frames::WaitFor(*pipelines, [] { return tarvo::test::ShownPage("Connect") != nullptr; }))
            return quit();
        frames::WaitFrames(*pipelines, 3);
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        // "Connect" on the Connect page; the Login page asks for the password
        // unless the one kept from before signs in again by itself. Whether
        // signedIn came.
        const auto signIn = [&](const std::function<bool()>& signedIn) {
            glm::vec2 button{-1, -1};
            frames::OnMain(*pipelines, [&] {
                const Blocks::PropertyPage& page = *tarvo::test::ShownPage("Connect");
                button = tarvo::test::CentreOn(page,
                                               static_cast<Blocks::ConnectPPGData*>(page.dataStack.back())->connectButton);
            });
            pointer.Click(button.x, button.y);
            if (!frames::WaitFor(*pipelines, [&] { return signedIn() || tarvo::test::ShownPage("Login") != nullptr; }))
                return false;
            if (tarvo::test::ShownPage("Login")) {
                frames::WaitFrames(*pipelines, 3);
                frames::OnMain(*pipelines, [&] {
                    const Blocks::PropertyPage& page = *tarvo::test::ShownPage("Login");
                    auto* d = static_cast<Blocks::LoginPPGData*>(page.dataStack.back());
                    d->userName = "guide";
                    d->password = "guide-pw";
                    button = tarvo::test::CentreOn(page, d->loginButton);
                });
                frames::WaitFrames(*pipelines, 3);
                pointer.Click(button.x, button.y);
            }
            return frames::WaitFor(*pipelines, signedIn);
        };
        if (!signIn([&] { return (pane = AppCore::ImportSheet::Find()) && pane->m_stageDone[1]; }))
            return quit();
        const auto forward = [&](const std::function<bool()>& done) {
            return ClickForward(*pipelines, pointer, *pane, done);
        };
        const auto uploadOnPage = [&] {
            glm::vec2 upload{-1, -1};
            if (!frames::WaitFor(*pipelines, [&] {
                    const int open = Blocks::GetPpgIndex("Upload Table");
                    if (open < 0)
                        return false;
                    Blocks::PropertyPage& page = (*Blocks::PPGs())[size_t(open)];
                    if (page.dataStack.empty())
                        return false;
                    auto& d = *static_cast<Blocks::UploadTablePPGData*>(page.dataStack.back());
                    d.saveAs = "Restarted";
                    return dashboard_window::ItemCentre(page, d.uploadButton, upload) && !d.uploadDisabled;
                }))
                return false;
            frames::WaitFrames(*pipelines, 3);
            pointer.Click(upload.x, upload.y);
            return true;
        };
        if (!forward([&] { return pane->m_stageDone[2] && pane->m_stage == AppCore::ImportSheet::ImportStage::Review; }))
            return quit();
        if (!forward([&] { return Blocks::GetPpgIndex("Upload Table") >= 0; }))
            return quit();
        // The server ends with the upload under way, and starts again on its
        // data folder.
        server->Stop();
        cut = frames::WaitFor(*pipelines, [&] {
            lost = pane->m_uploadFailure;
            return pane->m_stage == AppCore::ImportSheet::ImportStage::Review && !lost.empty() && !pane->m_busy;
        });
        restarted = std::make_unique<tarvo::test::RealDataServer>(std::vector<tarvo::test::RealDataServer::Account>{},
                                                                  folder);
        if (!cut || !restarted->Started())
            return quit();
        frames::OnMain(*pipelines, [&] { AppCore::ADIO->ServerPort = restarted->Port(); });
        connectOver = forward([&] {
            again = pane->m_uploadFailure;
            return tarvo::test::ShownPage("Connect") != nullptr;
        });
        if (!connectOver)
            return quit();
        frames::WaitFrames(*pipelines, 4);
        frames::OnMain(*pipelines, [&] { rowsKept = pane->RowCount; });
        std::system(("import -window root '" + shot + "' 2>/dev/null").c_str());
        secondLogin = signIn([] { return Blocks::GetPpgIndex("Upload Table") >= 0; });
        if (!secondLogin || !uploadOnPage())
            return quit();
        stored = frames::WaitFor(*pipelines, [&] {
            target = pane->m_uploadTarget;
            return pane->m_uploadState == 2;
        });
        quit();
    });
    program.Run();
    watcher.join();
    SERVER->Disconnect();
    ASSERT_TRUE(cut) << "the server's end returns the pane to Review";
    EXPECT_EQ(lost, AppCore::ImportSheet::kUploadConnectionLost);
    ASSERT_TRUE(connectOver) << "UPLOAD without a connection opens the Connect page: " << shot;
    EXPECT_EQ(again, AppCore::ImportSheet::kUploadSignInAgain);
    EXPECT_EQ(rowsKept, 3) << "the converted rows are kept";
    ASSERT_TRUE(secondLogin);
    EXPECT_TRUE(stored) << "the upload page came back by itself and stored the table";
    EXPECT_NE(target.find("Restarted"), std::string::npos) << target;
}

// Pictures that give no thumbnail are named inside the import pane, which
// covers the status strip: the banner beside UPLOAD says how many and why in
// the reason colour once Review shows the converted table. A picture 8000 x
// 40 becomes a thumbnail one pixel high and is still drawn in its cell.
TEST(GuidedImportWindow, PicturesWithoutAThumbnailAreNamedInTheImportPane)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    tarvo::test::TestDataServer server(false);
    const fs::path folder = tarvo::test::ScratchDir("pictures");
    const fs::path csv =
        tarvo::test::WriteFile(folder / "pics.csv", "name,pic\nwide,wide.png\nold,old.bmp\ngone,gone.png\n");
    const int wideW = 8000, wideH = 40;
    std::vector<unsigned char> green(size_t(wideW) * wideH * 3);
    for (size_t i = 0; i < green.size(); i += 3)
        green[i + 1] = 0xA0;
    ASSERT_TRUE(stbi_write_png((folder / "wide.png").string().c_str(), wideW, wideH, 3, green.data(), 0));
    tarvo::test::WriteFile(folder / "old.bmp", "BM");
    Tarvo::Program program;
    StartWithImport(program, csv.string());
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    const std::string shot = tarvo::test::ShotPath("guided_import_pictures.png");
    fs::remove(shot);
    std::string notice;
    bool reviewed = false;
    size_t noticePixels = 0, spillPixels = 0, thumbPixels = 0;
    std::thread watcher([&] {
        namespace frames = tarvo::test::frames;
        constexpr int kImageType = 7;
        AppCore::ImportSheet* pane = DiagnosedPaneOnceConnected(*pipelines, server.Port());
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        if (pane) {
            frames::OnMain(*pipelines, [&] { pane->ChangeColumnType(1, kImageType); });
            reviewed = frames::WaitFor(*pipelines, [&] { return pane->m_stageDone[1]; }) &&
                       ClickForward(*pipelines, pointer, *pane, [&] {
                           return pane->m_stageDone[2] && pane->m_stage == AppCore::ImportSheet::ImportStage::Review;
                       });
        }
        if (reviewed) {
            frames::WaitFrames(*pipelines, 4);
            ImRect note;
            frames::OnMain(*pipelines, [&] {
                notice = pane->m_mediaNotice;
                note = pane->m_uploadFailureRect;
            });
            if (std::system(("import -window root '" + shot + "' 2>/dev/null").c_str()) == 0) {
                noticePixels = ReasonPixels(shot, note, pointer);
                // Nothing of it runs out below the banner over the grid.
                const ImRect below(note.Min.x, note.Max.y + 1, note.Max.x, note.Max.y + 40);
                spillPixels = ReasonPixels(shot, below, pointer);
                thumbPixels = tarvo::test::PixelsOfColour(shot, 0x00A000, 0, 0, INT_MAX, INT_MAX, 24);
            }
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(reviewed) << "NEXT converted the table";
    EXPECT_EQ(notice, "2 media files have no thumbnail: 1 not found, 1 not a supported image kind. "
                      "First: old.bmp (row 2, not a supported image kind), ...");
    EXPECT_GT(noticePixels, 300u) << "the notice is drawn in the banner: " << shot;
    EXPECT_EQ(spillPixels, 0u) << "the notice fits the banner: " << shot;
    EXPECT_GT(thumbPixels, 100u) << "the one-pixel-high thumbnail shows in its cell: " << shot;
}


// Rows that cannot be read whole are told inside the import pane before the
// upload: the banner beside UPLOAD says how many and on which lines, in the
// reason colour, within the banner, once Review shows the converted table.
TEST(GuidedImportWindow, RowsThatCannotBeReadWholeAreToldBeforeTheUpload)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    tarvo::test::TestDataServer server(false);
    const fs::path csv = tarvo::test::WriteFile(tarvo::test::ScratchDir("ragged") / "ragged.csv",
                                                "a,b,c\n1,2\n3,4,5,6\n\"unterminated,7,8\n");
    Tarvo::Program program;
    StartWithImport(program, csv.string());
    AppCore::PipelineManager* pipelines = program.Pipelines();
    ASSERT_NE(pipelines, nullptr);
    const std::string shot = tarvo::test::ShotPath("guided_import_unread_rows.png");
    fs::remove(shot);
    std::string notice;
    long rows = 0;
    size_t noticePixels = 0, spillPixels = 0;
    bool reviewed = false;
    std::thread watcher([&] {
        namespace frames = tarvo::test::frames;
        AppCore::ImportSheet* pane = DiagnosedPaneOnceConnected(*pipelines, server.Port());
        frames::Pointer pointer(*pipelines, program.Window()->GetParameters().Window);
        reviewed = pane && ClickForward(*pipelines, pointer, *pane, [&] {
                       return pane->m_stageDone[2] && pane->m_stage == AppCore::ImportSheet::ImportStage::Review;
                   });
        if (reviewed) {
            frames::WaitFrames(*pipelines, 4);
            ImRect note;
            frames::OnMain(*pipelines, [&] {
                notice = pane->m_unreadNotice;
                note = pane->m_uploadFailureRect;
                rows = pane->RowCount;
            });
            if (std::system(("import -window root '" + shot + "' 2>/dev/null").c_str()) == 0) {
                noticePixels = ReasonPixels(shot, note, pointer);
                const ImRect below(note.Min.x, note.Max.y + 1, note.Max.x, note.Max.y + 40);
                spillPixels = ReasonPixels(shot, below, pointer);
            }
        }
        program.RequestQuit();
    });
    program.Run();
    watcher.join();
    ASSERT_TRUE(reviewed) << "NEXT converted the table";
    EXPECT_EQ(notice, "2 rows could not be read whole and will be uploaded with empty or cut cells (2 too few "
                      "columns, 1 type mismatch): lines 2, 4. Go back to Preview to see or drop them.");
    EXPECT_EQ(rows, 3) << "every row goes up";
    EXPECT_GT(noticePixels, 300u) << "the notice is drawn in the banner: " << shot;
    EXPECT_EQ(spillPixels, 0u) << "the notice fits the banner: " << shot;
}
} // namespace
