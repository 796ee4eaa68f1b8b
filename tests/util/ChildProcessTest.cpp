// The game's own children: each one's end is told as it was, and a child
// reaped by another (the system, where SIGCHLD is ignored) counts as ended,
// how not known, and is never waited for in vain.
#include "support/SignalAction.h"
#include "util/ChildLaunch.h"
#include "util/ChildProcess.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <optional>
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

} // namespace
