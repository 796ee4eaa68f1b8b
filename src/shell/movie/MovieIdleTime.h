#pragma once

#include <chrono>

namespace App {

// The longest span between two of the game's looks at the decoder that
// counts whole. Waiting, the game looks every few milliseconds; in a
// window, every frame. A longer span is one in which the game itself did
// not run (stopped by a signal, Ctrl-Z or a debugger; its window put aside,
// so that no frame came), and no more than this of it is the decoder's.
constexpr std::chrono::milliseconds MaxLookSpan{250};

// The clock's time that the game ran while it waited on the decoder, from
// its looks: each span between two counts up to MaxLookSpan. A decoder that
// holds the game up still runs this clock on at a frame's pace or faster.
class GameRunningTime {
public:
    void Begin(std::chrono::steady_clock::time_point now)
    {
        m_Last = now;
        m_Total = {};
    }
    void Add(std::chrono::steady_clock::time_point now);
    std::chrono::nanoseconds Total() const { return m_Total; }

private:
    std::chrono::steady_clock::time_point m_Last;
    std::chrono::nanoseconds m_Total{0};
};

// What the scheduler says of the decoder program at one moment.
struct MovieActivity {
    std::chrono::steady_clock::time_point at;
    // The processor time of all its threads, ended ones included.
    std::chrono::nanoseconds work{0};
    // The time its threads have waited for a processor, summed as seen;
    // known only where the kernel keeps it.
    std::chrono::nanoseconds waited{0};
    bool waitsKnown = false;
    // One of its threads runs or waits to run.
    bool runnable = false;
    // The answers' pipe is full: the decoder may be held up by the game.
    bool heldByGame = false;
};

// The time a decoder spends neither working nor waiting for a processor
// while the game waits on it, summed over a movie's waits from looks at its
// activity. A span between two looks counts only what is certainly idle,
// so that no busy machine makes a working decoder look idle:
// - nothing when a thread ran or waited to run at either end (a wait in
//   progress is not in the counts until the thread runs), or when the game
//   held it up with a full pipe;
// - otherwise the span less its threads' work and waits (summed over
//   threads, so never more than the truth however they overlap);
// - without the kernel's waits, the whole span only when the decoder did no
//   work in it: a thread that became runnable in it has run since, or
//   still is runnable at its end;
// - and of a span in which the game itself did not run, at most MaxLookSpan.
class MovieIdleTime {
public:
    // The game starts to wait on the decoder: nothing since the last look
    // is the decoder's idleness (it was waiting for the game).
    void Begin(MovieActivity const& look) { m_Last = look; }
    // Another look while the game still waits.
    void Add(MovieActivity const& look);
    std::chrono::nanoseconds Total() const { return m_Total; }

    // The certainly idle time between two looks.
    static std::chrono::nanoseconds Between(MovieActivity const& from, MovieActivity const& to);

private:
    MovieActivity m_Last;
    std::chrono::nanoseconds m_Total{0};
};

} // namespace App
