// The limit named when the system refuses a thread, met for real: a control
// group of the test's own with a small pids.max, a user's process limit; and
// none named where a filter refuses the thread with every limit far off.
#include "util/ResourceLimit.h"
#include "util/Thread.h"

#include "support/RefusedSystemCalls.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <list>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace {

namespace fs = std::filesystem;

// The folder of this process's control group in the hierarchy that holds
// the pids controller, where a group made in it has a pids.max of its own:
// the pids hierarchy of the older layout, or the unified one where its
// groups are given the controller. Empty where there is none.
fs::path PidsGroupFolder()
{
    std::string unified;
    for (ZUtil::PidsControlGroup const& place : ZUtil::PidsControlGroups()) {
        if (!place.unified) {
            return fs::path(place.hierarchy + place.group);
        }
        unified = place.hierarchy + place.group;
    }
    std::ifstream given(unified + "/cgroup.subtree_control");
    std::string control;
    std::getline(given, control);
    return !unified.empty() && (" " + control + " ").find(" pids ") != std::string::npos ? fs::path(unified)
                                                                                         : fs::path();
}

void Write(fs::path const& file, std::string const& text)
{
    std::ofstream out(file);
    out << text;
    out.flush();
    if (!out) {
        throw std::runtime_error("cannot write " + file.string());
    }
}

// A control group made for the test and taken away with it, once the
// processes put in it have ended.
class ControlGroup {
public:
    explicit ControlGroup(fs::path folder) : m_Folder(std::move(folder))
    {
        std::error_code error;
        m_Made = fs::create_directory(m_Folder, error);
    }
    ~ControlGroup()
    {
        if (m_Made) {
            // Emptied as its last process is reaped; a moment later on some kernels.
            for (int tries = 0; tries < 500 && ::rmdir(m_Folder.c_str()) != 0; ++tries) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
    }
    ControlGroup(ControlGroup const&) = delete;
    ControlGroup& operator=(ControlGroup const&) = delete;

    bool Made() const { return m_Made; }
    fs::path const& Folder() const { return m_Folder; }

private:
    fs::path m_Folder;
    bool m_Made = false;
};

// In a child: makes threads that wait, up to one more than `most`, until
// one is refused; says what the refusal said.
[[noreturn]] void MakeThreadsUntilRefused(int most)
{
    std::atomic<bool> done{false};
    std::list<ZUtil::Thread> waiting;
    try {
        for (int made = 0; made <= most; ++made) {
            waiting.emplace_back([&done] { done.wait(false); }, ZUtil::SmallStackBytes);
        }
        std::fprintf(stderr, "made all\n");
    } catch (ZUtil::ThreadRefusedException const& error) {
        std::fprintf(stderr, "refused: [%s]\n", error.what());
    }
    std::_Exit(0); // the waiting threads end with the process
}

// In a child: joins the group, whose pids.max is `most`, and makes threads
// until one is refused.
[[noreturn]] void MakeThreadsUntilRefusedIn(ControlGroup const& group, int most)
{
    try {
        Write(group.Folder() / "pids.max", std::to_string(most));
        Write(group.Folder() / "cgroup.procs", std::to_string(::getpid()));
    } catch (std::exception const& error) {
        std::fprintf(stderr, "no group joined: %s\n", error.what());
        std::_Exit(2);
    }
    MakeThreadsUntilRefused(most);
}

// A user id of the test's own, which no other process runs as.
uid_t UserOfItsOwn() { return static_cast<uid_t>(200000 + ::getpid() % 100000); }

// In a child: becomes a user of its own under a process limit (ulimit -u)
// of `most`, or stays the process's user with none where `most` is 0.
void BecomeAUserOfItsOwnUnder(rlim_t most)
{
    rlimit const limit{most, most};
    uid_t const user = UserOfItsOwn();
    if (most != 0 && (::setrlimit(RLIMIT_NPROC, &limit) != 0 || ::setresgid(user, user, user) != 0 ||
                      ::setresuid(user, user, user) != 0)) {
        std::fprintf(stderr, "no user of its own\n");
        std::_Exit(2);
    }
}

// A filter that refuses every new thread and process with EAGAIN, as a
// container's seccomp profile may, whatever the limits.
void RefuseEveryClone()
{
    if (!TestSupport::RefuseSystemCalls(__NR_clone, __NR_clone3, EAGAIN)) {
        std::fprintf(stderr, "no filter\n");
        std::_Exit(2);
    }
}

// A group full to its pids.max (its count reached, not passed: the kernel
// refuses the thread that would pass it) is the limit named, with its count.
TEST(ResourceLimitTest, AThreadRefusedForItsControlGroupsPidsMaxNamesIt)
{
    fs::path const parent = PidsGroupFolder();
    if (::geteuid() != 0 || parent.empty()) {
        GTEST_SKIP() << "making a control group with a pids.max needs root and the pids controller given to the "
                        "groups under this process's own (in the pids hierarchy, or the unified one)";
    }
    ControlGroup const group(parent / ("rux-test-" + std::to_string(::getpid())));
    if (!group.Made()) {
        GTEST_SKIP() << "no control group can be made in " << parent << " (a read-only /sys/fs/cgroup?)";
    }
    // A fork of this process, which runs nothing else: the group counts it
    // and the threads it makes.
    GTEST_FLAG_SET(death_test_style, "fast");
    constexpr int Most = 6;
    EXPECT_EXIT(MakeThreadsUntilRefusedIn(group, Most), testing::ExitedWithCode(0),
                "refused: \\[the process limit of its control group \\(pids\\.max\\) is reached \\(" +
                    std::to_string(Most) + " processes and threads\\): raise it\\]");
}

// A user's process limit met (run as a user of its own, which nothing else
// runs as, so that the count is the test's alone) is named with its value.
TEST(ResourceLimitTest, AThreadRefusedForItsUsersProcessLimitNamesIt)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "a process limit binds only another user than root, and only root can become one";
    }
    GTEST_FLAG_SET(death_test_style, "fast");
    constexpr int Most = 6;
    auto const underTheLimit = [] {
        BecomeAUserOfItsOwnUnder(Most);
        MakeThreadsUntilRefused(Most);
    };
    EXPECT_EXIT(underTheLimit(), testing::ExitedWithCode(0),
                "refused: \\[the process limit \\(ulimit -u\\) of this user is reached \\(" + std::to_string(Most) +
                    " processes and threads\\): raise it, or end some of the user's programs\\]");
}

