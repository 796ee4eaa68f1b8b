// The decoder's idle time from looks at its activity: only what is certainly
// idle counts, with the kernel's waits for a processor and without them.
#include "shell/movie/MovieIdleTime.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using App::MovieActivity;
using App::MovieIdleTime;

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
    idle.Add(Look(400ms, 0ms, 0ms));
    idle.Add(Look(900ms, 100ms, 0ms));
    EXPECT_EQ(idle.Total(), 800ms);
    idle.Begin(Look(5000ms, 100ms, 0ms));
    idle.Add(Look(5950ms, 100ms, 0ms));
    EXPECT_EQ(idle.Total(), 1750ms);
}

} // namespace
