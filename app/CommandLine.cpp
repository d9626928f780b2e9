// Command-line words and failure lines of the program's start and end.
#include "app/CommandLine.h"

#include "app/user_AppDataIO.h"
#include "core/basics/Report.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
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

// Base-10 integer (a GPU index, a frame count) with leading blanks and a sign allowed, stopping at the
// first non-digit; no digits gives 0. Values past the int range saturate.
int32_t ReadWholeNumber(const std::string& word)
{
    size_t i = 0;
    while (i < word.size() && (word[i] == ' ' || word[i] == '\t' || word[i] == '\n' || word[i] == '\v' ||
                               word[i] == '\f' || word[i] == '\r'))
        ++i;
    bool negative = false;
    if (i < word.size() && (word[i] == '+' || word[i] == '-'))
        negative = word[i++] == '-';
    int64_t value = 0;
    for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
        value = value * 10 + (word[i] - '0');
        if (value > INT32_MAX + int64_t{1})
            value = INT32_MAX + int64_t{1};
    }
    if (negative)
        value = -value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

void ReadCommandLine(int argc, const char* const* argv, AppDataIO& hub)
{
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i] ? argv[i] : "";
        if (word == "-new") {
            hub.NewProject = true;
        } else if (word == "-gpu") {
            if (i + 1 >= argc) {
                Report::Warning("-gpu names no GPU: the device is chosen as without it");
                break;
            }
            hub.GpuIndex = ReadWholeNumber(argv[++i] ? argv[i] : "");
            if (hub.GpuIndex < 0)
                Report::Warning("Invalid -gpu argument supplied. Expect non-negative integer.");
        } else if (word == "-import") {
            hub.NewProject = true;
            if (i + 1 >= argc) {
                Report::Warning("-import names no file: Tarvo starts with a new project and imports nothing");
                break;
            }
            const std::string path = argv[++i] ? argv[i] : "";
            std::string why;
            if (ExistingEntry(path, why))
                hub.StartupPath = path;
            else
                Report::Warning("Cannot import " + path + ": " + why +
                                "; Tarvo starts with a new project and imports nothing");
        } else if (word == "-nogpucom") {
            hub.NoGpuCompute = true;
        } else if (word == "-quitafter") {
            ++i; // ReadQuitAfterFrames reads its number
        } else if (std::filesystem::path(word).extension() == ".tvo") {
            std::string why;
            if (ExistingEntry(word, why))
                hub.StartupPath = word;
            else
                Report::Warning("Cannot open the project " + word + ": " + why + "; Tarvo starts without it");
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
        if (i + 1 >= argc) {
            Report::Warning("-quitafter names no number of frames: the program runs until it is closed");
            break;
        }
        const int32_t count = ReadWholeNumber(argv[++i] ? argv[i] : "");
        if (count > 0)
            frames = count;
        else
            Report::Warning("Invalid -quitafter argument supplied. Expect a positive number of frames.");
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
