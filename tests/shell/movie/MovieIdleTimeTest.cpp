// The decoder's idle time from looks at its activity: only what is certainly
// idle counts, with the kernel's waits for a processor and without them; and
// the bound a waiting run sets on it.
#include "shell/movie/MovieIdleTime.h"
#include "shell/movie/MovieProcessDecoder.h"
#include "shell/movie/library/MovieMessages.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace std::chrono_literals;
using App::MovieActivity;
using App::MovieIdleTime;
using App::MovieProcessDecoder;

MovieActivity Look(std::chrono::milliseconds at, std::chrono::milliseconds work, std::chrono::milliseconds waited,
                   bool runnable = false)
{
    MovieActivity look;
    look.at = std::chrono::steady_clock::time_point(at);
    look.work = work;
    look.waited = waited;
    look.waitsKnown = true;
    look.runnable = runnable;
    return look;
}

MovieActivity WithoutWaits(MovieActivity look)
{
    look.waitsKnown = false;
    look.waited = {};
    return look;
}

TEST(MovieIdleTimeTest, ASpanCountsOnlyTheTimeNoThreadRanOrWaitedToRun)
{
    struct Case {
        char const* name;
        MovieActivity from;
        MovieActivity to;
        std::chrono::milliseconds idle;
    };
    MovieActivity const start = Look(1000ms, 50ms, 20ms);
    MovieActivity held = Look(1100ms, 50ms, 20ms);
    held.heldByGame = true;
    for (Case const& c : {
             Case{"asleep throughout", start, Look(1100ms, 50ms, 20ms), 100ms},
             Case{"less its work and its waits", start, Look(1100ms, 80ms, 40ms), 50ms},
             // Threads side by side count more than the span: none of it idle.
             Case{"threads side by side", start, Look(1100ms, 250ms, 20ms), 0ms},
             Case{"waiting for a processor", start, Look(1100ms, 60ms, 110ms), 0ms},
             // A wait in progress is counted only once the thread runs.
             Case{"runnable at its end", start, Look(1100ms, 50ms, 20ms, true), 0ms},
             Case{"runnable at its start", Look(1000ms, 50ms, 20ms, true), Look(1100ms, 50ms, 20ms), 0ms},
             Case{"held up by the game's full pipe", start, held, 0ms},
             Case{"a work count not read", start, Look(1100ms, 0ms, 20ms), 0ms},
             // Without the kernel's waits a span counts only when it did no work.
             Case{"no waits known, no work", WithoutWaits(start), WithoutWaits(Look(1100ms, 50ms, 0ms)), 100ms},
             Case{"no waits known, some work", WithoutWaits(start), WithoutWaits(Look(1100ms, 51ms, 0ms)), 0ms},
             Case{"waits known at one end only", start, WithoutWaits(Look(1100ms, 60ms, 0ms)), 0ms},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MovieIdleTime::Between(c.from, c.to), c.idle);
    }
}

// Idle time sums over the movie's waits, and the time between two waits
// (the decoder waiting for the game) is not in it.
TEST(MovieIdleTimeTest, IdleTimeSumsOverTheWaitsAndNotBetweenThem)
{
    MovieIdleTime idle;
    idle.Begin(Look(0ms, 0ms, 0ms));
    idle.Add(Look(200ms, 0ms, 0ms));
    idle.Add(Look(450ms, 100ms, 0ms));
    EXPECT_EQ(idle.Total(), 350ms);
    idle.Begin(Look(5000ms, 100ms, 0ms));
    idle.Add(Look(5240ms, 100ms, 0ms));
    EXPECT_EQ(idle.Total(), 590ms);
}

