// Starting a desktop program as a child process without a command
// interpreter, so no argument is ever parsed by a shell.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace AppCore {

// Runs argv[0], found through PATH, with argv[1..] as its arguments and waits
// until it exits. The exit status, or -1 when it could not be started or did
// not exit normally.
int RunProgram(const std::vector<std::string>& argv);

// Runs argv[0] as RunProgram does but waits at most `patience`: the exit
// status when it ended by then, -1 when it could not be started or did not
// exit normally, kStillRunning when it still runs (it is reaped when it
// exits). For openers that may stay for as long as the program they open.
inline constexpr int kStillRunning = -2;
int RunProgramFor(const std::vector<std::string>& argv, std::chrono::milliseconds patience);

// Starts the program at path (no PATH search) with argv[1..] as its
// arguments and returns at once; the child is reaped when it exits. False
// when it could not be started.
bool StartProgram(const std::string& path, const std::vector<std::string>& argv);

// Something that runs a program as RunProgram does (tests record instead).
using ProgramLauncher = std::function<int(const std::vector<std::string>& argv)>;

} // namespace AppCore
