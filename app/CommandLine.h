// The command line of the program and the way start-up failures end it.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace AppCore {

class AppDataIO;

// Reads the words after the executable path into the hub's NewProject,
// StartupPath, GpuIndex and NoGpuCompute: "-new", "-gpu N", "-import PATH",
// "-nogpucom" and an existing path whose extension is exactly ".tvo". A
// value is the next word unless that is a word the line knows, and a number
// is the whole word in decimal digits. A word that asks for what cannot be
// done (a file to import or a project that is not there, a GPU index that is
// no number), a word the program does not know, and a second project or
// import (the later one is taken) are reported as warnings; the program then
// starts as without them.
void ReadCommandLine(int argc, const char* const* argv, AppDataIO& hub);

// "-quitafter N": the program ends by itself once N frames of its main
// window are drawn (scripts use it to check that it starts and draws); 0 when
// the word is not given, and after a warning when N is missing or not
// positive.
int32_t ReadQuitAfterFrames(int argc, const char* const* argv);

// "--help" (or "-help", "-h") anywhere on the line: the program prints
// UsageText and ends without opening its window.
bool WantsUsage(int argc, const char* const* argv);
std::string UsageText();
// "--version" (or "-version") anywhere on the line: the program prints
// VersionLine and ends without opening its window.
bool WantsVersion(int argc, const char* const* argv);
// "tarvo " and the version the hub shows ("tarvo 3.5 (20250909)"), one line.
std::string VersionLine();

// The kind of failure that reached main, by the exception's type.
enum class FailureKind { Vulkan, Runtime, Other };

// The one line main writes for a failure, as a user reads it: a runtime
// error's own text, which says what failed; a Vulkan error led by "Vulkan
// failed: " and any other by "Unexpected failure: ". (The source positions
// once written after the text said nothing to a user.)
std::string FailureLine(FailureKind kind, const std::string& text);

// The exit status after a reported failure: never 0, so a script sees that
// the program did not end normally; -1 (255) for an unexpected exception.
int FailureExitStatus(FailureKind kind);

} // namespace AppCore
