// A sound output lost mid-game (its sound server ended, its card unplugged)
// is said once, as the line at start says that no device opened, and the
// game plays on silently: whether the device says it is lost or only stops
// taking sound. An output that takes sound, silence too, is never said lost.
#include "PlayingGame.h"

#include "audio/OutputLossWatch.h"
#include "services/MainThreadQueue.h"

#include "assetwriter/SoundWriter.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = App::MainThreadQueue::Clock;
using Reading = App::OutputLossWatch::Reading;
using AudioTest::Lost;

TEST(OutputLossWatch, LooksOnceAPeriodAndSaysOnceThatTheOutputIsLostThenLooksNoMore)
{
    App::MainThreadQueue mainThread;
    bool connected = true;
    int looks = 0;
    testing::internal::CaptureStdout();
    auto const before = Clock::now();
    App::OutputLossWatch const watch(mainThread, [&] {
        ++looks;
        return Reading{connected, std::nullopt};
    });
    auto const after = Clock::now();
    mainThread.RunPending(before + App::OutputLossWatch::Period - 1ms);
    EXPECT_EQ(looks, 0);
    mainThread.RunPending(after + App::OutputLossWatch::Period);
    EXPECT_EQ(looks, 1);
    // Each look sets the next a period after it: one a round, whatever the time.
    auto const later = Clock::now() + 1h;
    mainThread.RunPending(later);
    EXPECT_EQ(looks, 2);
    connected = false;
    for (int round = 0; round < 4; ++round) {
        mainThread.RunPending(later);
    }
    EXPECT_EQ(looks, 3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), Lost);
}

// The output's clock, look by look: none where it is not told.
using Clocks = std::vector<std::optional<std::int64_t>>;

Clocks Repeated(Clocks clocks, std::int64_t clock, int looks)
{
    clocks.insert(clocks.end(), static_cast<std::size_t>(looks), clock);
    return clocks;
}

TEST(OutputLossWatch, AClockThatHadMovedAndThenStandsStillForAWholeSecondOfLooksIsALostOutput)
{
    int const still = App::OutputLossWatch::StalledLooksForLoss;
    ASSERT_GE(still * App::OutputLossWatch::Period, 1s);
    struct Case {
        char const* what;
        Clocks clocks;
        int saidAtLook; // 0: never
    };
    Case const cases[] = {
        {"moving", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, 0},
        {"moved, then still", Repeated({1, 2}, 2, still), 2 + still},
        {"still a look short of a second, as a game stopped and resumed",
         Repeated(Repeated(Repeated({1, 2}, 2, still - 1), 3, still - 1), 4, still - 1), 0},
        {"still from the start: a device that has not played yet", Repeated({}, 5, 3 * still), 0},
        {"no clock told", Clocks(static_cast<std::size_t>(3 * still), std::nullopt), 0},
        {"gone, then a new device that has not played yet", Repeated({1, 2, std::nullopt}, 0, 3 * still), 0},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        App::MainThreadQueue mainThread;
        int looks = 0;
        testing::internal::CaptureStdout();
        {
            // Past its readings the output tells no clock.
            App::OutputLossWatch const watch(mainThread, [&] {
                auto const at = static_cast<std::size_t>(looks++);
                return Reading{true, at < c.clocks.size() ? c.clocks[at] : std::nullopt};
            });
            auto const later = Clock::now() + 1h;
            for (std::size_t round = 0; round < c.clocks.size() + 3; ++round) {
                mainThread.RunPending(later);
            }
        }
        std::string const printed = testing::internal::GetCapturedStdout();
        if (c.saidAtLook == 0) {
            EXPECT_EQ(printed, "");
            EXPECT_EQ(looks, static_cast<int>(c.clocks.size()) + 3);
        } else {
            EXPECT_EQ(printed, Lost);
            EXPECT_EQ(looks, c.saidAtLook);
        }
    }
}

// OpenAL Soft's wave writer writes the game's sound into a fifo that the test
// reads, as a sound server takes a game's sound. Then the server goes: it
// closes the fifo, and the writer's next write fails (the device says it is
// lost); or it keeps the fifo open and takes nothing more, and the writer
// waits for good (the device says nothing: OpenAL Soft's PipeWire output
// does so where PipeWire ends). Returns 0 when the loss was said once and
// the sounds played on meanwhile.
int LoseTheWrittenOutputMidGame(TestSupport::TempDir const& dir, bool closed)
{
    if (!AudioTest::PrintInto(dir.File("printed"))) {
        return 2;
    }
    ::setenv("ALSOFT_CONF", dir.File("alsoft.conf").c_str(), 1);
    ::setenv("ALSOFT_DRIVERS", "wave", 1);
    int const server = ::open(dir.File("output").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (server < 0) {
        return 3;
    }
    AudioTest::PlayingGame game(dir.File("printed"), dir.File("beep.wav"));
    bool serving = true;
    auto const serve = [&] {
        char taken[65536];
        while (serving && ::read(server, taken, sizeof taken) > 0) {
        }
    };
    int const said = AudioTest::SaidOnceWhenLost(game, serve, [&] {
        serving = false;
        if (closed) {
            ::close(server);
        }
    });
    // The writer that waits for good gives up, so that the device closes.
    if (!closed) {
        ::close(server);
    }
    return said;
}

TEST(OutputLossWatch, ARealOutputLostMidGameIsSaidOnceAndTheSoundsPlayOnSilently)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (bool const closed : {true, false}) {
        SCOPED_TRACE(closed ? "the server closes the output" : "the server takes no more sound");
        TestSupport::TempDir dir;
        ASSERT_EQ(::mkfifo(dir.File("output").c_str(), 0600), 0);
        std::ofstream(dir.File("alsoft.conf")) << "[wave]\nfile = " << dir.File("output") << "\n";
        AssetWriter::WriteSoundFile(dir.File("beep.wav"), AssetWriter::SoundFormat::Wav, 1, 8000, 800);
        EXPECT_EXIT(std::_Exit(LoseTheWrittenOutputMidGame(dir, closed)), testing::ExitedWithCode(0), "");
    }
}

// OpenAL's null output, as headless runs and machines without sound have:
// sounds playing, then the game in the background, silent, with no context
// current. Returns 0 when nothing was said.
int PlayOnTheNullOutput(TestSupport::TempDir const& dir)
{
    if (!AudioTest::PrintInto(dir.File("printed"))) {
        return 2;
    }
    ::setenv("ALSOFT_CONF", dir.File("alsoft.conf").c_str(), 1);
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    AudioTest::PlayingGame game(dir.File("printed"), dir.File("beep.wav"));
    // Each part long enough for a watch that takes a silent output for a
    // lost one.
    auto const part = 3 * App::OutputLossWatch::StalledLooksForLoss * App::OutputLossWatch::Period;
    game.PlayFor(part);
    game.GoToBackground();
    game.PlayFor(part);
    if (!game.Printed().empty()) {
        std::fprintf(stderr, "printed: '%s'\n", game.Printed().c_str());
        return 4;
    }
    return 0;
}

TEST(OutputLossWatch, TheNullOutputIsNeverSaidLostWhetherTheGamePlaysSoundsOrIsSilent)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TestSupport::TempDir dir;
    std::ofstream(dir.File("alsoft.conf")) << "";
    AssetWriter::WriteSoundFile(dir.File("beep.wav"), AssetWriter::SoundFormat::Wav, 1, 8000, 800);
    EXPECT_EXIT(std::_Exit(PlayOnTheNullOutput(dir)), testing::ExitedWithCode(0), "");
}

} // namespace
