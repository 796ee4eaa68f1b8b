#include "util/OrphanReaper.h"

#include "util/ChildRegistry.h"
#include "util/Log.h"
#include "util/Thread.h"

#include <dirent.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace ZUtil {

namespace {

// An orphan's zombie holds only its number and status: a few tenths of a
// second is soon enough.
constexpr auto ReapInterval = std::chrono::milliseconds(200);

bool ReapIfEnded(pid_t pid)
{
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG) == 0 && info.si_pid == pid;
}

// The game's children as /proc lists them under each of its threads; none
// where the /proc mounted is of another pid namespace, whose numbers are
// not the game's.
std::vector<pid_t> ListedChildren()
{
    std::vector<pid_t> children;
    char self[32] = {};
    if (::readlink("/proc/self", self, sizeof self - 1) <= 0 || std::to_string(::getpid()) != self) {
        return children;
    }
    DIR* const tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr) {
        return children;
    }
    while (dirent const* const entry = ::readdir(tasks)) {
        std::ifstream listed(std::string("/proc/self/task/") + entry->d_name + "/children");
        for (pid_t child = 0; listed >> child;) {
            children.push_back(child);
        }
    }
    ::closedir(tasks);
    return children;
}

} // namespace

int ReapOrphans()
{
    auto const lock = ChildRegistry::Lock();
    int reaped = 0;
    // The kernel shows the first ended child it finds, orphan or not.
    for (;;) {
        siginfo_t info{};
        if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0) {
            return reaped; // none has ended
        }
        if (ChildRegistry::IsOwn(info.si_pid) || !ReapIfEnded(info.si_pid)) {
            break;
        }
        ++reaped;
    }
    // One of the game's own comes first until the game reaps it: the
    // orphans behind it are found through /proc.
    for (pid_t const child : ListedChildren()) {
        if (!ChildRegistry::IsOwn(child) && ReapIfEnded(child)) {
            ++reaped;
        }
    }
    return reaped;
}

void ReapOrphansAsProcessOne()
{
    if (::getpid() != 1) {
        return;
    }
    try {
        Thread::Detached(
            [] {
                ::pthread_setname_np(::pthread_self(), "orphan-reaper");
                for (;;) {
                    ReapOrphans();
                    std::this_thread::sleep_for(ReapInterval);
                }
            },
            SmallStackBytes);
    } catch (ThreadRefusedException const& error) {
        Log(std::string("The game is process 1 of its pid namespace, whose orphans it reaps, but its thread for that "
                        "cannot be made: ") +
            error.what() + "; they stay as they end, until the game does.");
    }
}

} // namespace ZUtil