// The game looks at its decoder every few milliseconds while it waits, and
// every frame in a window: a span far longer is one in which the game itself
// did not run (stopped by Ctrl-Z or a debugger), and no more than a quarter
// second of it is the decoder's, idle or not.
TEST(MovieIdleTimeTest, OfASpanInWhichTheGameDidNotRunOnlyAQuarterSecondCounts)
{
    EXPECT_EQ(MovieIdleTime::Between(Look(1000ms, 50ms, 20ms), Look(5000ms, 50ms, 20ms)), 250ms);
    EXPECT_EQ(MovieIdleTime::Between(WithoutWaits(Look(1000ms, 50ms, 0ms)), WithoutWaits(Look(5000ms, 50ms, 0ms))),
              250ms);
    EXPECT_EQ(MovieIdleTime::Between(Look(1000ms, 50ms, 20ms), Look(5000ms, 4050ms, 20ms)), 0ms);

    // The time the game ran, look by look: each span counts whole up to a
    // quarter second, and a quarter second past it.
    struct Step {
        std::chrono::milliseconds at;
        std::chrono::milliseconds total;
    };
    App::GameRunningTime running;
    running.Begin(std::chrono::steady_clock::time_point(1000ms));
    for (Step const& step : {
             Step{1016ms, 16ms},
             Step{1032ms, 32ms},
             Step{5032ms, 282ms},   // stopped for 4 s
             Step{5048ms, 298ms},
             Step{5348ms, 548ms},   // a span of 300 ms
             Step{5598ms, 798ms},   // one of a quarter second exactly
             Step{5838ms, 1038ms},  // one just short of it
         }) {
        running.Add(std::chrono::steady_clock::time_point(step.at));
        EXPECT_EQ(running.Total(), step.total) << "at " << step.at.count() << " ms";
    }
}

// A waiting run gives up on a decoder once it has idled IdleBound over the
// movie's waits, and not before: one asleep for seven tenths of the bound
// before each answer has its first answer taken, and is ended during its
// second wait.
TEST(MovieIdleTimeTest, AWaitingMovieEndsOnceItsDecoderHasIdledTheBoundOverItsWaitsAndNotBefore)
{
    using namespace App::MovieMessages;
    TestSupport::TempDir dir;
    std::string const movie = dir.File("movie.mp4");
    std::ofstream{movie};
    std::string const opened = dir.File("opened");
    std::string const answered = dir.File("answered");
    std::ofstream(opened, std::ios::binary)
        << Frame(Kind::Confined) << Frame(Kind::Opened, PayloadWriter().U8(0).U32(0).U32(0).Bytes());
    std::ofstream(answered, std::ios::binary) << Frame(Kind::Answered, PayloadWriter().U8(0).Bytes());
    // Each request read byte by byte, so that none reads into the next.
    auto const readRequest = [](PayloadWriter const& payload, Kind kind) {
        return "dd bs=1 count=" + std::to_string(Frame(kind, payload.Bytes()).size()) + " <&" +
               std::to_string(RequestFd) + " >/dev/null 2>&1";
    };
    std::string const program = dir.File("decoder");
    // It passes the game's look for a decoder that confined itself.
    std::ofstream(program) << "#!" << RUX_MOVIE_SELF_CONFINING_SHELL << " /bin/sh\n"
                           << "cat '" << opened << "' >&" << ReplyFd << "\n"
                           << readRequest(PayloadWriter().U32(0).U32(0).Text(movie), Kind::Open) << "\n"
                           << "while " << readRequest(PayloadWriter().F64(0.0), Kind::Advance) << "; do\n"
                           << "  sleep " << MovieProcessDecoder::IdleBound.count() * 7 / 10 << "\n"
                           << "  cat '" << answered << "' >&" << ReplyFd << "\n"
                           << "done\n";
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);

    MovieProcessDecoder decoder(program, movie, {true, 64, 64});
    decoder.AdvanceTo(0.0);
    EXPECT_FALSE(decoder.HasEnded(0.0));
    EXPECT_THAT(decoder.TakeNotices(), testing::IsEmpty());
    decoder.AdvanceTo(0.1);
    EXPECT_TRUE(decoder.HasEnded(0.1));
    EXPECT_THAT(decoder.TakeNotices(),
                testing::ElementsAre(movie + " stopped: its decoder waited 10 s without working"));
}

} // namespace
