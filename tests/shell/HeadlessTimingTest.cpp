// A headless run of the sample game gives the same frames from frame 0 on,
// however the program's threads happen to be scheduled: the intro asks for
// its movie in its first frame, while the main thread is still starting the
// game, so any slack there would move the movie and everything after it.
#include "ProcessHelpers.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int Frames = 20;

// Busy threads pinned to one processor for as long as they live.
class ProcessorHogs {
public:
    ProcessorHogs(int processor, int count)
    {
        for (int i = 0; i < count; ++i) {
            m_Threads.emplace_back([this, processor] {
                cpu_set_t set;
                CPU_ZERO(&set);
                CPU_SET(processor, &set);
                sched_setaffinity(0, sizeof set, &set);
                while (!m_Stop.load(std::memory_order_relaxed)) {
                }
            });
        }
    }
    ~ProcessorHogs()
    {
        m_Stop = true;
        for (std::thread& thread : m_Threads) {
            thread.join();
        }
    }
    ProcessorHogs(ProcessorHogs const&) = delete;
    ProcessorHogs& operator=(ProcessorHogs const&) = delete;

private:
    std::atomic<bool> m_Stop{false};
    std::vector<std::thread> m_Threads;
};

// Pins the calling thread to one processor for a scope, so a child it starts
// inherits the pin.
class PinnedHere {
public:
    explicit PinnedHere(int processor)
    {
        sched_getaffinity(0, sizeof m_Saved, &m_Saved);
        cpu_set_t set;
        CPU_ZERO(&set);
        CPU_SET(processor, &set);
        sched_setaffinity(0, sizeof set, &set);
    }
    ~PinnedHere() { sched_setaffinity(0, sizeof m_Saved, &m_Saved); }
    PinnedHere(PinnedHere const&) = delete;
    PinnedHere& operator=(PinnedHere const&) = delete;

private:
    cpu_set_t m_Saved;
};

int LastAllowedProcessor()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    sched_getaffinity(0, sizeof set, &set);
    int last = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &set)) {
            last = cpu;
        }
    }
    return last;
}

class HeadlessTimingTest : public testing::Test {
protected:
    // Every frame of the run's first Frames, as PNG bytes.
    // hogs: busy threads sharing the program's one processor, or 0 to leave
    // the program alone.
    std::vector<std::string> Run(std::string const& name, int hogs)
    {
        std::string const shots = m_Dir.File(name);
        std::vector<std::string> const argv{RUX_BINARY_DIR "/src/rux", "--headless", "--size", "480x320",
                                            "--frames", std::to_string(Frames), "--screenshot", shots + "@1",
                                            "--documents", m_Dir.File(name + "-docs")};
        ShellTest::OutputTo quiet("/dev/null");
        int status = -1;
        if (hogs > 0) {
            // The whole program shares one processor with busy threads, so
            // its threads keep losing the processor, each at other times.
            int const processor = LastAllowedProcessor();
            ProcessorHogs busy(processor, hogs);
            std::unique_ptr<ShellTest::Child> game;
            {
                PinnedHere pin(processor);
                game = std::make_unique<ShellTest::Child>(argv, std::vector<std::string>{}, quiet.Get());
            }
            status = game->Wait(std::chrono::seconds(100));
        } else {
            ShellTest::Child game(argv, {}, quiet.Get());
            status = game.Wait(std::chrono::seconds(100));
        }
        EXPECT_EQ(status, 0) << name;
        std::vector<std::string> frames;
        for (int frame = 1; frame <= Frames; ++frame) {
            frames.push_back(ShellTest::FileBytes(ShellTest::FramePath(shots, frame)));
        }
        return frames;
    }

    TestSupport::TempDir m_Dir;
};

TEST_F(HeadlessTimingTest, TheIntroGivesTheSameFramesFromFrameZeroOnAnIdleAndACrowdedProcessor)
{
    if (!fs::exists(RUX_BINARY_DIR "/bundle/Media/Video/intro.mp4")) {
        GTEST_SKIP() << "the sample game is not built into " RUX_BINARY_DIR "/bundle: nothing to run";
    }
    std::vector<std::string> const idle = Run("idle", 0);
    for (std::size_t i = 0; i < idle.size(); ++i) {
        ASSERT_FALSE(idle[i].empty()) << "frame " << i + 1 << " was not written";
    }
    EXPECT_NE(idle.front(), idle.back()) << "the intro's level gives way to its movie";
    // Several crowded runs: where the threads' order decides a frame, one
    // run alone may happen to fall as the idle one did.
    for (int hogs = 1; hogs <= 4; ++hogs) {
        std::vector<std::string> const crowded = Run("crowded-" + std::to_string(hogs), hogs);
        for (std::size_t i = 0; i < idle.size(); ++i) {
            EXPECT_EQ(idle[i], crowded[i]) << "frame " << i + 1 << " differs with " << hogs << " busy threads";
        }
    }
}

} // namespace
