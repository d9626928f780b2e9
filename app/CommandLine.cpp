// Command-line words and failure lines of the program's start and end.
#include "app/CommandLine.h"

#include "app/user_AppDataIO.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <system_error>

namespace AppCore {

namespace {

// Whether the word names an existing entry; an unreadable status counts as
// missing.
bool ExistingEntry(const std::string& word)
{
    std::error_code ec;
    const auto status = std::filesystem::status(word, ec);
    return !ec && std::filesystem::exists(status);
}

// Base-10 integer (a GPU index, a frame count) with leading blanks and a sign allowed, stopping at the
// first non-digit; no digits gives 0. Values past the int range saturate.
int32_t ReadGpuIndex(const std::string& word)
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

void ReadCommandLine(int argc, const char* const* argv, AppDataIO& hub, std::ostream& err)
{
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i] ? argv[i] : "";
        if (word == "-new") {
            hub.NewProject = true;
        } else if (word == "-gpu") {
            if (i + 1 >= argc)
                break;
            hub.GpuIndex = ReadGpuIndex(argv[++i] ? argv[i] : "");
            if (hub.GpuIndex < 0)
                err << "Invalid -gpu argument supplied. Expect non-negative integer.\n";
        } else if (word == "-import") {
            hub.NewProject = true;
            if (i + 1 >= argc)
                break;
            const std::string path = argv[++i] ? argv[i] : "";
            if (ExistingEntry(path))
                hub.StartupPath = path;
        } else if (word == "-nogpucom") {
            hub.NoGpuCompute = true;
        } else if (word == "-quitafter") {
            ++i; // ReadQuitAfterFrames reads its number
        } else if (std::filesystem::path(word).extension() == ".tvo" && ExistingEntry(word)) {
            hub.StartupPath = word;
        }
    }
}

int32_t ReadQuitAfterFrames(int argc, const char* const* argv, std::ostream& err)
{
    int32_t frames = 0;
    for (int i = 1; i + 1 < argc; ++i) {
        if (!argv[i] || std::string(argv[i]) != "-quitafter")
            continue;
        const int32_t count = ReadGpuIndex(argv[++i] ? argv[i] : "");
        if (count > 0)
            frames = count;
        else
            err << "Invalid -quitafter argument supplied. Expect a positive number of frames.\n";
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
    case FailureKind::Vulkan: return "Vulkan System Error: " + text + ", line 110";
    case FailureKind::Runtime: return "Runtime Error: " + text + ", line 112";
    case FailureKind::Other: break;
    }
    return "Exception: " + text + ", line 114";
}

int FailureExitStatus(FailureKind kind)
{
    return kind == FailureKind::Other ? -1 : 1;
}

} // namespace AppCore
