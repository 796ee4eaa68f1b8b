// Movies as other writers make them, long, starting late, with sound the
// game does not play: each plays its pictures to its end.
#include "shell/MovieFiles.h"

#include "builder/MovieBoxes.h"
#include "shell/movie/library/MovieDecoding.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

namespace {

using MovieTest::Near;
using MovieTest::ReadAll;
using namespace Builder::MovieBoxes;

bool Shows(App::MoviePicture const& picture, Builder::Rgba const& colour)
{
    std::size_t const at = (static_cast<std::size_t>(picture.height / 2) * static_cast<std::size_t>(picture.width) +
                            static_cast<std::size_t>(picture.width / 2)) *
                           4;
    return picture.rgba.size() > at + 2 && Near(picture.rgba[at], colour.r) && Near(picture.rgba[at + 1], colour.g) &&
           Near(picture.rgba[at + 2], colour.b);
}

// The count of edits in the track's edit list.
std::uint32_t EditsOf(std::string const& movie, Track track)
{
    return U32(movie, Path(movie, TrackBox(movie, track), {"edts", "elst"}).body + 4);
}

class OrdinaryMoviesTest : public testing::Test {
protected:
    TestSupport::TempDir m_Dir;
    std::string const m_Path = m_Dir.File("movie.mp4");
};

// Fifteen minutes at 60 pictures a second, both tracks half a second in (an
// empty edit first, as muxers write): 54,000 pictures and some 12,500 sound
// frames, an index of over 130,000 entries counting each track once for each
// edit. It plays to its end, picture by picture in time, its sound within the
// lead all the way.
TEST_F(OrdinaryMoviesTest, AFifteenMinuteMovieAt60FpsWhoseTracksStartLatePlaysToItsEnd)
{
    std::vector<Builder::Rgba> const colours = {MovieTest::Red, MovieTest::Green, MovieTest::Blue};
    int const fps = 60;
    int const seconds = 15 * 60;
    {
        // A colour a second, 16 x 16 pixels, a low rate of sound: quick to write and to play.
        Builder::MovieContent content = MovieTest::SolidMovie(colours, seconds * fps, fps, seconds, 16, 16, 16000);
        content.soundBitRate = 8000;
        content.startSeconds = 0.5;
        content.draw = [&colours](int index, Builder::Canvas& canvas) {
            canvas.FillRect(0.0f, 0.0f, 16.0f, 16.0f, colours[static_cast<std::size_t>(index / fps) % colours.size()]);
        };
        Builder::WriteMovie(m_Path, content);
    }
    std::string const movie = ReadAll(m_Path);
    ASSERT_EQ(EditsOf(movie, Track::Pictures), 2u);
    ASSERT_EQ(EditsOf(movie, Track::Sound), 2u);

    auto const decoder = App::OpenMovieDecoder(m_Path);
    ASSERT_TRUE(decoder->HasSound());
    int changes = 0;
    int wrongColours = 0;
    std::size_t sound = 0;
    double soundAhead = 0.0;
    double clock = 0.0;
    std::vector<std::string> notices;
    for (int frame = 0; frame < (seconds + 5) * fps && !decoder->HasEnded(clock); clock = ++frame / 60.0) {
        changes += decoder->AdvanceTo(clock) ? 1 : 0;
        sound += decoder->TakeSound(1000000).size();
        soundAhead = std::max(soundAhead, static_cast<double>(sound) / decoder->GetSampleRate() - clock);
        // Half a second into each second, the picture of that second shows.
        if (frame % fps == fps / 2 && !Shows(decoder->GetPicture(), colours[static_cast<std::size_t>(frame / fps) % 3])) {
            ++wrongColours;
        }
        for (std::string& notice : decoder->TakeNotices()) {
            notices.push_back(std::move(notice));
        }
    }
    EXPECT_GE(clock, seconds);
    EXPECT_LT(clock, seconds + 1.0);
    EXPECT_EQ(changes, seconds * fps);
    EXPECT_EQ(wrongColours, 0);
    EXPECT_NEAR(static_cast<double>(sound) / decoder->GetSampleRate(), seconds, 0.2);
    EXPECT_LT(soundAhead, 1.0) << "seconds of sound decoded past the clock";
    EXPECT_THAT(notices, testing::IsEmpty());
}

// Only MPEG audio is played: AAC sound in an MP4 file, or PCM in a QuickTime
// movie (a track of 960,000 samples), leaves the pictures to play silently,
// with a line.
TEST_F(OrdinaryMoviesTest, AMovieWithAacOrPcmSoundShowsItsPicturesSilentlyWithALine)
{
    std::vector<Builder::Rgba> const colours = {MovieTest::Red, MovieTest::Green, MovieTest::Blue};
    struct Case {
        char const* name;
        Builder::MovieSoundCodec codec;
        bool quickTime;
        int sampleRate;
    };
    for (Case const& c : {Case{"aac.mp4", Builder::MovieSoundCodec::Aac, false, 22050},
                          Case{"pcm.mov", Builder::MovieSoundCodec::Pcm, true, 48000}}) {
        SCOPED_TRACE(c.name);
        std::string const path = m_Dir.File(c.name);
        // Twenty seconds at 30 pictures a second, a colour a second.
        Builder::MovieContent content = MovieTest::SolidMovie(colours, 600, 30, 20.0, 32, 16, c.sampleRate);
        content.draw = [&colours](int index, Builder::Canvas& canvas) {
            canvas.FillRect(0.0f, 0.0f, 32.0f, 16.0f, colours[static_cast<std::size_t>(index / 30) % colours.size()]);
        };
        content.soundCodec = c.codec;
        content.quickTime = c.quickTime;
        Builder::WriteMovie(path, content);
        auto const decoder = App::OpenMovieDecoder(path);
        EXPECT_FALSE(decoder->HasSound());
        EXPECT_THAT(decoder->TakeNotices(),
                    testing::ElementsAre(path +
                                         ": its decoder says it plays without sound: its sound is not MPEG audio"));
        double clock = 0.0;
        int wrongColours = 0;
        for (int frame = 0; frame < 25 * 60 && !decoder->HasEnded(clock); clock = ++frame / 60.0) {
            decoder->AdvanceTo(clock);
            if (frame % 60 == 30 && !Shows(decoder->GetPicture(), colours[static_cast<std::size_t>(frame / 60) % 3])) {
                ++wrongColours;
            }
            EXPECT_THAT(decoder->TakeNotices(), testing::IsEmpty());
        }
        EXPECT_EQ(wrongColours, 0);
        EXPECT_GE(clock, 20.0);
        EXPECT_LT(clock, 20.1);
    }
}

} // namespace
