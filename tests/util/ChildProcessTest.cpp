// The game's own children: each one's end is told as it was, and a child
// reaped by another (the system, where SIGCHLD is ignored) counts as ended,
// how not known, and is never waited for in vain.
#include "support/SignalAction.h"
#include "util/ChildLaunch.h"
#include "util/ChildProcess.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace {

using ZUtil::ChildEnd;

// A child that ends with the status once `after` has passed, started as the
// game's own.
ZUtil::ChildProcess OwnChild(int status, std::chrono::milliseconds after = {})
{
    ZUtil::ChildProcess child;
    ZUtil::StartFunction(
        [=] {
            std::this_thread::sleep_for(after);
            return status;
        },
        {}, child);
    return child;
}

TEST(ChildProcessTest, AnOwnChildsEndIsToldAsItWas)
{
    ZUtil::ChildProcess exits = OwnChild(3);
    ASSERT_GT(exits.Pid(), 0);
    EXPECT_GE(exits.Pidfd(), 0) << "this kernel gives pidfds";
    ChildEnd const exited = exits.WaitForEnd();
    EXPECT_TRUE(exited.ExitedWith(3));
    EXPECT_EQ(exits.Pid(), -1) << "reaped";

    ZUtil::ChildProcess sleeps = OwnChild(0, std::chrono::minutes(10));
    EXPECT_FALSE(sleeps.HasEnded());
    EXPECT_FALSE(sleeps.Reap());
    sleeps.Signal(SIGKILL);
    ChildEnd const killed = sleeps.WaitForEnd();
    EXPECT_EQ(killed.kind, ChildEnd::Kind::Signalled);
    EXPECT_EQ(killed.code, SIGKILL);
}

// With SIGCHLD ignored, the system reaps a child itself as it ends: the
// end is seen all the same, how it ended not known, and no wait for it
// waits on.
TEST(ChildProcessTest, AChildTheSystemReapedCountsAsEndedHowNotKnown)
{
    TestSupport::SignalAction const ignored(SIGCHLD, SIG_IGN);
    ZUtil::ChildProcess child = OwnChild(0, std::chrono::milliseconds(50));
    ChildEnd const end = child.WaitForEnd();
    EXPECT_EQ(end.kind, ChildEnd::Kind::Unknown);

    ZUtil::ChildProcess polled = OwnChild(0);
    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::optional<ChildEnd> reaped;
    while (!(reaped = polled.Reap()) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(reaped);
    EXPECT_EQ(reaped->kind, ChildEnd::Kind::Unknown);
}

// Whether this process may make a pid namespace (as root in CI), tried in a
// fork that ends at once.
bool CanMakePidNamespace()
{
    pid_t const child = ::fork();
    if (child == 0) {
        ::_exit(::unshare(CLONE_NEWPID) == 0 ? 0 : 1);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Makes the next process of this pid namespace take the number.
bool NextPidIs(pid_t pid)
{
    std::FILE* const last = std::fopen("/proc/sys/kernel/ns_last_pid", "w");
    bool const written = last != nullptr && std::fprintf(last, "%d", pid - 1) > 0;
    return last != nullptr && std::fclose(last) == 0 && written;
}

// In process 1 of a pid namespace of its own: a child of the game's (in a
// group of its own) reaped behind its back (a library's wait for it), its
// number given at once to a stranger, a child that leads a group of its own
// and ends with status 9 once asked, and then `ask`.
// What `ask` says of the child and the stranger's own status untouched:
// the exit status, 0 when all held, else a line on standard error.
int AfterTheNumberIsTakenAgain(std::function<bool(ZUtil::ChildProcess&)> const& ask)
{
    ZUtil::ChildProcess child;
    ZUtil::StartFunction([] { return 3; }, {{}, true}, child);
    pid_t const number = child.Pid();
    int status = 0;
    if (number <= 0 || ::waitpid(number, &status, 0) != number || !NextPidIs(number)) {
        std::fprintf(stderr, "the child could not be reaped behind its back\n");
        return 1;
    }
    // The stranger runs until it is asked, or a minute at most.
    int asked[2];
    if (::pipe(asked) != 0) {
        return 1;
    }
    pid_t const stranger = ::fork();
    if (stranger == 0) {
        ::close(asked[1]);
        pollfd untilAsked{asked[0], POLLIN, 0};
        ::poll(&untilAsked, 1, 60000);
        ::_exit(9);
    }
    ::close(asked[0]);
    // Leading a group of its own, as the child did.
    ::setpgid(stranger, stranger);
    if (stranger != number) {
        std::fprintf(stderr, "the number was not taken again: %d, then %d\n", number, stranger);
        return 1;
    }
    bool const told = ask(child);
    ::close(asked[1]);
    bool const strangersOwn = ::waitpid(stranger, &status, 0) == stranger && WIFEXITED(status) &&
                              WEXITSTATUS(status) == 9;
    if (!told || !strangersOwn) {
        std::fprintf(stderr, "%s\n", told ? "the stranger's status was taken" : "the child was mistaken for the stranger");
        return 1;
    }
    return 0;
}

// A child reaped by another, whose number a new process took at once, is
// reported gone, how not known: it is not taken to run, no status of the
// new process's is taken for its, and no signal meant for it reaches the
// new one.
TEST(ChildProcessTest, AChildReapedBehindItsBackIsGoneThoughANewProcessTookItsNumber)
{
    if (!CanMakePidNamespace()) {
        GTEST_SKIP() << "no pid namespace can be made here (it needs CAP_SYS_ADMIN), and with no other way to "
                        "give a number again at once";
    }
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Ask {
        char const* name;
        std::function<bool(ZUtil::ChildProcess&)> ask;
    };
    Ask const asks[] = {
        {"HasEnded", [](ZUtil::ChildProcess& child) { return child.HasEnded(); }},
        {"Reap",
         [](ZUtil::ChildProcess& child) {
             std::optional<ChildEnd> const end = child.Reap();
             return end && end->kind == ChildEnd::Kind::Unknown;
         }},
        {"WaitForEnd", [](ZUtil::ChildProcess& child) { return child.WaitForEnd().kind == ChildEnd::Kind::Unknown; }},
        // The stranger must still end with its own status.
        {"Signal",
         [](ZUtil::ChildProcess& child) {
             child.Signal(SIGKILL);
             return true;
         }},
        {"SignalGroup",
         [](ZUtil::ChildProcess& child) {
             child.SignalGroup(SIGKILL);
             return true;
         }},
    };
    for (Ask const& it : asks) {
        SCOPED_TRACE(it.name);
        EXPECT_EXIT(
            {
                if (::unshare(CLONE_NEWPID) != 0) {
                    std::fprintf(stderr, "no pid namespace\n");
                    ::_exit(1);
                }
                pid_t const first = ::fork();
                if (first == 0) {
                    ::_exit(AfterTheNumberIsTakenAgain(it.ask));
                }
                int status = 0;
                ::_exit(first > 0 && ::waitpid(first, &status, 0) == first && WIFEXITED(status)
                            ? WEXITSTATUS(status)
                            : 1);
            },
            testing::ExitedWithCode(0), "");
    }
}

} // namespace
