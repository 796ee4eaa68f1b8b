// The game under the limits a player's system may set on it, from outside:
// a process that sets them on itself, then runs the game. A limit on
// threads (the process limit, ulimit -u; the address space, ulimit -v) never
// aborts the game: a thread it needs and cannot make ends the run with a
// line naming the limit and the closing line; one for a part it can do
// without (the intro, the music) leaves that part out, saying why.
#include "shell/IntroRun.h"

#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
// After gtest: X11's headers define None and Bool.
#include "shell/VirtualDisplay.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ShellTest::SampleBundle;
using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// What a limited process is: its limits, and the user it runs as.
struct Limits {
    std::optional<rlim_t> addressSpace; // bytes
    std::optional<rlim_t> processes;
    std::optional<uid_t> user;
};

struct Ran {
    int status = -1; // 128 + the signal for one that ended it
    std::string printed;
};

// Runs argv in a child that sets `limits` on itself first. Everything is
// made before the fork: the child only makes calls that are safe there.
Ran RunLimited(std::vector<std::string> const& argv, std::vector<std::string> const& environment, Limits const& limits,
               fs::path const& printed)
{
    std::vector<char*> args;
    for (std::string const& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    std::vector<std::string> entries = environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        entries.emplace_back(*entry);
    }
    std::vector<char*> envp;
    for (std::string& entry : entries) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::string const output = printed.string();
    pid_t const child = ::fork();
    if (child == 0) {
        int const out = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(out, STDERR_FILENO) < 0) {
            ::_exit(120);
        }
        rlimit limit{};
        if (limits.addressSpace) {
            limit = {*limits.addressSpace, *limits.addressSpace};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) {
                ::_exit(121);
            }
        }
        if (limits.processes) {
            limit = {*limits.processes, *limits.processes};
            if (::setrlimit(RLIMIT_NPROC, &limit) != 0) {
                ::_exit(121);
            }
        }
        if (limits.user && (::setgroups(0, nullptr) != 0 || ::setgid(*limits.user) != 0 || ::setuid(*limits.user) != 0)) {
            ::_exit(122);
        }
        ::execve(args[0], args.data(), envp.data());
        ::_exit(127);
    }
    Ran ran;
    auto const until = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    int status = 0;
    while (child > 0 && ::waitpid(child, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= until) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ran.printed = ShellTest::FileBytes(printed);
    return ran;
}

std::vector<std::string> GameRun(fs::path const& documents, int frames,
                                 fs::path const& program = fs::path(RUX_BINARY_DIR) / "src/rux",
                                 fs::path const& bundle = SampleBundle)
{
    return {program.string(), "--headless", "--frames", std::to_string(frames), "--bundle", bundle.string(),
            "--documents", documents.string()};
}

// A copy of the built game, its decoder and the sample game in `folder`,
// which another user can reach where the build cannot be (a private
// folder above it).
void CopyTheGameInto(fs::path const& folder)
{
    fs::create_directories(folder);
    ShellTest::LinkOrCopy(fs::path(RUX_BINARY_DIR) / "src/rux", folder / "rux");
    ShellTest::LinkOrCopy(fs::path(RUX_BINARY_DIR) / "src/rux-movie", folder / "rux-movie");
    for (auto const& entry : fs::recursive_directory_iterator(SampleBundle)) {
        fs::path const to = folder / "bundle" / fs::relative(entry.path(), SampleBundle);
        if (entry.is_directory()) {
            fs::create_directories(to);
        } else {
            ShellTest::LinkOrCopy(entry.path(), to);
        }
    }
}

// A user that runs no process now, so that the process limit counts the
// game's alone.
std::optional<uid_t> UnusedUser()
{
    std::set<uid_t> running;
    std::error_code error;
    for (fs::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        std::istringstream uid(ShellTest::Field(ShellTest::StatusOf(it->path() / "status"), "Uid"));
        uid_t real = 0;
        if (uid >> real) {
            running.insert(real);
        }
    }
    for (uid_t user = 64999; user > 60000; --user) {
        if (running.count(user) == 0) {
            return user;
        }
    }
    return std::nullopt;
}

// The lines of a run that say something could not be made.
std::vector<std::string> RefusalLines(std::string const& printed)
{
    std::vector<std::string> lines;
    std::istringstream in(printed);
    for (std::string line; std::getline(in, line);) {
        if (line.find("cannot be made") != std::string::npos) {
            lines.push_back(line);
        }
    }
    return lines;
}

class LimitsRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(SampleBundle / "Media/project.pgame")) {
            GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
        }
    }

    TestSupport::TempDir m_Dir;
};

