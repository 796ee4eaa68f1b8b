/*
 * Turns successive looks into running totals: each Add measures from the previous look and then
 * replaces it, so Begin has to come before a wait's first Add.
 */
#include "shell/movie/MovieIdleTime.h"

#include <algorithm>

namespace App {

std::chrono::nanoseconds MovieIdleTime::Between(MovieActivity const& from, MovieActivity const& to)
{
    using std::chrono::nanoseconds;
    nanoseconds const span = std::chrono::duration_cast<nanoseconds>(to.at - from.at);
    if (span <= nanoseconds::zero() || from.runnable || to.runnable || to.heldByGame) {
        return nanoseconds::zero();
    }
    nanoseconds const work = to.work - from.work;
    if (work < nanoseconds::zero()) {
        return nanoseconds::zero(); // a count that could not be read
    }
    nanoseconds const most = std::min<nanoseconds>(span, MaxLookSpan);
    if (!from.waitsKnown || !to.waitsKnown) {
        return work == nanoseconds::zero() ? most : nanoseconds::zero();
    }
    // A span of 100 ms with 30 ms of work and 20 ms of waiting gives 50 ms. Threads working at
    // once can sum to more than the span, and the negative result then counts as zero.
    return std::clamp(span - work - (to.waited - from.waited), nanoseconds::zero(), most);
}

void GameRunningTime::Add(std::chrono::steady_clock::time_point now)
{
    m_Total += std::clamp<std::chrono::nanoseconds>(now - m_Last, std::chrono::nanoseconds::zero(), MaxLookSpan);
    m_Last = now;
}

void MovieIdleTime::Add(MovieActivity const& look)
{
    m_Total += Between(m_Last, look);
    m_Last = look;
}

} // namespace App
