// Movies whose own tables ask for far more than a game movie needs, played
// within a game movie's bounds.
#include "MovieFiles.h"

#include "builder/MovieDamage.h"
#include "shell/MovieDecoding.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

namespace {

using MovieTest::PlayedOut;
using MovieTest::PlayOut;
using MovieTest::ReadAll;
using namespace Builder::MovieDamage;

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
    EXPECT_LT(played.soundAhead, 1.0) << "seconds of sound decoded past the clock";
    EXPECT_GE(played.endedAt, 1.0);
    EXPECT_LT(played.endedAt, 1.05) << "the movie's stated length is a little over 1 s";
    EXPECT_THAT(played.notices,
                testing::ElementsAre(path + " ends early: its sound runs on, past the movie's end at 1.02 s"));
}

} // namespace
