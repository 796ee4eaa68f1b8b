/*
 * Carries one frame from decoder to screen and sound: advancing comes first, since the picture,
 * sound and notices taken afterwards are what it brought in.
 */
#include "shell/movie/MoviePlayer.h"

#include "util/Log.h"

namespace App {

MoviePlayer::MoviePlayer(std::unique_ptr<IMovieDecoder> decoder) : m_Decoder(std::move(decoder)) {}

bool MoviePlayer::Show(double seconds, int width, int height)
{
    if (m_Decoder->AdvanceTo(seconds)) {
        m_Screen.Upload(m_Decoder->GetPicture());
    }
    // A decoder still opening says it has sound only once it is open.
    if (!m_Sound && m_Decoder->HasSound()) {
        m_Sound = std::make_unique<MovieSound>(m_Decoder->GetSampleRate(), m_Decoder->GetChannels());
    }
    if (m_Sound) {
        m_Sound->Feed(*m_Decoder);
    }
    for (std::string const& notice : m_Decoder->TakeNotices()) {
        ZUtil::Log("Movie " + notice);
    }
    // Runs on every call, also when no new picture was uploaded.
    m_Screen.Draw(width, height);
    return !m_Decoder->HasEnded(seconds);
}

MovieFactory MoviePlayer::Factory(bool steppedClock)
{
    return [steppedClock](std::string const& path, int width, int height) -> std::unique_ptr<Movie> {
        // The size given at opening stays the decoder's limit; later sizes reach only Draw. An
        // exception from opening passes to the factory's caller.
        return std::make_unique<MoviePlayer>(OpenMovieDecoder(path, {steppedClock, width, height}));
    };
}

} // namespace App
