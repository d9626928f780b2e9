// Command-line words and failure lines of the program's start and end.
#include "app/CommandLine.h"

#include "app/user_AppDataIO.h"
#include "core/basics/Report.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>

namespace AppCore {

namespace {

// Whether the word names an existing entry; an unreadable status counts as
// missing, and why tells which of the two it was.
bool ExistingEntry(const std::string& word, std::string& why)
{
    std::error_code ec;
    const auto status = std::filesystem::status(word, ec);
    if (!ec && std::filesystem::exists(status))
        return true;
    why = ec && ec != std::errc::no_such_file_or_directory ? "its status cannot be read (" + ec.message() + ")"
                                                            : "there is no such file";
    return false;
}

// The words the command line knows: one of them after a word that takes a
// value is that word, not its value ("-gpu -quitafter 30").
bool IsKnownWord(const std::string& word)
{
    static const char* const known[] = {"-new",    "-gpu",  "-import", "-nogpucom", "-quitafter",
                                        "--help",  "-help", "-h",      "--version", "-version"};
    return std::find(std::begin(known), std::end(known), word) != std::end(known);
}

// A count or index as the whole word: decimal digits only, within int.
std::optional<int32_t> ReadWholeNumber(const std::string& word)
{
    if (word.empty() || word.size() > 10 ||
        !std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int64_t value = std::stoll(word);
    if (value > INT32_MAX)
        return std::nullopt;
    return static_cast<int32_t>(value);
}

// The value of the word at i, which takes one: the next word, unless the
// line ends there or the next word is one the command line knows; then
// nothing, and i stays.
std::optional<std::string> ValueOf(int argc, const char* const* argv, int& i)
{
    if (i + 1 >= argc)
        return std::nullopt;
    const std::string next = argv[i + 1] ? argv[i + 1] : "";
    if (IsKnownWord(next))
        return std::nullopt;
    ++i;
    return next;
}

} // namespace

void ReadCommandLine(int argc, const char* const* argv, AppDataIO& hub)
{
    // What the start opens or imports: a second one is taken in its place,
    // and that is said.
    const auto startWith = [&](const std::string& path, bool import) {
        if (!hub.StartupPath.empty())
            Report::Warning("Tarvo starts with one project or import: " + path + " is " +
                            (import ? "imported" : "opened") + ", " + hub.StartupPath + " is not");
        hub.StartupPath = path;
    };
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i] ? argv[i] : "";
        if (word == "-new") {
            hub.NewProject = true;
        } else if (word == "-gpu") {
            const std::optional<std::string> value = ValueOf(argc, argv, i);
            if (!value) {
                Report::Warning("-gpu names no GPU: the device is chosen as without it");
                continue;
            }
            if (const std::optional<int32_t> index = ReadWholeNumber(*value))
                hub.GpuIndex = *index;
            else
                Report::Warning("-gpu takes the index of a GPU (0, 1, 2 ...), not " + *value +
                                ": the device is chosen as without it");
        } else if (word == "-import") {
            hub.NewProject = true;
            const std::optional<std::string> path = ValueOf(argc, argv, i);
            if (!path) {
                Report::Warning("-import names no file: Tarvo starts with a new project and imports nothing");
                continue;
            }
            std::string why;
            if (ExistingEntry(*path, why))
                startWith(*path, true);
            else
                Report::Warning("Cannot import " + *path + ": " + why +
                                "; Tarvo starts with a new project and imports nothing");
        } else if (word == "-nogpucom") {
            hub.NoGpuCompute = true;
        } else if (word == "-quitafter") {
            ValueOf(argc, argv, i); // ReadQuitAfterFrames reads its number
        } else if (std::filesystem::path(word).extension() == ".tvo") {
            std::string why;
            if (ExistingEntry(word, why))
                startWith(word, false);
            else
                Report::Warning("Cannot open the project " + word + ": " + why + "; Tarvo starts without it");
        } else if (IsKnownWord(word)) {
            // --help and --version end the start before the line is read.
        } else {
            Report::Warning("Unknown word on the command line, ignored: " + word + " (tarvo --help lists the words)");
        }
    }
}

int32_t ReadQuitAfterFrames(int argc, const char* const* argv)
{
    int32_t frames = 0;
    for (int i = 1; i < argc; ++i) {
        if (!argv[i] || std::string(argv[i]) != "-quitafter")
            continue;
        const std::optional<std::string> value = ValueOf(argc, argv, i);
        if (!value) {
            Report::Warning("-quitafter names no number of frames: the program runs until it is closed");
            continue;
        }
        const std::optional<int32_t> count = ReadWholeNumber(*value);
        if (count && *count > 0)
            frames = *count;
        else
            Report::Warning("-quitafter takes a positive number of frames, not " + *value +
                            ": the program runs until it is closed");
    }
    return frames;
}

bool WantsUsage(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i)
        if (argv[i] && (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-help" ||
                        std::string(argv[i]) == "-h"))
            return true;
    return false;
}

bool WantsVersion(int argc, const char* const* argv)
{
    for (int i = 1; i < argc; ++i)
        if (argv[i] && (std::string(argv[i]) == "--version" || std::string(argv[i]) == "-version"))
            return true;
    return false;
}

std::string VersionLine() { return "tarvo " + VersionText() + "\n"; }

std::string UsageText()
{
    return "Usage: tarvo [options] [PROJECT.tvo]\n"
           "\n"
           "Interactive analysis of large tables.\n"
           "\n"
           "Options:\n"
           "  PROJECT.tvo     open this project\n"
           "  -new            start with a new project\n"
           "  -import FILE    start a new project and import FILE (a delimited text file)\n"
           "  -gpu N          use the GPU with index N\n"
           "  -nogpucom       run column operations on the CPU only\n"
           "  -quitafter N    end once N frames of the window are drawn\n"
           "  --version       print the version and end\n"
           "  --help          this text\n"
           "\n"
           "The data server it signs in to is tarvo-server (see tarvo-server --help).\n";
}

std::string FailureLine(FailureKind kind, const std::string& text)
{
    switch (kind) {
    case FailureKind::Vulkan: return "Vulkan failed: " + text;
    case FailureKind::Runtime: return text;
    case FailureKind::Other: break;
    }
    return "Unexpected failure: " + text;
}

int FailureExitStatus(FailureKind kind)
{
    return kind == FailureKind::Other ? -1 : 1;
}

} // namespace AppCore
