// The file dialogs: the start-folder and extension rules, the requests the
// four dialogs make through the scripted answer, and one real GTK dialog
// under the virtual display answered by a key press.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <future>
#include <thread>

#include <gtk/gtk.h>

#include "interaction/layer/Block_NFD.h"
#include "support/TestEnv.h"

// The desktop libraries keep caches for the life of the process (font lists,
// type registries); they are not this program's leaks.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this hook by its exact name, hence the C linkage. The literals join into
    // one string holding one leak: pattern per line, so a library added here needs its own newline
    // at the end.
    return "leak:libfontconfig.so\nleak:libgtk-3.so\nleak:libgdk-3.so\nleak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\nleak:libgio-2.0.so\nleak:libpango-1.0.so\nleak:libpangoft2-1.0.so\n"
           "leak:libcairo.so\nleak:libharfbuzz.so\nleak:libgdk_pixbuf-2.0.so\nleak:libatk-bridge-2.0.so\n"
           "leak:libdbus-1.so\nleak:libX11.so\n";
}

namespace {

// Answers every open GTK dialog with a cancel, from the dialog's own loop:
// a key press that never arrived must not leave the test waiting.
gboolean CancelOpenDialogs(gpointer)
{
    // The caller owns the returned list but not the windows in it, so only the list is freed
    // below.
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w; w = w->next)
        if (GTK_IS_DIALOG(w->data))
            gtk_dialog_response(GTK_DIALOG(w->data), GTK_RESPONSE_CANCEL);
    g_list_free(windows);
    // Removing the source makes this a one-shot callback; otherwise the main loop would call it
    // again whenever it is idle.
    return G_SOURCE_REMOVE;
}

namespace fs = std::filesystem;
using Blocks::FileDialogKind;
using Blocks::FileDialogRequest;

// Fixture for all dialog tests. A test sets an answer, calls a dialog and then reads back what the
// dialog asked for; the real dialog test sets no answer, so it reaches GTK.
class FileDialogs : public ::testing::Test {
protected:
    // The scripted callback holds a pointer to this fixture, so it must be removed before the
    // fixture dies. It would also answer the real dialog in a later test.
    void TearDown() override { Blocks::SetScriptedFileDialog(nullptr); }
    // Answers every dialog with `answer` and keeps the last request.
    void Answer(std::optional<std::string> answer)
    {
        // The answer is captured by value because the callback runs after Answer has returned. An
        // empty optional plays the user's cancel.
        Blocks::SetScriptedFileDialog([this, answer](const FileDialogRequest& request) {
            last = request;
            // The open flag is sampled inside the callback because it is true only while a dialog
            // waits for its answer; by the time the call returns it is false again.
            openDuring = Blocks::FileDialogIsOpen();
            return answer;
        });
    }
    FileDialogRequest last;
    bool openDuring = false;
};

TEST_F(FileDialogs, StartFolderIsTheFolderOrTheParentOfAFileOrMissingPath)
{
    const fs::path root = tarvo::test::ScratchDir("dialogs");
    tarvo::test::WriteFile(root / "data.csv", "a\n");
    struct Case {
        std::string given, start;
    };
    // Only the last part of a path that is not a folder is cut off: missing/x.tvo gives missing,
    // although that folder does not exist either, so there is no climb to an existing parent. An
    // empty path stays empty.
    const Case cases[] = {
        {(root / "data.csv").string(), root.string()},
        {root.string(), root.string()},
        {(root / "missing" / "x.tvo").string(), (root / "missing").string()},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Blocks::DialogStartFolder(c.given), c.start) << c.given;
}

