// A child of the game's begins as a fresh program would, whatever the game
// blocks, ignores or catches, whether a program or a function runs in it:
// no signal blocked, every one at its default but an ignored interrupt,
// quit or hang-up; only the descriptors handed to it besides 0, 1 and 2;
// a process group of its own when asked. Read from outside, in /proc.
#include "support/SignalAction.h"
#include "util/ChildLaunch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

std::uint64_t Bit(int signal) { return std::uint64_t{1} << (signal - 1); }

// A field of the process's /proc status, as a mask.
std::uint64_t StatusMask(pid_t pid, std::string const& field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stoull(line.substr(field.size() + 1), nullptr, 16);
        }
    }
    return ~std::uint64_t{0};
}

std::string Target(fs::path const& link)
{
    std::error_code error;
    return fs::read_symlink(link, error).string();
}

// The process's descriptors, each with what it is open on.
std::set<std::pair<int, std::string>> Descriptors(pid_t pid)
{
    std::set<std::pair<int, std::string>> open;
    for (auto const& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        open.emplace(std::stoi(entry.path().filename().string()), Target(entry.path()));
    }
    return open;
}

// The signals blocked on this thread while the object lives.
class Blocked {
public:
    explicit Blocked(std::initializer_list<int> signals)
    {
        sigset_t set;
        sigemptyset(&set);
        for (int const signal : signals) {
            sigaddset(&set, signal);
        }
        pthread_sigmask(SIG_BLOCK, &set, &m_Before);
    }
    ~Blocked() { pthread_sigmask(SIG_SETMASK, &m_Before, nullptr); }
    Blocked(Blocked const&) = delete;
    Blocked& operator=(Blocked const&) = delete;

private:
    sigset_t m_Before;
};

extern "C" void Caught(int) {}

struct Case {
    char const* name;
    bool program;
    bool ownGroup;
};

// What a child began with, as /proc shows it.
struct Begun {
    std::uint64_t blocked = 0;
    std::uint64_t ignored = 0;
    std::uint64_t caught = 0;
    std::set<std::pair<int, std::string>> descriptors;
    pid_t group = 0;

    bool operator==(Begun const&) const = default;
};

// The standard signals: glibc keeps the two after them for itself.
constexpr std::uint64_t Standard = (std::uint64_t{1} << 31) - 1;

Begun BegunBy(pid_t pid)
{
    return {StatusMask(pid, "SigBlk"), StatusMask(pid, "SigIgn") & Standard, StatusMask(pid, "SigCgt") & Standard,
            Descriptors(pid), ::getpgid(pid)};
}

TEST(ChildLaunchTest, AChildBeginsAsAFreshProgramWithOnlyTheDescriptorsHandedToIt)
{
    for (Case const c : {Case{"program", true, true}, Case{"program in the game's group", true, false},
                         Case{"function", false, false}, Case{"function in a group of its own", false, true}}) {
        SCOPED_TRACE(c.name);
        int handed[2];
        ASSERT_EQ(::pipe2(handed, O_CLOEXEC), 0);
        // Left open across exec: the child must not have it all the same.
        int const stray = ::open("/dev/null", O_RDONLY);
        ASSERT_GE(stray, 0);
        ZUtil::ChildProcess child;
        {
            Blocked const blocked{SIGALRM, SIGUSR1, SIGSEGV};
            TestSupport::SignalAction const interrupt(SIGINT, SIG_IGN);
            TestSupport::SignalAction const hangUp(SIGHUP, Caught);
            TestSupport::SignalAction const brokenPipe(SIGPIPE, SIG_IGN);
            TestSupport::SignalAction const children(SIGCHLD, SIG_IGN);
            TestSupport::SignalAction const user(SIGUSR2, SIG_IGN);
            TestSupport::SignalAction const terminate(SIGTERM, Caught);
            ZUtil::ChildSetup const setup{{{STDOUT_FILENO, ZUtil::NullDevice}, {5, handed[1]}}, c.ownGroup};
            int const failed =
                c.program ? ZUtil::StartProgram({{"/bin/sleep", "600"}, false, std::nullopt}, setup, child)
                          : ZUtil::StartFunction(
                                [] {
                                    for (;;) {
                                        ::pause();
                                    }
                                    return 0;
                                },
                                setup, child);
            ASSERT_EQ(failed, 0);
        }
        Begun expected{0, Bit(SIGINT), 0, {{STDOUT_FILENO, "/dev/null"}}, c.ownGroup ? child.Pid() : ::getpgrp()};
        expected.descriptors.emplace(5, Target("/proc/self/fd/" + std::to_string(handed[1])));
        for (int const own : {STDIN_FILENO, STDERR_FILENO}) {
            if (std::string const target = Target("/proc/self/fd/" + std::to_string(own)); !target.empty()) {
                expected.descriptors.emplace(own, target);
            }
        }
        ::close(handed[0]);
        ::close(handed[1]);
        ::close(stray);
        // Seen once it has begun: the program's loader has closed what it
        // opened, the function's fork has set itself up.
        auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        Begun seen = BegunBy(child.Pid());
        while (!(seen == expected) && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            seen = BegunBy(child.Pid());
        }
        EXPECT_EQ(seen.blocked, expected.blocked);
        EXPECT_EQ(seen.ignored, expected.ignored);
        EXPECT_EQ(seen.caught, expected.caught);
        EXPECT_EQ(seen.descriptors, expected.descriptors);
        EXPECT_EQ(seen.group, expected.group);

        child.Signal(SIGKILL);
        ZUtil::ChildEnd const end = child.WaitForEnd();
        EXPECT_EQ(end.kind, ZUtil::ChildEnd::Kind::Signalled);
        EXPECT_EQ(end.code, SIGKILL);
    }
}

TEST(ChildLaunchTest, AProgramThatCannotBeStartedIsAnErrorAndNoChild)
{
    ZUtil::ChildProcess child;
    EXPECT_EQ(ZUtil::StartProgram({{"/nonexistent/program"}, false, std::nullopt}, {}, child), ENOENT);
    EXPECT_EQ(child.Pid(), -1);
    EXPECT_EQ(ZUtil::StartProgram({{"no-such-program-on-the-path"}, true, std::nullopt}, {}, child), ENOENT);
    EXPECT_EQ(child.Pid(), -1);
}

} // namespace
