// Movies whose own tables ask for far more than a game movie needs, played
// within a game movie's bounds.
#include "shell/MovieFiles.h"

#include "builder/MovieBoxes.h"
#include "builder/MovieDamage.h"
#include "shell/movie/library/MovieDecoding.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>

namespace {

using MovieTest::PlayedOut;
using MovieTest::PlayOut;
using MovieTest::ReadAll;
using MovieTest::Seconds;
using MovieTest::StatedLength;
using namespace Builder::MovieDamage;
namespace Boxes = Builder::MovieBoxes;

class MovieBoundsTest : public testing::Test {
protected:
    MovieBoundsTest()
    {
        // Ten pictures a second for a second, a second of sound.
        MovieTest::WriteSolidMovie(m_Path, {MovieTest::Red, MovieTest::Green}, 10, 10, 1.0);
        m_Bytes = ReadAll(m_Path);
    }

    std::string Write(char const* name, std::string const& bytes) const
    {
        std::string const path = m_Dir.File(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    TestSupport::TempDir m_Dir;
    std::string const m_Path = m_Dir.File("movie.mp4");
    std::string m_Bytes;
};

// A movie of varying rate gives its last picture the pictures' mean length,
// which can run past the stated end by less than one of the game's frames
// (FFmpeg's own movies of dropped pictures do): no early end, and no line.
// A longer first picture raises the mean here.
TEST_F(MovieBoundsTest, ALastPictureOfTheMeanLengthPastTheEndByLessThanAGameFrameIsNoEarlyEnd)
{
    for (auto const edits : {+[](std::string movie) { return movie; }, +[](std::string movie) {
             return WithoutEditLists(std::move(movie));
         }}) {
        // Ten pictures from 0, the first longer by `more` ticks of 1/10240 s:
        // the last ends at 1 + 1.1 * more / 10240 s. It is made to end half a
        // game frame past the first frame at or past the stated end.
        double const stated = StatedLength(Write("plain.mp4", edits(m_Bytes)));
        ASSERT_GT(stated, 0.0);
        double const firstFrame = std::ceil(stated * 60.0) / 60.0;
        auto const more = static_cast<std::uint32_t>((firstFrame + 1.0 / 120.0 - 1.0) * 10240.0 / 1.1);
        std::string const path = Write("longer-first.mp4", edits(PictureLasting(m_Bytes, 0, 1024 + more)));
        auto const decoder = App::OpenMovieDecoder(path);
        PlayedOut const played = PlayOut(*decoder);
        EXPECT_THAT(played.notices, testing::IsEmpty());
        EXPECT_GE(played.endedAt, 1.0);
        EXPECT_LT(played.endedAt, StatedLength(path) + 1.0 / 60.0);
    }
}

// Sound tables may name far more sound than the pictures run for, every frame
// of it sound (here the first frame again and again, for an hour and a half):
// it is decoded as the clock comes to it, never much past the half second of
// lead, and the movie ends by its stated length.
TEST_F(MovieBoundsTest, SoundWhoseTablesRunFarPastThePicturesIsDecodedOnlyAsItComesDue)
{
    // Without edit lists nothing cuts the sound at the movie's length.
    std::string const path = Write("long-sound.mp4", WithoutEditLists(SoundFrameRepeated(m_Bytes, 100000)));
    auto const decoder = App::OpenMovieDecoder(path);
    PlayedOut const played = PlayOut(*decoder);
    double const stated = StatedLength(path);
    EXPECT_NEAR(stated, 1.0, 0.05) << "the movie's stated length is a little over 1 s";
    EXPECT_LT(played.soundAhead, 1.0) << "seconds of sound decoded past the clock";
    EXPECT_GE(played.endedAt, stated - 1.0e-6);
    EXPECT_LT(played.endedAt, stated + 1.0 / 60.0);
    EXPECT_THAT(played.notices, testing::ElementsAre(path + ": its decoder says it ends early: its sound runs on, "
                                                            "past the movie's end at " +
                                                     Seconds(stated)));
}

// An encoder pads its sound's last frame: sound that runs past the movie's
// end by less than one of its frames (at 22050 Hz, 52 ms) is padding, and
// plays out with no line; a frame more runs on, and is said to. The frames
// are counted from the end FFmpeg states (a little over 1 s).
TEST_F(MovieBoundsTest, SoundPastTheEndByLessThanOneOfItsFramesIsNoEarlyEnd)
{
    double const frameSeconds = 1152.0 / 22050.0;
    double const stated = StatedLength(Write("stated.mp4", WithoutEditLists(SoundFrameRepeated(m_Bytes, 20))));
    ASSERT_NEAR(stated, 1.0, 0.05);
    // Past the end by less than a frame, then by one to two.
    auto const padded = static_cast<std::uint32_t>(std::ceil(stated / frameSeconds));
    for (std::uint32_t const frames : {padded, padded + 1}) {
        SCOPED_TRACE(frames);
        std::string const path = Write("padded.mp4", WithoutEditLists(SoundFrameRepeated(m_Bytes, frames)));
        ASSERT_EQ(StatedLength(path), stated) << "the end stays where it was";
        auto const decoder = App::OpenMovieDecoder(path);
        PlayedOut const played = PlayOut(*decoder);
        EXPECT_NEAR(static_cast<double>(played.sound.size()) / decoder->GetSampleRate(), frames * frameSeconds,
                    0.01);
        if (frames > padded) {
            EXPECT_THAT(played.notices, testing::ElementsAre(path + ": its decoder says it ends early: its sound runs "
                                                                    "on, past the movie's end at " +
                                                             Seconds(stated)));
        } else {
            EXPECT_THAT(played.notices, testing::IsEmpty());
        }
    }
}

// The padding allowed is one of the sound's longest frames, whatever frame
// came last: sound that runs past the end by 50 ms, less than its frames of
// 22050 Hz (52 ms) but more than the frames of 24000 Hz it ends with
// (48 ms), is padding, and plays out with no line.
TEST_F(MovieBoundsTest, SoundThatEndsWithShorterFramesIsAllowedOneOfItsLongestAsPadding)
{
    // Twelve pictures at 8 a second: the movie's end, at 1.5 s, is theirs.
    MovieTest::WriteSolidMovie(m_Path, {MovieTest::Red, MovieTest::Green}, 12, 8, 1.0);
    std::string movie = ReadAll(m_Path);
    std::size_t const shorter = Boxes::PacketsOf(movie, Track::Sound).offsets[1];
    // Thirty frames, all the first but the last five, which are the second
    // marked at 24000 Hz: the first of those still plays as long as those
    // before it, the last four play 48 ms each.
    movie = WithoutEditLists(SoundFrameRepeated(SoundFrameAtAnotherRate(movie, 1), 30));
    Boxes::ChunkOffsets const chunks = Boxes::ChunksOf(movie, Track::Sound);
    for (std::size_t chunk = chunks.count - 5; chunk < chunks.count; ++chunk) {
        Boxes::WriteBig(movie, chunks.first + chunk * chunks.width, chunks.width, shorter);
    }
    std::string const path = Write("ends-shorter.mp4", movie);
    auto const decoder = App::OpenMovieDecoder(path);
    PlayedOut const played = PlayOut(*decoder);
    double const sound = static_cast<double>(played.sound.size()) / decoder->GetSampleRate();
    EXPECT_NEAR(sound, 26 * 1152.0 / 22050.0 + 4 * 1152.0 / 24000.0, 0.002);
    EXPECT_NEAR(sound - 1.5, 0.050, 0.0015) << "seconds past the end";
    EXPECT_THAT(played.notices, testing::IsEmpty());
}

// One packet may hold thousands of MPEG audio frames (here 15,000 of 72
// bytes, 18 minutes of sound in 1.08 MB): they are decoded frame by frame as
// the clock comes to them, the rest left in the decoder, never much past the
// lead.
TEST_F(MovieBoundsTest, ASoundPacketOfThousandsOfFramesIsDecodedOnlyAsItComesDue)
{
    Builder::MovieContent content = MovieTest::SolidMovie({MovieTest::Red}, 20, 10, 2.0, 32, 16, 16000);
    content.soundBitRate = 8000;
    Builder::WriteMovie(m_Path, content);
    std::string const path = Write("one-packet.mp4", SoundInOnePacket(ReadAll(m_Path), 15000));
    auto const decoder = App::OpenMovieDecoder(path);
    ASSERT_TRUE(decoder->HasSound());
    PlayedOut const played = PlayOut(*decoder);
    EXPECT_LT(played.soundAhead, 1.0) << "seconds of sound decoded past the clock";
    EXPECT_GE(played.endedAt, 2.0);
    EXPECT_LT(played.endedAt, 2.05) << "the movie's stated length";
    double const sound = static_cast<double>(played.sound.size()) / decoder->GetSampleRate();
    EXPECT_GE(sound, 2.0) << "the sound plays to the movie's end";
}

// A movie that states no length (0 in every header, no edit list) ends by
// what it holds: 3 s past its sound, or, silent, 3 s past its last picture
// that came in time. A picture stamped days later, or lasting for hours (the
// pictures' mean rate then says so too), ends it there with a line.
TEST_F(MovieBoundsTest, AMovieThatStatesNoLengthEndsAFewSecondsPastItsSoundOrItsLastPictureWithALine)
{
    std::string const silentPath = m_Dir.File("silent.mp4");
    MovieTest::WriteSolidMovie(silentPath, {MovieTest::Blue}, 10, 10, 0.0);
    std::string const silent = ReadAll(silentPath);
    auto const unstated = [](std::string movie) { return WithoutEditLists(WithoutStatedLength(std::move(movie))); };
    struct Case {
        char const* name;
        std::string movie;
        double end; // below 0: 3 s past the sound played
        char const* why;
    };
    for (Case const& c : {
             Case{"days-apart.mp4", unstated(PictureSpacing(m_Bytes, 0x7fffffff)), -1.0,
                  "a picture is stamped at 209715.20 s"},
             Case{"silent-last-days-late.mp4", unstated(PictureLasting(silent, 8, 0x7fffffff)), 0.8 + 3.0,
                  "a picture is stamped at 209716.00 s"},
             Case{"silent-last-for-hours.mp4", unstated(PictureLasting(silent, 9, 0x7fffffff)), 0.9 + 3.0,
                  "its last picture lasts until "},
         }) {
        SCOPED_TRACE(c.name);
        std::string const path = Write(c.name, c.movie);
        auto const decoder = App::OpenMovieDecoder(path);
        PlayedOut const played = PlayOut(*decoder);
        double const end =
            c.end >= 0.0 ? c.end : static_cast<double>(played.sound.size()) / decoder->GetSampleRate() + 3.0;
        EXPECT_GE(played.endedAt, end - 1.0e-6);
        EXPECT_LT(played.endedAt, end + 1.0 / 60.0);
        ASSERT_EQ(played.notices.size(), 1u);
        EXPECT_THAT(played.notices[0], testing::StartsWith(path + ": its decoder says it ends early: " + c.why));
        EXPECT_THAT(played.notices[0], testing::EndsWith(", past the movie's end at " + Seconds(end)));
    }
}

} // namespace
