// The game's own children, told apart from the orphans it reaps as process 1
// of its pid namespace: each own child's end is told as it was, and never
// waited for in vain.
#include "util/ChildProcess.h"
#include "util/OrphanReaper.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

namespace {

using ZUtil::ChildEnd;

// A child that ends with the status once `after` has passed, started as the
// game's own, adopted `late` after it started (a busy machine's delay).
ZUtil::ChildProcess OwnChild(int status, std::chrono::milliseconds after = {},
                             std::chrono::milliseconds late = {})
{
    ZUtil::ChildStart start;
    pid_t const pid = ::fork();
    if (pid == 0) {
        std::this_thread::sleep_for(after);
        ::_exit(status);
    }
    std::this_thread::sleep_for(late);
    return start.Adopt(pid);
}

bool IsZombie(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(stat, text);
    std::size_t const state = text.rfind(')');
    return state != std::string::npos && text.compare(state + 1, 3, " Z ") == 0;
}

void WaitUntilZombie(pid_t pid)
{
    auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!IsZombie(pid) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(IsZombie(pid));
}

// SIGCHLD at the action given while the object lives.
class ChildSignal {
public:
    explicit ChildSignal(void (*action)(int))
    {
        struct sigaction set {};
        set.sa_handler = action;
        sigemptyset(&set.sa_mask);
        ::sigaction(SIGCHLD, &set, &m_Before);
    }
    ~ChildSignal() { ::sigaction(SIGCHLD, &m_Before, nullptr); }

private:
    struct sigaction m_Before {};
};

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
    ChildSignal const ignored(SIG_IGN);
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

// The first ended child the kernel shows is the game's own here, which the
// reaper leaves: the orphan behind it is reaped all the same.
TEST(OrphanReaperTest, OrphansAreReapedAndTheGamesOwnChildrenNever)
{
    ZUtil::ChildProcess own = OwnChild(7);
    WaitUntilZombie(own.Pid());
    pid_t const stray = ::fork();
    if (stray == 0) {
        ::_exit(0);
    }
    WaitUntilZombie(stray);

    EXPECT_EQ(ZUtil::ReapOrphans(), 1);
    siginfo_t info{};
    EXPECT_NE(::waitid(P_PID, static_cast<id_t>(stray), &info, WEXITED | WNOHANG), 0) << "the orphan is left";
    EXPECT_EQ(errno, ECHILD);
    std::optional<ChildEnd> const end = own.Reap();
    ASSERT_TRUE(end) << "the game's own child was taken";
    EXPECT_TRUE(end->ExitedWith(7));
}

// A reaper that runs all the while never takes a child that ends as it
// starts, before it is adopted.
TEST(OrphanReaperTest, AChildIsNeverTakenBetweenItsStartAndItsAdoption)
{
    std::atomic<bool> done{false};
    std::thread reaper([&] {
        while (!done) {
            ZUtil::ReapOrphans();
            std::this_thread::yield();
        }
    });
    int told = 0;
    for (int child = 0; child < 20; ++child) {
        told += OwnChild(5, {}, std::chrono::milliseconds(20)).WaitForEnd().ExitedWith(5) ? 1 : 0;
    }
    done = true;
    reaper.join();
    EXPECT_EQ(told, 20);
}

} // namespace