// A thread that a filter refuses with EAGAIN, as the kernel refuses one
// for a limit, with every limit far from its count, is said to be refused
// by the system, naming no limit: neither the user's ulimit -u (a user of
// its own, which runs this process alone, under thousands; or under 40 with
// 30 threads running, a quarter of it free, where a limit counts as reached
// only within a twentieth of it) nor the system's.
TEST(ResourceLimitTest, AThreadRefusedWithEveryLimitFarOffNamesNone)
{
    // As high as the process may set it.
    rlimit given{};
    ::getrlimit(RLIMIT_NPROC, &given);
    rlim_t const farOff = std::min<rlim_t>(given.rlim_max, 100000);
    struct Case {
        rlim_t most; // 0: the test's user, under its own limits
        int running; // threads of the user's as the filter comes
    };
    GTEST_FLAG_SET(death_test_style, "fast");
    for (Case const c : {Case{0, 1}, Case{farOff, 1}, Case{40, 30}}) {
        if (c.most != 0 && (::geteuid() != 0 || c.most < 40)) {
            continue; // only root can become a user of its own, and the limit must leave it room
        }
        SCOPED_TRACE(c.most != 0 ? "as a user of its own, under a ulimit -u of " + std::to_string(c.most) + " with " +
                                       std::to_string(c.running) + " threads running"
                                 : std::string("as the test's user"));
        auto const refused = [c] {
            BecomeAUserOfItsOwnUnder(c.most);
            std::atomic<bool> done{false};
            std::list<ZUtil::Thread> waiting;
            for (int made = 1; made < c.running; ++made) {
                waiting.emplace_back([&done] { done.wait(false); }, ZUtil::SmallStackBytes);
            }
            RefuseEveryClone();
            MakeThreadsUntilRefused(1);
        };
        EXPECT_EXIT(refused(), testing::ExitedWithCode(0),
                    "refused: \\[the system refuses it \\(Resource temporarily unavailable\\)\\]");
    }
}

} // namespace
