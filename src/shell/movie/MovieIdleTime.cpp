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
    if (!from.waitsKnown || !to.waitsKnown) {
        return work == nanoseconds::zero() ? span : nanoseconds::zero();
    }
    return std::clamp(span - work - (to.waited - from.waited), nanoseconds::zero(), span);
}

void MovieIdleTime::Add(MovieActivity const& look)
{
    m_Total += Between(m_Last, look);
    m_Last = look;
}

} // namespace App
