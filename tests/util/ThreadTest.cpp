// The game's threads: run with the stack asked for, joined or left; and a
// thread the system refuses is an error naming the limit that was reached.
#include "util/Thread.h"

#include "util/ResourceLimit.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/resource.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

namespace {

using ZUtil::Thread;

TEST(ThreadTest, AThreadRunsWithTheStackAskedForAndIsJoinedOrLeft)
{
    std::size_t stack = 0;
    Thread small(
        [&stack] {
            pthread_attr_t attributes;
            ::pthread_getattr_np(::pthread_self(), &attributes);
            ::pthread_attr_getstacksize(&attributes, &stack);
            ::pthread_attr_destroy(&attributes);
        },
        ZUtil::SmallStackBytes);
    EXPECT_TRUE(small.Joinable());
    small.Join();
    EXPECT_FALSE(small.Joinable());
    EXPECT_GE(stack, ZUtil::SmallStackBytes);
    EXPECT_LT(stack, ZUtil::SmallStackBytes * 2);

    std::atomic<bool> ran{false};
    {
        Thread moved;
        moved = Thread([&ran] { ran = true; }, 0);
    } // joined as it goes
    EXPECT_TRUE(ran);

    std::atomic<bool> left{false};
    Thread::Detached([&left] { left = true; }, ZUtil::SmallStackBytes);
    for (int i = 0; i < 5000 && !left; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(left);
}

long VmSizeBytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmSize:", 0) == 0) {
            return std::stol(line.substr(7)) * 1024;
        }
    }
    return -1;
}

// The threads the process runs now, as /proc counts them.
int ThreadCount()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Threads:", 0) == 0) {
            return std::stoi(line.substr(8));
        }
    }
    return -1;
}

// A detached thread's stack is given back as it ends (kept for the next
// thread, or unmapped): many of them, one after another, take the address
// space of a few stacks at most, not of one each.
TEST(ThreadTest, DetachedThreadsLeaveNoStackBehindOnceEnded)
{
    int const threadsBefore = ThreadCount();
    // Each made once the one before has ended, as the kernel sees it.
    auto const runDetached = [threadsBefore](int count) {
        for (int made = 0; made < count; ++made) {
            Thread::Detached([] {}, ZUtil::SmallStackBytes);
            auto const until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (ThreadCount() > threadsBefore) {
                if (std::chrono::steady_clock::now() >= until) {
                    return false;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        return true;
    };
    // The first threads take what the process then keeps for all the next
    // ones: a malloc arena of 64 MB, a stack in the C library's cache.
    ASSERT_TRUE(runDetached(4));
    long const before = VmSizeBytes();
    constexpr int Threads = 256;
    ASSERT_TRUE(runDetached(Threads)) << "a thread never ended";
    long const grown = VmSizeBytes() - before;
    EXPECT_LT(grown, static_cast<long>(Threads * ZUtil::SmallStackBytes / 4))
        << "the address space grew by " << (grown >> 20) << " MB";
}

// In a child: an address-space limit that leaves no room for a stack of
// 8 MB; says what the refusal said.
[[noreturn]] void MakeAThreadPastTheAddressSpaceLimit()
{
    long const used = VmSizeBytes();
    rlimit const limit{static_cast<rlim_t>(used + (2 << 20)), static_cast<rlim_t>(used + (2 << 20))};
    if (used < 0 || ::setrlimit(RLIMIT_AS, &limit) != 0) {
        std::fprintf(stderr, "no limit set\n");
        std::_Exit(2);
    }
    try {
        Thread([] {}, std::size_t{8} << 20).Join();
        std::fprintf(stderr, "made\n");
    } catch (ZUtil::ThreadRefusedException const& error) {
        std::fprintf(stderr, "refused: %s\n", error.what());
    }
    std::_Exit(0);
}

TEST(ThreadTest, AThreadRefusedForTheAddressSpaceLimitNamesIt)
{
#ifdef RUX_SANITIZED
    GTEST_SKIP() << "a sanitizer build reserves terabytes of address space for its shadow memory";
#endif
    // In a fresh process: one that made threads before keeps their stacks
    // for its next ones, which then take no more address space.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(MakeAThreadPastTheAddressSpaceLimit(), testing::ExitedWithCode(0),
                "refused: the address-space limit \\(ulimit -v\\) is reached \\([0-9]+ kB\\): raise it");
}

TEST(ThreadTest, AnErrorOtherThanALimitIsTheSystemsOwn)
{
    EXPECT_EQ(ZUtil::WhyRefused(EINVAL), "the system refuses it (Invalid argument)");
}

} // namespace
