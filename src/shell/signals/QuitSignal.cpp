#include "shell/signals/QuitSignal.h"

#include "game/level/GameSetup.h"
#include "util/Log.h"
#include "util/Thread.h"

#include <pthread.h>
#include <semaphore.h>
#include <signal.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace App {

namespace {

std::atomic<bool> s_QuitSignalled{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");
// Posted (sem_post may be called in a signal handler) to wake the watch.
sem_t s_Signal;

void InitialiseSignalSemaphore()
{
    static std::once_flag semaphore;
    std::call_once(semaphore, [] { sem_init(&s_Signal, 0, 0); });
}

extern "C" void OnQuitSignal(int)
{
    int const saved = errno;
    // The first signal wakes the watch; later ones find its grace running.
    if (!s_QuitSignalled.exchange(true)) {
        sem_post(&s_Signal);
    }
    errno = saved;
}

// Does nothing: the write that raised it fails with EPIPE instead.
extern "C" void OnBrokenPipe(int) {}

std::mutex s_DocumentsMutex;
std::string s_Documents; // under s_DocumentsMutex

// What is on disk as the stuck program ends, told without the game mutex,
// which the stuck thread may hold: nothing before the game's stores were
// opened, and what their last save committed once they were.
std::string StuckProgressNote()
{
    ProgressOutcome const* const record = ReadProgressRecord();
    ProgressOutcome const progress = record != nullptr ? *record : ProgressOutcome{};
    if (!progress.kept) {
        return "progress not kept: " + progress.whyNot + ".";
    }
    std::lock_guard lock(s_DocumentsMutex);
    return "progress kept" + (s_Documents.empty() ? std::string() : " in " + s_Documents) + " as of its last save.";
}

// Waits for the first signal, then gives the game its grace to end.
void WatchForStuckQuit()
{
    int waited = 0;
    while ((waited = sem_wait(&s_Signal)) != 0 && errno == EINTR) {
    }
    if (waited != 0) {
        return;
    }
    std::this_thread::sleep_for(QuitGrace);
    ZUtil::Log("The game did not end within " + std::to_string(QuitGrace.count()) +
               " s of the quit signal: it is stuck waiting on something, and the program ends now with exit status 1; " +
               StuckProgressNote());
    std::_Exit(1);
}

} // namespace

void InstallBrokenPipeHandler()
{
    // A handler, unlike ignoring the signal, is not passed on to the
    // programs the game starts.
    struct sigaction brokenPipe {};
    brokenPipe.sa_handler = OnBrokenPipe;
    sigemptyset(&brokenPipe.sa_mask);
    brokenPipe.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &brokenPipe, nullptr);
}

void StartQuitWatch()
{
    InitialiseSignalSemaphore();
    static std::mutex mutex;
    static bool watching = false;
    std::lock_guard lock(mutex);
    if (!watching) {
        ZUtil::Thread::Detached(WatchForStuckQuit, ZUtil::SmallStackBytes);
        watching = true;
    }
}

void InstallQuitSignalHandler()
{
    InitialiseSignalSemaphore();
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    sigemptyset(&action.sa_mask);
    // Library calls interrupted by the signal go on; the main loop sees the flag.
    action.sa_flags = SA_RESTART;
    // An ignored SIGINT or SIGHUP is kept, as Unix programs keep it: a shell
    // starts a background job with SIGINT ignored, and nohup starts a program
    // with SIGHUP ignored; the interrupt or hang-up is meant for whoever
    // started the game, not for the game. SIGTERM always quits.
    for (int const signal : {SIGINT, SIGHUP}) {
        struct sigaction inherited {};
        if (sigaction(signal, nullptr, &inherited) != 0 || inherited.sa_handler != SIG_IGN) {
            sigaction(signal, &action, nullptr);
        }
    }
    sigaction(SIGTERM, &action, nullptr);
    // The run's output may be a pipe whose reader is gone: its lines are then
    // lost (EPIPE), and the run goes on.
    InstallBrokenPipeHandler();
    // A program that starts this one may hold the quit signals blocked across
    // the start, when no handler can be in place yet: one that came meanwhile
    // is taken now. Every other signal it left blocked is unblocked too,
    // before any thread of the game's inherits the mask: the game's own
    // handlers (a lost display's alarm, the crash check's faults) must run.
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
    try {
        StartQuitWatch();
    } catch (ZUtil::ThreadRefusedException const&) {
        // Tried again as the game starts, which it ends, saying why.
    }
}

void InstallChildSignalDefault()
{
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    sigemptyset(&standard.sa_mask);
    sigaction(SIGCHLD, &standard, nullptr);
}

bool IsQuitSignalled() { return s_QuitSignalled.load(); }

void NoteDocumentsForStuckQuit(std::string const& documentsPath)
{
    std::lock_guard lock(s_DocumentsMutex);
    s_Documents = documentsPath;
}

} // namespace App
