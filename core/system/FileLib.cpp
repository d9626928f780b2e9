// FLib: the openers. The argument is always one element of the argument
// vector, and a path is made absolute so it can never read as an option.
#include "core/system/FileLib.h"

#include <filesystem>
#include <mutex>

#include "core/system/ch_Tools.h"

namespace FLib {

namespace {

// Held only to copy or swap the launcher, never while a program runs, so an opener that is slow to
// exit holds up neither another thread's opener nor SetLauncher.
std::mutex launcherLock;
AppCore::ProgramLauncher launcher;  // empty: AppCore::RunProgramFor

bool Launch(const std::string& argument)
{
    AppCore::ProgramLauncher run;
    {
        std::lock_guard lock(launcherLock);
        run = launcher;
    }
    std::vector<std::string> argv = {kOpener, argument};
    // A replacement launcher gets the arguments but not kOpenerPatience, so it has to bound its
    // own wait.
    const int status = run ? run(argv) : AppCore::RunProgramFor(argv, kOpenerPatience);
    return status == 0 || status == AppCore::kStillRunning;
}

} // namespace

AppCore::ProgramLauncher SetLauncher(AppCore::ProgramLauncher replacement)
{
    std::lock_guard lock(launcherLock);
    // A moved-from std::function holds an unspecified value, so the new one is assigned under the
    // same lock, before Launch can copy it.
    AppCore::ProgramLauncher previous = std::move(launcher);
    launcher = std::move(replacement);
    return previous;
}

bool FLOpenFile(const std::string& path)
{
    if (path.empty())
        return false;
    std::error_code ec;
    // A failed lookup gives a status instead of throwing, and a link whose target is gone counts
    // as nothing there.
    if (!std::filesystem::exists(std::filesystem::status(path, ec)))
        return false;
    // A file named "--help" in /tmp is passed as "/tmp/--help".
    std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec)
        return false;
    return Launch(absolute.string());
}

bool FLOpenWebLink(const std::string& link)
{
    if (!AppCore::Tools::IsWebLink(link))
        return false;
    return Launch(link);
}

bool FLOpenTextLink(const std::string& link)
{
    if (AppCore::Tools::IsWebLink(link))
        return Launch(link);
    return FLOpenFile(link);
}

bool FLOpenPythonLink(const std::string& link) { return FLOpenTextLink(link); }

void FLOpenPythonTerminal(const std::string&, const std::string&) {}

void PreparePath(std::string&) {}

} // namespace FLib
