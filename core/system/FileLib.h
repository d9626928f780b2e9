// Handing files and links to the desktop's opener ("xdg-open"). The calling
// thread waits until the opener exits, or kOpenerPatience at most: an opener
// that runs the program it opens in its stead (a browser, where the desktop
// has no opener of its own) stays as long as that program, and one still
// running by then has started it.
#pragma once

#include <chrono>
#include <string>

#include "core/system/ch_CmdExec.h"

namespace FLib {

// Opens a file or folder that exists (links followed) with the desktop
// opener, passing its absolute path. False when nothing is there or the
// opener failed.
bool FLOpenFile(const std::string& path);
// A web link (http, https, mailto) is opened as it stands; any other text is
// opened as a file path when something exists there, and refused otherwise.
bool FLOpenTextLink(const std::string& link);
// Only http, https and mailto links are opened.
bool FLOpenWebLink(const std::string& link);
bool FLOpenPythonLink(const std::string& link);
// Opens no terminal on this platform.
void FLOpenPythonTerminal(const std::string& folder, const std::string& command);
// Paths need no preparation on this platform: the text stays as it is.
void PreparePath(std::string& path);

// The program the openers start, and how long they wait for it.
inline constexpr const char* kOpener = "xdg-open";
inline constexpr std::chrono::milliseconds kOpenerPatience{3000};

// Replaces the launcher the openers use (AppCore::RunProgramFor by default) and
// returns the previous one; an empty launcher restores the default. For tests.
AppCore::ProgramLauncher SetLauncher(AppCore::ProgramLauncher launcher);

} // namespace FLib
