// The audio device probe, a child the game forks as its sound starts, ends
// with the game however the game ends. A sound configuration that never
// answers (a fifo no one writes) holds the probe while the game is killed.
#include "ProcessHelpers.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "VirtualDisplay.h"

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

// Whether the process is gone (or a zombie about to be reaped).
bool Ended(pid_t pid)
{
    std::string const stat = ShellTest::FileBytes("/proc/" + std::to_string(pid) + "/stat");
    auto const close = stat.rfind(')');
    return close == std::string::npos || stat.compare(close + 1, 3, " Z ") == 0;
}

TEST(DeviceProbeRunTest, AProbeTakesNoQuitHandlerAndEndsWithItsGameKilledWhileItWaits)
{
    std::string const binary = RUX_BINARY_DIR;
    if (!fs::exists(binary + "/bundle/Media/project.pgame")) {
        GTEST_SKIP() << "the sample game is not built into " << binary << "/bundle: nothing to run";
    }
    TestSupport::TempDir dir;
    ASSERT_EQ(::mkfifo(dir.File("alsoft.conf").c_str(), 0644), 0);
    ShellTest::Child game({binary + "/src/rux", "--headless", "--documents", dir.File("docs"), "--frames", "240"},
                          {"ALSOFT_CONF=" + dir.File("alsoft.conf")}, ShellTest::OutputTo("/dev/null").Get());
    ASSERT_TRUE(game.Started());
    pid_t probe = 0;
    ASSERT_TRUE(ShellTest::WaitFor(
        [&] {
            std::vector<pid_t> const children = ShellTest::ChildrenOf(game.Pid());
            probe = children.empty() ? 0 : children.front();
            return probe != 0 || !game.Running();
        },
        std::chrono::seconds(60), std::chrono::milliseconds(1)));
    ASSERT_NE(probe, 0) << "the game ended without probing its sound device";
    // SIGINT and SIGTERM at their defaults once the probe has begun (a
    // moment after the fork): the game's quit handler would keep the probe
    // from ending on them. The game gives up on it only after 5 s.
    EXPECT_TRUE(ShellTest::WaitFor([&] { return !Ended(probe) && !ShellTest::QuitHandlerInstalled(probe); },
                                   std::chrono::seconds(3), std::chrono::milliseconds(1)))
        << "the probe kept the game's quit handler";

    game.Signal(SIGKILL);
    EXPECT_EQ(game.Wait(std::chrono::seconds(60)), 128 + SIGKILL);
    EXPECT_TRUE(ShellTest::WaitFor([&] { return Ended(probe); }, std::chrono::seconds(60)))
        << "the probe outlived its game";
    if (!Ended(probe)) {
        ::kill(probe, SIGKILL); // never left behind by a failing run
    }
}

} // namespace
