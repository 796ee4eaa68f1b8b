/*
 * Each frame opens a newly named movie, honours a skip, then draws, and a movie that finishes or
 * throws here is dropped with ended set. Show never clears ended, so the caller has to.
 */
#include "shell/movie/MoviePlayback.h"

#include "shell/view/GLView.h"
#include "util/EscapedText.h"
#include "util/Exceptions.h"
#include "util/Log.h"

#include <exception>
#include <stdexcept>

namespace App {

bool MoviePlayback::Show(GLView& view, std::string const& newPath, std::int64_t now, bool& ended)
{
    try {
        int width = 0;
        int height = 0;
        view.GetSize(&width, &height);
        if (!newPath.empty()) {
            m_Movie = m_Factory ? m_Factory(newPath, width, height) : nullptr;
            if (!m_Movie) {
                throw std::runtime_error("no movie player for " + ZUtil::ShortenedPath(newPath));
            }
            m_Start = now;
        }
        if (!m_Movie) {
            return false;
        }
        // Reading and clearing in one step lets a skip end one movie only. Without a movie the
        // return above leaves it pending.
        if (m_Skip.exchange(false)) {
            m_Movie.reset();
            ended = true;
            return false;
        }
        // A start of 2000000 and a now of 3500000 give 1.5 seconds.
        if (!m_Movie->Show(static_cast<double>(now - m_Start) * 1e-6, width, height)) {
            m_Movie.reset();
            ended = true;
        }
        return true;
    } catch (std::exception const& error) {
        // The game goes on as though the movie had played.
        ZUtil::Log(std::string("Movie not played: ") + ZUtil::MessageOf(error));
        m_Movie.reset();
        ended = true;
        return false;
    }
}

} // namespace App
