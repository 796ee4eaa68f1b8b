#include "shell/movie/MoviePlayer.h"

#include "util/Log.h"

namespace App {

MoviePlayer::MoviePlayer(std::string const& path) : m_Decoder(OpenMovieDecoder(path))
{
    if (m_Decoder->HasSound()) {
        m_Sound = std::make_unique<MovieSound>(m_Decoder->GetSampleRate(), m_Decoder->GetChannels());
    }
}

bool MoviePlayer::Show(double seconds, int width, int height)
{
    if (m_Decoder->AdvanceTo(seconds)) {
        m_Screen.Upload(m_Decoder->GetPicture());
    }
    if (m_Sound) {
        m_Sound->Feed(*m_Decoder);
    }
    for (std::string const& notice : m_Decoder->TakeNotices()) {
        ZUtil::Log("Movie " + notice);
    }
    m_Screen.Draw(width, height);
    return !m_Decoder->HasEnded(seconds);
}

std::unique_ptr<Movie> MoviePlayer::Open(std::string const& path) { return std::make_unique<MoviePlayer>(path); }

} // namespace App
