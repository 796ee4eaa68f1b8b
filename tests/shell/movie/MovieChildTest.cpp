// What the game reads of its movie decoder program while it waits on it:
// whether the game holds it up, and whether it may be running, so that only
// a decoder certainly idle counts towards its idle bound. A shell's script
// stands in rux-movie's place.
#include "shell/IntroRun.h"
#include "shell/movie/MovieChild.h"
#include "shell/movie/MovieIdleTime.h"
#include "shell/movie/library/MovieMessages.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using App::MovieActivity;
using App::MovieChild;
using App::MovieIdleTime;

// Two looks at the program a moment apart, and the idle time between them.
struct Span {
    MovieActivity from;
    MovieActivity to;
    std::chrono::nanoseconds idle;
};

Span LookTwice(MovieChild& child)
{
    MovieActivity const from = child.ReadActivity();
    std::this_thread::sleep_for(20ms);
    MovieActivity const to = child.ReadActivity();
    return {from, to, MovieIdleTime::Between(from, to)};
}

std::string CommandOf(pid_t pid)
{
    std::string command;
    std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), command);
    return command;
}

// Whether the program asleep is in the system call `call`.
bool SleepsIn(pid_t pid, long call)
{
    std::ifstream current("/proc/" + std::to_string(pid) + "/syscall");
    long number = -1;
    return current >> number && number == call && ShellTest::StateOf(pid) == 'S';
}

bool SleepsAsSleep(pid_t pid) { return CommandOf(pid) == "sleep" && ShellTest::StateOf(pid) == 'S'; }

class MovieChildTest : public testing::Test {
protected:
    // Starts `script` in the decoder's place, on an empty movie.
    std::unique_ptr<MovieChild> Start(std::string const& script)
    {
        std::string const program = m_Dir.File("decoder");
        std::ofstream(program) << "#!/bin/sh\n" << script << "\n";
        fs::permissions(program, fs::perms::owner_all);
        std::string const movie = m_Dir.File("movie.mp4");
        std::ofstream{movie};
        return std::make_unique<MovieChild>(program, movie, ::open(movie.c_str(), O_RDONLY | O_CLOEXEC), 64, 64);
    }

    TestSupport::TempDir m_Dir;
};

// A decoder blocked writing into a full answers' pipe waits for the game,
// which is not reading: it is held by the game, and none of that time is
// idle. Once the game has read the pipe, the same decoder asleep is idle.
TEST_F(MovieChildTest, ADecoderBlockedOnAFullAnswersPipeIsHeldByTheGameAndNotIdle)
{
    // More than any pipe holds, then asleep.
    std::string const answers = std::to_string(App::MovieMessages::ReplyFd);
    std::unique_ptr<MovieChild> const child = Start("printf '%1048576s' '' >&" + answers + "\nexec sleep 60");
    pid_t const pid = child->Pid();
    ASSERT_TRUE(ShellTest::WaitFor([&] { return SleepsIn(pid, SYS_write); }, 30s)) << "it never blocked writing";
    Span const held = LookTwice(*child);
    EXPECT_TRUE(held.from.heldByGame);
    EXPECT_TRUE(held.to.heldByGame);
    EXPECT_EQ(held.idle, 0ns);

    App::MovieMessages::MessageStream read;
    ASSERT_TRUE(ShellTest::WaitFor(
        [&] {
            child->ReadInto(read, std::chrono::steady_clock::now() + 10ms);
            return SleepsAsSleep(pid);
        },
        30s));
    while (child->ReadInto(read, std::chrono::steady_clock::now()) == MovieChild::Read::Bytes) {
    }
    Span const asleep = LookTwice(*child);
    EXPECT_FALSE(asleep.to.heldByGame);
    EXPECT_GT(asleep.idle, 0ns);
}

// A decoder whose threads the game cannot list (a /proc that does not show
// it, as in a chroot or a container whose /proc is not the game's) may be
// running for all the game knows: none of its time is idle. Listed, the
// same decoder asleep is idle. The game's /proc is emptied for one thread
// of the test only, in a mount namespace of its own.
TEST_F(MovieChildTest, ADecoderWhoseThreadsCannotBeListedIsTakenAsRunnableAndNeverIdle)
{
    std::unique_ptr<MovieChild> const child = Start("exec sleep 60");
    pid_t const pid = child->Pid();
    ASSERT_TRUE(ShellTest::WaitFor([&] { return SleepsAsSleep(pid); }, 30s));
    Span const listed = LookTwice(*child);
    EXPECT_FALSE(listed.to.runnable);
    EXPECT_GT(listed.idle, 0ns);

    int unshared = 0;
    std::string failed;
    std::optional<Span> unlisted;
    std::thread([&] {
        if (::unshare(CLONE_NEWNS) != 0) {
            unshared = errno;
            return;
        }
        // Private first, so that nothing mounted here reaches the machine's /proc.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0) {
            failed = std::strerror(errno);
            return;
        }
        if (::access(("/proc/" + std::to_string(pid) + "/task").c_str(), F_OK) == 0) {
            failed = "its threads are still listed";
            return;
        }
        unlisted = LookTwice(*child);
    }).join();
    if (unshared == EPERM) {
        GTEST_SKIP() << "a mount namespace of the test's own needs CAP_SYS_ADMIN";
    }
    ASSERT_EQ(unshared, 0) << std::strerror(unshared);
    ASSERT_TRUE(unlisted) << failed;
    EXPECT_TRUE(unlisted->from.runnable);
    EXPECT_TRUE(unlisted->to.runnable);
    EXPECT_EQ(unlisted->idle, 0ns);
}

} // namespace
