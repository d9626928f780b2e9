// SIGTERM, SIGINT and SIGHUP (a logout, `kill`, Ctrl+C in the terminal) end
// the program as a quit does. The handler only notes the signal and wakes a
// watcher thread; the watcher wakes the main loop, which then runs the
// quit's own steps on the main thread, and ends the process itself when the
// quit has not ended it within a few seconds.
#pragma once

namespace AppCore {

class WindowBase;

// Installs the handlers and starts the watcher; a second call does nothing.
// A quit signal that comes while a quit runs (a second SIGTERM during a
// save) changes nothing: the program ends as the first signal asked, keeping
// what that quit keeps, and the watchdog below bounds it.
void InstallQuitSignals();
// Puts the signals' default actions back and ends the watcher.
void RemoveQuitSignals();
// The first signal that asked the program to end, 0 while none did.
int QuitSignalReceived();
// Forgets a received signal and that the main loop ran (tests).
void ClearQuitSignal();

// What the main loop does once a quit signal came: the interaction layer
// installs its quit; the stand-in ends the loop without saving, as the exit
// dialog's stand-in does.
using QuitSignalAction = void (*)(WindowBase& window, int signal);
void SetQuitSignalAction(QuitSignalAction action);
// Runs the action once per received signal; true when it ran. The main loop
// calls it on every turn: from its first call on, the program counts as
// started for the watchdog.
bool RunQuitSignalAction(WindowBase& window);

// The watchdog of a quit: once a quit signal came, the process ends within
// the grace even when the main loop cannot act on it (a frame that does not
// end, a quit step that waits for a job). It says so and ends at once, as a
// lost display does, with exit status 128 + the signal. The hook runs first,
// on the watchdog's thread: it leaves what the next start recovers the
// project from and returns true, or returns false to have the quit waited
// for another grace (a job the quit waits for by design, as the packing of
// a project never saved).
// The grace measures a quit that stopped, not a slow one: its clock starts
// with the signal and starts again at each step the quit takes (the loop
// runs the action, the loop ends). A signal that comes while the program
// still starts (the window is up, its pipelines are being made) is acted on
// once the main loop first looks for it (RunQuitSignalAction): a start on a
// busy machine takes longer than the grace, so until then the start-up's
// own bound holds.
inline constexpr int kQuitGraceMs = 5000;
inline constexpr int kQuitStartUpGraceMs = 60000;
// 0 puts the default back.
void SetQuitWatchdogGrace(int milliseconds, int startUpMilliseconds = 0);
using QuitWatchdogHook = bool (*)(int signal);
void SetQuitWatchdogHook(QuitWatchdogHook hook);
// The quit took a step (its loop ended): the grace starts again.
void NoteQuitStep();

} // namespace AppCore
