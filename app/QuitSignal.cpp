// The quit signals' handler, its watcher thread and the main loop's action.
#include "app/QuitSignal.h"

#include "app/c_Window.h"
#include "core/basics/Report.h"

#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>

namespace AppCore {

namespace {

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

// Written by the handler: a lock-free atomic and sem_post are both safe in it.
std::atomic<int> received{0};
static_assert(std::atomic<int>::is_always_lock_free);
sem_t wake;
std::atomic<bool> stopWatcher{false};
std::mutex installLock;
// Never destroyed by the process's end: an exit() from inside a library (as
// Xlib's on a lost display) would otherwise end in std::terminate for a
// thread still joinable.
std::thread* watcher = nullptr;
bool installed = false;
// The signal whose action last ran, so each one acts once.
int acted = 0;

void StandInAction(WindowBase& window, int)
{
    window.closeState = 4;
    window.quitRequested = true;
}

QuitSignalAction action = &StandInAction;

std::atomic<int> graceMs{kQuitGraceMs};
std::atomic<int> startUpGraceMs{kQuitStartUpGraceMs};
std::atomic<QuitWatchdogHook> watchdogHook{nullptr};
// Set once the main loop looks for signals: the start is over.
std::atomic<bool> loopRuns{false};
// Set by a step of the quit, for the watcher to start the grace again.
std::atomic<bool> stepTaken{false};

// The quit the signal asked for did not end the process in time: unless the
// hook has it wait, the hook's state is left, it is said, and the process
// ends without its exit handlers, which would wait for what the busy
// threads hold.
void EndAfterGrace(int signal, int grace)
{
    if (QuitWatchdogHook hook = watchdogHook.load(); hook && !hook(signal))
        return;
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f", grace / 1000.0);
    Report::Error(std::string("Tarvo did not end within ") + seconds + " s of " + strsignal(signal) +
                  (loopRuns.load() ? " (a job or a frame was still busy)" : " (its start was still busy)") +
                  ": it ends now; the next start offers to recover the project");
    ::_exit(128 + signal);
}

// The grace that holds now: the start-up's until the main loop runs.
int CurrentGrace() { return loopRuns.load() ? graceMs.load() : startUpGraceMs.load(); }

// Now plus the grace, for sem_timedwait.
timespec GraceDeadline(int grace)
{
    timespec deadline{};
    clock_gettime(CLOCK_REALTIME, &deadline);
    const long long ns = deadline.tv_nsec + static_cast<long long>(grace) * 1'000'000;
    deadline.tv_sec += static_cast<time_t>(ns / 1'000'000'000);
    deadline.tv_nsec = static_cast<long>(ns % 1'000'000'000);
    return deadline;
}

// The watcher's wait for the next signal, or for the quit's grace to pass
// once one came: false when the grace passed.
bool WaitForWake(const timespec* deadline)
{
    for (;;) {
        const int done = deadline ? sem_timedwait(&wake, deadline) : sem_wait(&wake);
        if (done == 0)
            return true;
        if (errno == ETIMEDOUT)
            return false;
    }
}

extern "C" void OnQuitSignal(int signal)
{
    const int saved = errno;
    // The first signal is the quit's; a later one only wakes the watcher.
    int none = 0;
    received.compare_exchange_strong(none, signal);
    sem_post(&wake);
    errno = saved;
}

} // namespace

void InstallQuitSignals()
{
    std::lock_guard lock(installLock);
    if (installed)
        return;
    if (sem_init(&wake, 0, 0) != 0) {
        Report::Warning(std::string("Quit signals are not handled: ") + std::strerror(errno));
        return;
    }
    stopWatcher = false;
    watcher = new std::thread([] {
        bool counting = false;
        int grace = 0;
        timespec deadline{};
        const auto startGrace = [&] {
            grace = CurrentGrace();
            deadline = GraceDeadline(grace);
        };
        for (;;) {
            if (!WaitForWake(counting ? &deadline : nullptr)) {
                // Returns only when the hook has the quit waited for.
                EndAfterGrace(received.load(), grace);
                startGrace();
                continue;
            }
            if (stopWatcher.load())
                return;
            if (stepTaken.exchange(false) && counting) {
                startGrace();
                continue;
            }
            WakeMainLoop();
            if (!counting && received.load() != 0) {
                counting = true;
                startGrace();
            }
        }
    });
    struct sigaction act {};
    act.sa_handler = &OnQuitSignal;
    sigemptyset(&act.sa_mask);
    // Not reset after the first: a default action would end a save midway.
    act.sa_flags = SA_RESTART;
    for (int signal : kQuitSignals)
        if (sigaction(signal, &act, nullptr) != 0)
            Report::Warning(std::string("Signal ") + strsignal(signal) + " is not handled: " + std::strerror(errno));
    installed = true;
}

void RemoveQuitSignals()
{
    std::lock_guard lock(installLock);
    if (!installed)
        return;
    struct sigaction act {};
    act.sa_handler = SIG_DFL;
    sigemptyset(&act.sa_mask);
    for (int signal : kQuitSignals)
        sigaction(signal, &act, nullptr);
    stopWatcher = true;
    sem_post(&wake);
    if (watcher && watcher->joinable())
        watcher->join();
    delete watcher;
    watcher = nullptr;
    sem_destroy(&wake);
    installed = false;
}

int QuitSignalReceived() { return received.load(); }

void ClearQuitSignal()
{
    received.store(0);
    acted = 0;
    loopRuns.store(false);
    stepTaken.store(false);
}

void SetQuitWatchdogGrace(int milliseconds, int startUpMilliseconds)
{
    graceMs.store(milliseconds > 0 ? milliseconds : kQuitGraceMs);
    startUpGraceMs.store(startUpMilliseconds > 0 ? startUpMilliseconds : kQuitStartUpGraceMs);
}

void NoteQuitStep()
{
    std::lock_guard lock(installLock);
    if (!installed || received.load() == 0)
        return;
    stepTaken.store(true);
    sem_post(&wake);
}

void SetQuitWatchdogHook(QuitWatchdogHook hook) { watchdogHook.store(hook); }

void SetQuitSignalAction(QuitSignalAction newAction) { action = newAction ? newAction : &StandInAction; }

bool RunQuitSignalAction(WindowBase& window)
{
    loopRuns.store(true);
    const int signal = received.load();
    if (signal == 0 || signal == acted)
        return false;
    acted = signal;
    // The loop acts: the quit's own steps get a whole grace, however long
    // the start or the frame before took.
    NoteQuitStep();
    Report::Info(std::string("Ending on signal ") + strsignal(signal) + " as a quit does");
    action(window, signal);
    return true;
}

} // namespace AppCore
