#include "util/ChildLaunch.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

extern char** environ;

namespace ZUtil {

namespace {

// The signals a launcher ignores for what it starts so that they pass it by
// (a shell's background job, nohup): the child keeps them ignored where the
// game does.
constexpr int PassingSignals[] = {SIGINT, SIGQUIT, SIGHUP};

bool IsIgnored(int signal)
{
    struct sigaction action {};
    return ::sigaction(signal, nullptr, &action) == 0 && (action.sa_flags & SA_SIGINFO) == 0 &&
           action.sa_handler == SIG_IGN;
}

// Every signal but those kept ignored.
sigset_t SignalsAtDefault()
{
    sigset_t set;
    ::sigfillset(&set);
    for (int const signal : PassingSignals) {
        if (IsIgnored(signal)) {
            ::sigdelset(&set, signal);
        }
    }
    return set;
}

// The descriptors a child is handed, as copies of the game's (close-on-exec,
// above every number handed, so that none is moved onto one still to be
// handed over), made before it starts and closed after.
class HandOver {
public:
    explicit HandOver(std::vector<HandedDescriptor> const& handed)
    {
        for (HandedDescriptor const& it : handed) {
            m_FirstFree = std::max(m_FirstFree, it.number + 1);
        }
        for (HandedDescriptor const& it : handed) {
            int const from = it.from == NullDevice ? NullDescriptor() : it.from;
            int const copy = from < 0 ? -1 : ::fcntl(from, F_DUPFD_CLOEXEC, m_FirstFree);
            if (copy < 0) {
                m_Error = errno;
                return;
            }
            m_Copies.push_back({it.number, copy});
        }
    }
    ~HandOver()
    {
        for (HandedDescriptor const& it : m_Copies) {
            ::close(it.from);
        }
        if (m_Null >= 0) {
            ::close(m_Null);
        }
    }
    HandOver(HandOver const&) = delete;
    HandOver& operator=(HandOver const&) = delete;

    // Why the copies could not be made; 0 when they were.
    int Error() const { return m_Error; }
    // Each number handed, from the copy to give it.
    std::vector<HandedDescriptor> const& Copies() const { return m_Copies; }
    // The numbers from 3 up to here that are not handed are closed, and
    // every one from here on.
    int FirstFree() const { return m_FirstFree; }
    bool IsHanded(int number) const
    {
        return std::any_of(m_Copies.begin(), m_Copies.end(),
                           [&](HandedDescriptor const& it) { return it.number == number; });
    }

private:
    int NullDescriptor()
    {
        if (m_Null < 0) {
            m_Null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
        }
        return m_Null;
    }

    std::vector<HandedDescriptor> m_Copies;
    int m_FirstFree = STDERR_FILENO + 1;
    int m_Null = -1;
    int m_Error = 0;
};

// In the fork, before `run`: what posix_spawn does for a program, with calls
// safe in a fork of a process with threads.
void BeginAsSetUp(HandOver const& handed, sigset_t const& atDefault, bool ownProcessGroup)
{
    for (HandedDescriptor const& it : handed.Copies()) {
        ::dup2(it.from, it.number);
    }
    for (int number = STDERR_FILENO + 1; number < handed.FirstFree(); ++number) {
        if (!handed.IsHanded(number)) {
            ::close(number);
        }
    }
    ::closefrom(handed.FirstFree());
    if (ownProcessGroup) {
        ::setpgid(0, 0);
    }
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigemptyset(&standard.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) {
        if (::sigismember(&atDefault, signal) == 1) {
            ::sigaction(signal, &standard, nullptr);
        }
    }
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

std::vector<char*> Pointers(std::vector<std::string>& words)
{
    std::vector<char*> pointers;
    for (std::string& word : words) {
        pointers.push_back(word.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace

int StartProgram(ProgramCommand const& command, ChildSetup const& setup, ChildProcess& child)
{
    HandOver const handed(setup.descriptors);
    if (handed.Error() != 0) {
        return handed.Error();
    }
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    for (HandedDescriptor const& it : handed.Copies()) {
        ::posix_spawn_file_actions_adddup2(&actions, it.from, it.number);
    }
    for (int number = STDERR_FILENO + 1; number < handed.FirstFree(); ++number) {
        if (!handed.IsHanded(number)) {
            ::posix_spawn_file_actions_addclose(&actions, number);
        }
    }
    ::posix_spawn_file_actions_addclosefrom_np(&actions, handed.FirstFree());
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t none;
    ::sigemptyset(&none);
    sigset_t const atDefault = SignalsAtDefault();
    ::posix_spawnattr_setsigmask(&attributes, &none);
    ::posix_spawnattr_setsigdefault(&attributes, &atDefault);
    ::posix_spawnattr_setpgroup(&attributes, 0);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                                                (setup.ownProcessGroup ? POSIX_SPAWN_SETPGROUP : 0));
    std::vector<std::string> argv = command.argv;
    std::vector<std::string> environment = command.environment.value_or(std::vector<std::string>{});
    std::vector<char*> const args = Pointers(argv);
    std::vector<char*> const envp = Pointers(environment);
    char* const* const env = command.environment ? envp.data() : environ;
    pid_t pid = -1;
    int const failed = command.searchPath ? ::posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), env)
                                          : ::posix_spawn(&pid, args[0], &actions, &attributes, args.data(), env);
    ::posix_spawnattr_destroy(&attributes);
    ::posix_spawn_file_actions_destroy(&actions);
    if (failed == 0) {
        child = ChildProcess(pid);
    }
    return failed;
}

int StartFunction(std::function<int()> const& run, ChildSetup const& setup, ChildProcess& child)
{
    HandOver const handed(setup.descriptors);
    if (handed.Error() != 0) {
        return handed.Error();
    }
    sigset_t const atDefault = SignalsAtDefault();
    pid_t const pid = ::fork();
    if (pid < 0) {
        return errno;
    }
    if (pid == 0) {
        BeginAsSetUp(handed, atDefault, setup.ownProcessGroup);
        ::_exit(run());
    }
    // Here too, so that its group is there for the game to signal at once.
    if (setup.ownProcessGroup) {
        ::setpgid(pid, pid);
    }
    child = ChildProcess(pid);
    return 0;
}

} // namespace ZUtil