// A headless run reserved 1.9 GB of address space, a window run 3.1 GB,
// most of it malloc arenas of their threads (the GL's, the sound's), and a
// limit of 1 GB aborted them as they made the game thread. Now the intro
// and the game play, headless and in a window.
TEST_F(LimitsRunTest, AnAddressSpaceLimitOfOneGigabytePlaysTheIntroAndTheGame)
{
#ifdef RUX_SANITIZED
    GTEST_SKIP() << "a sanitizer build reserves terabytes of address space for its shadow memory";
#endif
    Limits limits;
    limits.addressSpace = rlim_t{1} << 30;
    Ran const ran = RunLimited(GameRun(m_Dir.File("docs"), 300), {}, limits, m_Dir.File("printed.txt"));
    EXPECT_EQ(ran.status, 0) << ran.printed;
    EXPECT_THAT(ShellTest::LastLine(ran.printed), StartsWith("Headless run of "));
    EXPECT_THAT(ran.printed, Not(HasSubstr("Movie ")));
    EXPECT_THAT(ran.printed, Not(HasSubstr("cannot be made")));

    std::string const xvfb = ShellTest::FindProgram("Xvfb");
    if (xvfb.empty()) {
        GTEST_SKIP() << "Xvfb is not installed (Debian package xvfb, installed by tools/install-deps.sh): "
                        "no window run";
    }
    ShellTest::VirtualDisplay const display(xvfb);
    ASSERT_FALSE(display.Display().empty()) << "Xvfb did not start";
    std::vector<std::string> window = GameRun(m_Dir.File("window-docs"), 300);
    window[1] = "--size=480x320";
    Ran const windowRan =
        RunLimited(window, ShellTest::WindowEnvironment(display), limits, m_Dir.File("window-printed.txt"));
    EXPECT_EQ(windowRan.status, 0) << windowRan.printed;
    EXPECT_THAT(ShellTest::LastLine(windowRan.printed), StartsWith("Window run of "));
    EXPECT_THAT(windowRan.printed, Not(HasSubstr("Movie ")));
    EXPECT_THAT(windowRan.printed, Not(HasSubstr("cannot be made")));
}

// Run as a user of its own, from a copy of the game that user can reach,
// under process limits from one where the game thread cannot be made to
// some where only the intro's and the music's threads cannot (which limit
// stops which thread depends on the machine's processors, the GL making a
// thread for each): every run ends with its closing line, never aborted;
// one that ends early says, naming the limit, which thread it could not
// make; and each part left out says so too.
TEST_F(LimitsRunTest, UnderAProcessLimitEachThreadNotMadeIsNamedWithTheLimitAndTheRunEndsWithItsClosingLine)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a process limit binds only another user than root, and only root can run as one";
    }
    std::optional<uid_t> const user = UnusedUser();
    if (!user) {
        GTEST_SKIP() << "every user id from 60001 to 64999 runs a process: none to run the game alone";
    }
    ASSERT_EQ(::chmod(m_Dir.Path().c_str(), 0711), 0);
    fs::path const game = m_Dir.File("game");
    CopyTheGameInto(game);
    Limits reach;
    reach.user = user;
    Ran const reached = RunLimited({"/bin/sh", "-c", "test -x '" + (game / "rux").string() + "' && test -r '" +
                                                         (game / "bundle/Media/project.pgame").string() + "'"},
                                   {}, reach, m_Dir.File("reach.txt"));
    if (reached.status != 0) {
        GTEST_SKIP() << "the test's temporary folder cannot be reached by another user (a folder above it is "
                        "private)";
    }
    for (rlim_t const processes : {5, 12, 16, 20, 24, 28}) {
        SCOPED_TRACE("ulimit -u " + std::to_string(processes));
        fs::path const folder = m_Dir.File("run-" + std::to_string(processes));
        fs::create_directory(folder);
        ASSERT_EQ(::chown(folder.c_str(), *user, *user), 0);
        Limits limits;
        limits.user = user;
        limits.processes = processes;
        std::vector<std::string> environment = ShellTest::GameEnvironment();
        environment.push_back("HOME=" + folder.string());
#ifdef RUX_SANITIZED
        // The leak check runs in a process of its own, which the limit refuses.
        environment[0] += ":detect_leaks=0";
#endif
        Ran const ran = RunLimited(GameRun(folder / "docs", 120, game / "rux", game / "bundle"), environment, limits,
                                   m_Dir.File("printed.txt"));
        ASSERT_TRUE(ran.status == 0 || ran.status == 1) << ran.printed;
        EXPECT_THAT(ShellTest::LastLine(ran.printed), StartsWith("Headless run of ")) << ran.printed;
        EXPECT_THAT(ran.printed, Not(HasSubstr("terminate called")));
        for (std::string const& line : RefusalLines(ran.printed)) {
            EXPECT_THAT(line, HasSubstr("the process limit (ulimit -u) of this user is reached (" +
                                        std::to_string(processes) + " processes and threads)"));
        }
        if (ran.status == 1) {
            EXPECT_THAT(RefusalLines(ran.printed), testing::Not(testing::IsEmpty())) << ran.printed;
        }
        if (processes == 5) {
            EXPECT_EQ(ran.status, 1) << "five cannot hold the GL's threads and the game's";
        }
    }
}

} // namespace
