// The limit named when the system refuses a thread, met for real: a control
// group of the test's own with a small pids.max.
#include "util/ResourceLimit.h"
#include "util/Thread.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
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

// In a child: joins the group, whose pids.max is `most`, and makes threads
// that wait until one is refused; says what the refusal said.
[[noreturn]] void MakeThreadsUntilRefusedIn(ControlGroup const& group, int most)
{
    try {
        Write(group.Folder() / "pids.max", std::to_string(most));
        Write(group.Folder() / "cgroup.procs", std::to_string(::getpid()));
    } catch (std::exception const& error) {
        std::fprintf(stderr, "no group joined: %s\n", error.what());
        std::_Exit(2);
    }
    std::atomic<bool> done{false};
    std::list<ZUtil::Thread> waiting;
    try {
        for (int made = 0; made <= most; ++made) {
            waiting.emplace_back([&done] { done.wait(false); }, ZUtil::SmallStackBytes);
        }
        std::fprintf(stderr, "made all\n");
    } catch (ZUtil::ThreadRefusedException const& error) {
        std::fprintf(stderr, "refused: %s\n", error.what());
    }
    std::_Exit(0); // the waiting threads end with the process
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
                "refused: the process limit of its control group \\(pids\\.max\\) is reached \\(" +
                    std::to_string(Most) + " processes and threads\\): raise it");
}

} // namespace
