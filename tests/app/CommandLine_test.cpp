// The command-line words and the failure lines of start-up.
#include "app/CommandLine.h"
#include "app/user_AppDataIO.h"

#include "support/ReportCapture.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <vector>

namespace {

using namespace AppCore;
using tarvo::test::ScratchDir;
using tarvo::test::WriteFile;

// One command line with everything ReadCommandLine must leave behind: four fields of the hub and
// the exact warning text. The text is compared whole, so the wording and order of the warnings
// matter too.
struct LineCase {
    const char* name;
    std::vector<std::string> words; // after the executable; "@x" is a file x made in the scratch folder
    bool newProject;
    // Empty means that StartupPath must stay empty, as it does when a file named for import or
    // opening is missing.
    std::string startupPath; // "@x" as above
    // -1 is what the hub holds when no index was taken, whether -gpu was absent or its value
    // refused.
    int gpuIndex;
    bool noGpuCompute;
    // The warnings said, one per line ("@x" as above); empty for none.
    std::string warnings;
};

TEST(CommandLine, Words)
{
    const auto dir = ScratchDir("cmdline");
    // Only these four names exist. "@none.csv" and "@gone.tvo" are missing because they are not
    // listed here, and "@data.csv/x.tvo" cannot be looked up because data.csv is a plain file, not
    // a folder. Adding or renaming a file here can change what a case tests.
    for (const char* name : {"a.tvo", "b.tvo", "c.TVO", "data.csv"})
        WriteFile(dir / name, "x");
    // Turns a leading "@" into the scratch folder, so "@a.tvo" becomes the full path of a.tvo in
    // it. Words such as "-new", and a lone "@", pass through unchanged.
    const auto resolve = [&](const std::string& w) { return w.size() > 1 && w[0] == '@' ? (dir / w.substr(1)).string() : w; };

    const std::string unknown = "Unknown word on the command line, ignored: ";
    const std::string listed = " (tarvo --help lists the words)\n";
    const std::string noImport = "; Tarvo starts with a new project and imports nothing\n";
    // Some rows fix how words combine. A refused value such as "-3" is used up by -gpu, so it
    // brings one warning and no second one as an unknown word, while a known word after -gpu or
    // -import is still read for itself. -import sets NewProject even when its file is missing or
    // never named, and the flag stays set when a later .tvo replaces the path.
    const LineCase cases[] = {
        {"no words", {}, false, "", -1, false, ""},
        {"-new", {"-new"}, true, "", -1, false, ""},
        {"-gpu 2", {"-gpu", "2"}, false, "", 2, false, ""},
        // A value that is no index is said in the program's voice, and the
        // device is chosen as without it.
        {"negative -gpu is refused", {"-gpu", "-3"}, false, "", -1, false,
         "-gpu takes the index of a GPU (0, 1, 2 ...), not -3: the device is chosen as without it\n"},
        {"-gpu without digits is refused", {"-gpu", "abc"}, false, "", -1, false,
         "-gpu takes the index of a GPU (0, 1, 2 ...), not abc: the device is chosen as without it\n"},
        {"-gpu reads the whole word", {"-gpu", "  +7x"}, false, "", -1, false,
         "-gpu takes the index of a GPU (0, 1, 2 ...), not   +7x: the device is chosen as without it\n"},
        {"-gpu as the last word stops", {"-gpu"}, false, "", -1, false,
         "-gpu names no GPU: the device is chosen as without it\n"},
        {"-gpu leaves a known word to be read", {"-gpu", "-new"}, true, "", -1, false,
         "-gpu names no GPU: the device is chosen as without it\n"},
        {"-gpu before -quitafter", {"-gpu", "-quitafter", "30"}, false, "", -1, false,
         "-gpu names no GPU: the device is chosen as without it\n"},
        {"huge -gpu is refused", {"-gpu", "99999999999"}, false, "", -1, false,
         "-gpu takes the index of a GPU (0, 1, 2 ...), not 99999999999: the device is chosen as without it\n"},
        {"-import existing file", {"-import", "@data.csv"}, true, "@data.csv", -1, false, ""},
        {"-import missing file still starts new and reads on", {"-import", "@none.csv", "-nogpucom"}, true, "", -1,
         true, "Cannot import @none.csv: there is no such file" + noImport},
        {"-import as the last word", {"-import"}, true, "", -1, false,
         "-import names no file: Tarvo starts with a new project and imports nothing\n"},
        {"-nogpucom", {"-nogpucom"}, false, "", -1, true, ""},
        {"existing .tvo", {"@a.tvo"}, false, "@a.tvo", -1, false, ""},
        {"a second .tvo is taken, and said", {"@a.tvo", "@b.tvo"}, false, "@b.tvo", -1, false,
         "Tarvo starts with one project or import: @b.tvo is opened, @a.tvo is not\n"},
        {"upper-case .TVO is no project", {"@c.TVO"}, false, "", -1, false, unknown + "@c.TVO" + listed},
        {"missing .tvo", {"@gone.tvo"}, false, "", -1, false,
         "Cannot open the project @gone.tvo: there is no such file; Tarvo starts without it\n"},
        {"a .tvo whose status cannot be read", {"@data.csv/x.tvo"}, false, "", -1, false,
         "Cannot open the project @data.csv/x.tvo: its status cannot be read (Not a directory); Tarvo starts "
         "without it\n"},
        {"other existing file is no project", {"@data.csv"}, false, "", -1, false, unknown + "@data.csv" + listed},
        {"words compared whole and case-sensitively", {"-NEW", "-newer"}, false, "", -1, false,
         unknown + "-NEW" + listed + unknown + "-newer" + listed},
        {"an unknown word is passed over", {"-bogus", "-new"}, true, "", -1, false, unknown + "-bogus" + listed},
        {"a later .tvo replaces -import, and says so", {"-import", "@data.csv", "@a.tvo"}, true, "@a.tvo", -1, false,
         "Tarvo starts with one project or import: @a.tvo is opened, @data.csv is not\n"},
        {"-import leaves a known word to be read", {"-import", "-nogpucom"}, true, "", -1, true,
         "-import names no file: Tarvo starts with a new project and imports nothing\n"},
    };
    for (const LineCase& c : cases) {
        // A new hub for each row, so that no flag or path set by one case carries into the next.
        AppDataIO hub("/opt/tarvo/tarvo");
        // Stands in the executable's place at argv[0]; the words of the case start at index 1.
        std::vector<std::string> words{"tarvo"};
        for (const auto& w : c.words)
            words.push_back(resolve(w));
        // The pointers are gathered only once `words` is complete. Growing that vector moves its
        // strings, which can leave earlier c_str() pointers dangling.
        std::vector<const char*> argv;
        for (const auto& w : words)
            argv.push_back(w.c_str());
        // Has to exist before ReadCommandLine runs in order to catch its reports. Being local to
        // the loop, it starts empty for each case.
        tarvo::test::ReportCapture said;
        ReadCommandLine(static_cast<int>(argv.size()), argv.data(), hub);
        EXPECT_EQ(hub.NewProject, c.newProject) << c.name;
        EXPECT_EQ(hub.StartupPath, c.startupPath.empty() ? "" : resolve(c.startupPath)) << c.name;
        EXPECT_EQ(hub.GpuIndex, c.gpuIndex) << c.name;
        EXPECT_EQ(hub.NoGpuCompute, c.noGpuCompute) << c.name;
        // A copy, since the row is const. Unlike `resolve`, which looks only at the first
        // character, the loop below expands an "@" anywhere in the text: the second .tvo's warning
        // names both @b.tvo and @a.tvo.
        std::string warnings = c.warnings;
        for (size_t at = warnings.find('@'); at != std::string::npos; at = warnings.find('@', at))
            warnings.replace(at, 1, dir.string() + "/");
        EXPECT_EQ(said.Texts(Report::Level::Warning), warnings) << c.name;
        // Each expected warning ends in one newline, so the newlines give the number of reports
        // allowed at any level. For "-NEW" and "-newer" that is two; an extra report of another
        // level would pass the text check above but fail here.
        EXPECT_EQ(said.Events().size(), static_cast<size_t>(std::count(warnings.begin(), warnings.end(), '\n')))
            << c.name << ": warnings only";
    }
}

TEST(CommandLine, QuitAfterFrames)
{
    struct Case {
        const char* name;
        std::vector<std::string> words;
        // 0 stands for no limit: it is expected both when no count is given and when the count is
        // refused.
        int32_t frames;
        bool complaint;
    };
    const Case cases[] = {
        {"not given: runs until closed", {"-new"}, 0, false},
        {"a count", {"-quitafter", "30"}, 30, false},
        {"read with other words", {"-new", "-quitafter", "5", "-nogpucom"}, 5, false},
        {"the last of two counts", {"-quitafter", "5", "-quitafter", "9"}, 9, false},
        {"zero is refused", {"-quitafter", "0"}, 0, true},
        {"negative is refused", {"-quitafter", "-4"}, 0, true},
        {"no digits is refused", {"-quitafter", "soon"}, 0, true},
        {"digits and more are refused", {"-quitafter", "30s"}, 0, true},
        {"a count after -gpu's missing index", {"-gpu", "-quitafter", "30"}, 30, false},
    };
    for (const Case& c : cases) {
        // These pointers go straight into the strings of `cases`, which stay unchanged for the
        // whole test, so no copy of the words is needed.
        std::vector<const char*> argv{"tarvo"};
        for (const auto& w : c.words)
            argv.push_back(w.c_str());
        tarvo::test::ReportCapture said;
        EXPECT_EQ(ReadQuitAfterFrames(static_cast<int>(argv.size()), argv.data()), c.frames) << c.name;
        // The complaint quotes the refused value, which is the last word in every row that expects
        // one: "30s" for {"-quitafter", "30s"}. A row with a new complaint must keep its value
        // last.
        const std::string value = c.words.size() > 1 ? c.words.back() : "";
        EXPECT_EQ(said.Texts(Report::Level::Warning),
                  c.complaint ? "-quitafter takes a positive number of frames, not " + value +
                                    ": the program runs until it is closed\n"
                              : "")
            << c.name;
        // The other words are read as before; the count is not taken for a
        // path or for an unknown word.
        said.Clear();
        AppDataIO hub("/opt/tarvo/tarvo");
        ReadCommandLine(static_cast<int>(argv.size()), argv.data(), hub);
        // Only the row with -gpu directly before -quitafter starts this way, and there
        // ReadCommandLine reports the missing index.
        const bool gpuSaid = c.words.front() == "-gpu";
        // Zero reports for the refused counts as well: ReadQuitAfterFrames has already complained
        // about them, and ReadCommandLine must not say it again.
        EXPECT_EQ(said.Events().size(), gpuSaid ? 1u : 0u) << c.name << ": " << said.Texts(Report::Level::Warning);
        EXPECT_EQ(hub.StartupPath, "") << c.name;
    }
}

// A "-quitafter" that ends the line says that no count came, and the
// program runs as without it.
TEST(CommandLine, QuitAfterAsTheLastWordSaysItNamesNoCount)
{
    // The array has no closing null pointer, so the count of 3 passed below is the only thing that
    // marks its end.
    const char* argv[] = {"tarvo", "-new", "-quitafter"};
    tarvo::test::ReportCapture said;
    EXPECT_EQ(ReadQuitAfterFrames(3, argv), 0);
    EXPECT_EQ(said.Texts(Report::Level::Warning),
              "-quitafter names no number of frames: the program runs until it is closed\n");
}

TEST(CommandLine, HelpAnywhereAsksForTheUsage)
{
    // "--helpful" is there to show that words are compared whole, not by their beginning.
    const struct {
        std::vector<const char*> argv;
        bool usage;
    } cases[] = {
        {{"tarvo", "--help"}, true},
        {{"tarvo", "-new", "-h"}, true},
        {{"tarvo", "-help"}, true},
        {{"tarvo", "-new"}, false},
        {{"tarvo", "--helpful"}, false},
        {{"tarvo"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WantsUsage(static_cast<int>(c.argv.size()), c.argv.data()), c.usage) << c.argv.back();
    // Every word the program reads is in the text.
    for (const char* word : {"-new", "-import", "-gpu", "-nogpucom", "-quitafter", ".tvo", "--help", "--version"})
        EXPECT_NE(UsageText().find(word), std::string::npos) << word;
}

TEST(CommandLine, VersionAnywhereAsksForTheVersion)
{
    // Both the one-dash and two-dash spellings count, but the short "-v" does not, although "-h"
    // does ask for help.
    const struct {
        std::vector<const char*> argv;
        bool version;
    } cases[] = {
        {{"tarvo", "--version"}, true},
        {{"tarvo", "-new", "-version"}, true},
        {{"tarvo", "--versions"}, false},
        {{"tarvo", "-v"}, false},
        {{"tarvo"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WantsVersion(static_cast<int>(c.argv.size()), c.argv.data()), c.version) << c.argv.back();
    // regex_match must cover the whole line, including the final newline. With major 2 and minor
    // 5, "tarvo 2.5 (17)\n" would match; the number in brackets may be any run of digits.
    EXPECT_TRUE(std::regex_match(VersionLine(), std::regex("tarvo " + std::to_string(TARVO_VERSION_MAJOR) + "\\." +
                                                           std::to_string(TARVO_VERSION_MINOR) + " \\(\\d+\\)\n")))
        << VersionLine();
}

TEST(CommandLine, FailureLinesAndExitStatus)
{
    EXPECT_EQ(FailureLine(FailureKind::Vulkan, "ErrorDeviceLost"), "Vulkan failed: ErrorDeviceLost");
    // A runtime failure's text stands alone, while the other two kinds get a prefix.
    EXPECT_EQ(FailureLine(FailureKind::Runtime, "HOME is not set"), "HOME is not set");
    EXPECT_EQ(FailureLine(FailureKind::Other, "bad"), "Unexpected failure: bad");
    // Zero would tell the calling shell that the program succeeded.
    EXPECT_NE(FailureExitStatus(FailureKind::Vulkan), 0);
    EXPECT_NE(FailureExitStatus(FailureKind::Runtime), 0);
    // POSIX hands the parent only the low eight bits of an exit status, so the test compares
    // those: -1 and 255 both pass, as -1 & 0xFF is 255.
    EXPECT_EQ(FailureExitStatus(FailureKind::Other) & 0xFF, 255);
}

} // namespace