TEST_F(FileDialogs, SavedFilesGetTheFilterExtensionUnlessTheyHaveIt)
{
    struct Case {
        const char* path;
        const char* filter;
        const char* out;
    };
    // The comparison is case sensitive, so report.CSV still gets .csv. The leading dot of .hidden
    // begins a name, not an extension. An empty filter adds nothing, and an empty path stays
    // empty, so a cancel cannot turn into a file called .csv.
    const Case cases[] = {
        {"/d/report", "csv", "/d/report.csv"},     {"/d/report.csv", "csv", "/d/report.csv"},
        {"/d/report.CSV", "csv", "/d/report.CSV.csv"}, {"/d/.hidden", "csv", "/d/.hidden.csv"},
        {"/d/report.txt", "", "/d/report.txt"},    {"", "csv", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Blocks::WithFilterExtension(c.path, c.filter), c.out) << c.path << " " << c.filter;
}

TEST_F(FileDialogs, AnExtensionCanBeKeptSoOnlyANameWithoutOneGetsTheFilters)
{
    using Blocks::SaveExtensionRule;
    struct Case {
        const char* path;
        const char* out;
    };
    // With this rule whatever extension the name has is kept, so .txt and .CSV both stay. Only the
    // last path part is looked at: the dot in the folder d.x does not count, and report there
    // still gets .csv.
    const Case cases[] = {
        {"/d/report", "/d/report.csv"},    {"/d/report.csv", "/d/report.csv"}, {"/d/report.txt", "/d/report.txt"},
        {"/d/report.CSV", "/d/report.CSV"}, {"/d/.hidden", "/d/.hidden.csv"},   {"/d.x/report", "/d.x/report.csv"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Blocks::WithFilterExtension(c.path, "csv", SaveExtensionRule::AppendWhenMissing), c.out) << c.path;

    // The dialog applies the rule it is given to its answer; a project
    // archive keeps the default rule.
    Answer("/tmp/table.txt");
    EXPECT_EQ(Blocks::DrawSaveFileDialog("csv", "/tmp", "", SaveExtensionRule::AppendWhenMissing), "/tmp/table.txt");
    // The same answer without the rule argument takes the default, which appends unless the
    // extension is exactly the filter's.
    EXPECT_EQ(Blocks::DrawSaveFileDialog("csv", "/tmp", ""), "/tmp/table.txt.csv");
    Answer("/tmp/table");
    EXPECT_EQ(Blocks::DrawSaveFileDialog("csv", "/tmp", "", SaveExtensionRule::AppendWhenMissing), "/tmp/table.csv");
    Answer("/tmp/project.zip");
    EXPECT_EQ(Blocks::DrawSaveFileDialog("tvo", "/tmp", "project"), "/tmp/project.zip.tvo");
    Answer(std::nullopt);
    EXPECT_EQ(Blocks::DrawSaveFileDialog("csv", "/tmp", "", SaveExtensionRule::AppendWhenMissing), "")
        << "a cancel gets no extension";
}

TEST_F(FileDialogs, EachDialogAsksWithItsKindFolderAndNameAndCancelGivesNothing)
{
    const fs::path root = tarvo::test::ScratchDir("dialogs");
    tarvo::test::WriteFile(root / "p.tvo", "x");
    Answer("C:\\Users\\me\\out");
    // The start path is an existing file, so the request must carry its folder, as checked below.
    EXPECT_EQ(Blocks::DrawOpenFileDialog("tvo", (root / "p.tvo").string()), "C:/Users/me/out")
        << "a returned path never holds a backslash";
    EXPECT_TRUE(openDuring);
    EXPECT_FALSE(Blocks::FileDialogIsOpen());
    EXPECT_EQ(last.Kind, FileDialogKind::OpenFile);
    EXPECT_EQ(last.Filter, "tvo");
    EXPECT_EQ(last.Folder, root.string());

    Answer("/tmp/export");
    EXPECT_EQ(Blocks::DrawSaveFileDialog("csv", "/tmp", ""), "/tmp/export.csv");
    EXPECT_EQ(last.Kind, FileDialogKind::SaveFile);

    Answer("/tmp/NewProject");
    // A folder request has no filter, so the name comes back without an extension.
    EXPECT_EQ(Blocks::DrawSaveFolderDialog("/tmp", "NewProject"), "/tmp/NewProject");
    EXPECT_EQ(last.Kind, FileDialogKind::SaveFolder);
    EXPECT_EQ(last.Filter, "");
    EXPECT_EQ(last.Name, "NewProject");

    Answer(std::nullopt);
    // The capture has to exist before the cancelled dialogs run, or their output would be missed.
    tarvo::test::StdoutCapture printed;
    EXPECT_EQ(Blocks::DrawPickFolderDialog(root.string()), "");
    EXPECT_EQ(Blocks::DrawSaveFileDialog("csv", "/tmp", "x"), "") << "a cancel gets no extension";
    EXPECT_EQ(printed.Text(), "") << "a cancel prints nothing";
    // The save dialog ran last, so its request shows that a cancelled dialog still asks.
    EXPECT_EQ(last.Kind, FileDialogKind::SaveFile);
}

TEST_F(FileDialogs, ARealSaveFolderDialogAnswersAKeyPress)
{
    if (!std::getenv("DISPLAY"))
        GTEST_SKIP() << "needs the virtual display";
    const fs::path root = tarvo::test::ScratchDir("dialogs");
    // The key press waits for the dialog's window, then gives it the focus.
    auto presser = std::async(std::launch::async, [] {
        // The dialog blocks the test's thread until it is answered, so the key must come from
        // another one. The search waits for a matching window, and the timeout bounds that wait to
        // 60 seconds.
        const int rc = std::system("timeout 60 xdotool search --sync --onlyvisible --name '^Save Folder$' windowfocus --sync key "
                                   "--delay 50 Return >/dev/null 2>&1");
        // GTK calls belong on the thread that runs its loop; g_idle_add may be called from this
        // one and hands the cancel over to that loop.
        if (rc != 0)
            g_idle_add(&CancelOpenDialogs, nullptr);
        return rc;
    });
    const std::string chosen = Blocks::DrawSaveFolderDialog(root.string(), "Fresh Project");
    // Waits for the presser and shows whether the key was really sent, which tells a failed key
    // press from a wrong answer.
    EXPECT_EQ(presser.get(), 0);
    EXPECT_EQ(chosen, (root / "Fresh Project").string()) << "the typed name comes back though no such folder exists";
}

} // namespace
