// Movies the builder writes, read back by the player's decoder and shown by
// its screen.
#include "shell/MovieFiles.h"

#include "builder/MovieDamage.h"
#include "shell/movie/library/MovieDecoding.h"
#include "shell/movie/MovieScreen.h"
#include "shell/files/PngWriter.h"
#include "support/GLTest.h"
#include "support/GuardedFifo.h"
#include "support/TempDir.h"
#include "util/RegularFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

using MovieTest::Near;
using MovieTest::PlayedOut;
using MovieTest::PlayOut;
using MovieTest::ReadAll;
using MovieTest::StatedLength;

std::array<int, 3> CentreOf(App::MoviePicture const& picture)
{
    std::size_t const at = (static_cast<std::size_t>(picture.height / 2) * static_cast<std::size_t>(picture.width) +
                            static_cast<std::size_t>(picture.width / 2)) *
                           4;
    return {picture.rgba[at], picture.rgba[at + 1], picture.rgba[at + 2]};
}

bool Shows(App::MoviePicture const& picture, Builder::Rgba const& colour)
{
    auto const c = CentreOf(picture);
    return Near(c[0], colour.r) && Near(c[1], colour.g) && Near(c[2], colour.b);
}

class MovieDecoderTest : public testing::Test {
protected:
    MovieDecoderTest()
    {
        // Ten pictures a second for a second: red, green, blue, red, ...
        MovieTest::WriteSolidMovie(m_Path, {MovieTest::Red, MovieTest::Green, MovieTest::Blue}, 10, 10, 1.0);
    }

    TestSupport::TempDir m_Dir;
    std::string const m_Path = m_Dir.File("rgb.mp4");
};

TEST_F(MovieDecoderTest, PicturesFollowTheClockAndTheSoundComesOutAsPcm)
{
    auto const decoder = App::OpenMovieDecoder(m_Path);
    struct Step {
        double seconds;
        bool changes;
        Builder::Rgba colour;
    };
    for (Step const step : {Step{0.0, true, MovieTest::Red}, Step{0.05, false, MovieTest::Red},
                            Step{0.12, true, MovieTest::Green}, Step{0.45, true, MovieTest::Green},
                            Step{0.51, true, MovieTest::Blue}, Step{0.95, true, MovieTest::Red}}) {
        SCOPED_TRACE(step.seconds);
        EXPECT_EQ(decoder->AdvanceTo(step.seconds), step.changes);
        ASSERT_EQ(decoder->GetPicture().width, 32);
        ASSERT_EQ(decoder->GetPicture().height, 16);
        EXPECT_TRUE(Shows(decoder->GetPicture(), step.colour)) << testing::PrintToString(CentreOf(decoder->GetPicture()));
        EXPECT_FALSE(decoder->HasEnded(step.seconds));
    }
    decoder->AdvanceTo(1.5);
    EXPECT_TRUE(decoder->HasEnded(1.5)) << "the last picture and the sound have played out";

    ASSERT_TRUE(decoder->HasSound());
    EXPECT_EQ(decoder->GetSampleRate(), 22050);
    EXPECT_EQ(decoder->GetChannels(), 1);
    std::vector<std::int16_t> const sound = decoder->TakeSound(1000000);
    EXPECT_NEAR(static_cast<double>(sound.size()), 22050.0, 2400.0);
    auto const loudest = std::max_element(sound.begin(), sound.end());
    EXPECT_GT(*loudest, 12000) << "the tone of half full scale";
    EXPECT_TRUE(decoder->TakeSound(10).empty());
}

TEST_F(MovieDecoderTest, FilesThatAreNoPlayableMovieThrowAMovieErrorNamingTheFile)
{
    std::string const bytes = ReadAll(m_Path);
    struct Case {
        char const* name;
        std::string content; // empty name: no file at all
    };
    for (Case const& c : {Case{"missing.mp4", ""}, Case{"empty.mp4", ""}, Case{"noise.mp4", std::string(4000, '\x5a')},
                          Case{"cut.mp4", bytes.substr(0, bytes.size() / 2)}}) {
        SCOPED_TRACE(c.name);
        std::string const path = m_Dir.File(c.name);
        if (std::string(c.name) != "missing.mp4") {
            std::ofstream(path, std::ios::binary) << c.content;
        }
        try {
            auto const decoder = App::OpenMovieDecoder(path);
            FAIL() << "opened";
        } catch (App::MovieError const& error) {
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        }
    }
}

// A fifo there would hold the game for ever, a device read without end.
TEST_F(MovieDecoderTest, AMovieThatIsNotARegularFileIsRefusedByNameUnopened)
{
    TestSupport::GuardedFifo const fifo(m_Dir.File("fifo.mp4"));
    std::filesystem::create_directory(m_Dir.File("folder.mp4"));
    for (std::string const& path : {fifo.Path(), m_Dir.File("folder.mp4"), std::string("/dev/zero")}) {
        SCOPED_TRACE(path);
        try {
            auto const decoder = App::OpenMovieDecoder(path);
            FAIL() << "opened";
        } catch (App::MovieError const& error) {
            EXPECT_EQ(std::string(error.what()), ZUtil::NotARegularFile(path));
        }
    }
}

// Whether a file is opened, by anyone, while the watch lasts.
class OpenWatch {
public:
    explicit OpenWatch(std::string const& path) : m_Fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        if (m_Fd < 0 || inotify_add_watch(m_Fd, path.c_str(), IN_OPEN) < 0) {
            throw std::runtime_error("cannot watch " + path);
        }
    }
    ~OpenWatch() { ::close(m_Fd); }
    OpenWatch(OpenWatch const&) = delete;
    OpenWatch& operator=(OpenWatch const&) = delete;

    // The kernel queues the event within the open call itself.
    bool Opened() const
    {
        char events[4096];
        return ::read(m_Fd, events, sizeof events) > 0;
    }

private:
    int m_Fd;
};

// The builder's movie marked as an MP4 of PNG pictures: its sample entry
// and the object type of its decoder description.
std::string WithPngPictures(std::string bytes)
{
    std::size_t const entry = bytes.find("mp4v");
    std::size_t const esds = bytes.find("esds", entry);
    // Version and flags; the descriptors of the stream and the decoder, each
    // a tag and a four-byte length; the stream's id and flags in between.
    std::size_t const objectType = esds + 4 + 4 + 5 + 3 + 5;
    if (entry == std::string::npos || esds == std::string::npos || objectType >= bytes.size() ||
        bytes[objectType - 5] != '\x04' || bytes[objectType] != '\x20') {
        throw std::runtime_error("the builder's movie is not laid out as this test expects");
    }
    bytes.replace(entry, 4, "png ");
    bytes[objectType] = '\x6d';
    return bytes;
}

// Only the game's own kind of movie plays, and the movie file is the only
// file read: a playlist or a list of files saved under a movie's name must
// not make the game open the files it names (here a real movie beside it,
// which would play), nor may a picture play as a movie, nor an MP4 file
// whose pictures are not the game's MPEG-4 video.
TEST_F(MovieDecoderTest, AFileThatIsNotAGameMovieIsRefusedAndNothingItNamesIsOpened)
{
    std::string const other = m_Dir.File("other.mp4");
    std::filesystem::copy_file(m_Path, other);
    std::string const png = m_Dir.File("picture.png");
    App::WritePng(png, 32, 16, std::vector<std::uint8_t>(32 * 16 * 4, 200));
    struct Case {
        char const* name;
        std::string content;
    };
    for (Case const& c : {
             Case{"playlist.mp4", "#EXTM3U\n#EXT-X-TARGETDURATION:10\n#EXTINF:1.0,\nfile:" + other +
                                      "\n#EXT-X-ENDLIST\n"},
             Case{"list.mp4", "ffconcat version 1.0\nfile other.mp4\n"},
             Case{"picture.mp4", ReadAll(png)},
             Case{"png-pictures.mp4", WithPngPictures(ReadAll(m_Path))},
         }) {
        SCOPED_TRACE(c.name);
        std::string const path = m_Dir.File(c.name);
        std::ofstream(path, std::ios::binary) << c.content;
        OpenWatch const watch(other);
        try {
            auto const decoder = App::OpenMovieDecoder(path);
            decoder->AdvanceTo(0.5);
            ADD_FAILURE() << "played";
        } catch (App::MovieError const& error) {
            EXPECT_THAT(error.what(),
                        testing::StartsWith(path + ": its decoder says it is not a movie this game plays"));
        }
        EXPECT_FALSE(watch.Opened());
    }
}

// An MPEG audio frame's header may say another channel layout or rate than
// the frames around it (a damaged byte does it): the sound goes on in the
// form the movie opened with, which is what its output was set up for.
TEST_F(MovieDecoderTest, SoundWhoseFormChangesMidStreamPlaysToItsEndInTheFormItOpenedWith)
{
    using namespace Builder::MovieDamage;
    std::string const bytes = ReadAll(m_Path);
    struct Case {
        char const* name;
        std::string movie;
    };
    for (Case const& c : {Case{"first-frame-stereo.mp4", SoundFrameInStereo(bytes, 0)},
                          Case{"middle-frame-stereo.mp4", SoundFrameInStereo(bytes, 8)},
                          Case{"first-frame-24000.mp4", SoundFrameAtAnotherRate(bytes, 0)},
                          Case{"middle-frame-24000.mp4", SoundFrameAtAnotherRate(bytes, 8)}}) {
        SCOPED_TRACE(c.name);
        std::string const path = m_Dir.File(c.name);
        std::ofstream(path, std::ios::binary) << c.movie;
        auto const decoder = App::OpenMovieDecoder(path);
        ASSERT_TRUE(decoder->HasSound());
        int const rate = decoder->GetSampleRate();
        int const channels = decoder->GetChannels();
        PlayedOut const played = PlayOut(*decoder);
        EXPECT_GE(played.endedAt, 0.9);
        EXPECT_LT(played.endedAt, 1.5);
        EXPECT_THAT(played.notices, testing::IsEmpty());
        EXPECT_EQ(decoder->GetSampleRate(), rate);
        EXPECT_EQ(decoder->GetChannels(), channels);
        ASSERT_EQ(played.sound.size() % static_cast<std::size_t>(channels), 0u);
        double const soundSeconds = static_cast<double>(played.sound.size()) / channels / rate;
        EXPECT_NEAR(soundSeconds, 1.0, 0.1);
        auto const tail = played.sound.end() - static_cast<std::ptrdiff_t>(channels * rate / 10);
        EXPECT_GT(*std::max_element(tail - channels * rate / 2, tail), 10000) << "the tone plays on";
    }
}

// Sample for sample: a frame of another form in the middle comes out at the
// rate the movie opened with, for as long as it lasts, and nothing the
// resamplers hold on either side of it is lost.
TEST_F(MovieDecoderTest, SoundWhoseFormChangesMidStreamComesOutAtTheOpenedRateForItsWholeLength)
{
    using namespace Builder::MovieDamage;
    std::string const bytes = ReadAll(m_Path);
    auto const whole = App::OpenMovieDecoder(m_Path);
    ASSERT_EQ(whole->GetSampleRate(), 22050);
    auto const unchanged = static_cast<double>(PlayOut(*whole).sound.size());
    // An MPEG audio frame holds 1152 samples, at 22050 Hz or at 24000 Hz.
    double const frameAt24000 = 1152.0 * 22050.0 / 24000.0;
    struct Case {
        char const* name;
        std::string movie;
        double samples;
    };
    for (Case const& c : {Case{"middle-frame-stereo.mp4", SoundFrameInStereo(bytes, 8), unchanged},
                          Case{"middle-frame-24000.mp4", SoundFrameAtAnotherRate(bytes, 8),
                               unchanged - 1152.0 + frameAt24000}}) {
        SCOPED_TRACE(c.name);
        std::string const path = m_Dir.File(c.name);
        std::ofstream(path, std::ios::binary) << c.movie;
        auto const decoder = App::OpenMovieDecoder(path);
        ASSERT_EQ(decoder->GetSampleRate(), 22050);
        ASSERT_EQ(decoder->GetChannels(), 1);
        PlayedOut const played = PlayOut(*decoder);
        EXPECT_NEAR(static_cast<double>(played.sound.size()), c.samples, 3.0);
    }
}

// Damaged time stamps can put a picture, or the end of the last one, days
// after the movie's stated length: the movie still ends by that length, its
// sound played out, and says in a line why.
TEST_F(MovieDecoderTest, APictureStampedPastTheMoviesLengthEndsItByThatLengthWithALine)
{
    using namespace Builder::MovieDamage;
    std::string const daysApart = PictureSpacing(ReadAll(m_Path), 0x7fffffff);
    struct Case {
        char const* name;
        std::string movie;
        char const* why;
    };
    // The file's edit list drops the pictures past its end, and the one left
    // lasts as long as their spacing; without the list they stay, days on.
    for (Case const& c : {Case{"days-apart.mp4", daysApart, "its last picture lasts until 209715.20 s"},
                          Case{"days-apart-unedited.mp4", WithoutEditLists(daysApart),
                               "a picture is stamped at 209715.20 s"}}) {
        SCOPED_TRACE(c.name);
        std::string const path = m_Dir.File(c.name);
        std::ofstream(path, std::ios::binary) << c.movie;
        auto const decoder = App::OpenMovieDecoder(path);
        PlayedOut const played = PlayOut(*decoder);
        double const stated = StatedLength(path);
        EXPECT_NEAR(stated, 1.0, 0.05) << "the movie's stated length is a little over 1 s";
        EXPECT_GE(played.endedAt, 1.0) << "the sound plays out";
        EXPECT_LT(played.endedAt, stated + 1.0 / 60.0);
        ASSERT_EQ(played.notices.size(), 1u);
        EXPECT_THAT(played.notices[0], testing::StartsWith(path + ": its decoder says it ends early: " + c.why));
        EXPECT_THAT(played.notices[0], testing::EndsWith(", past the movie's end at " + MovieTest::Seconds(stated)));
        EXPECT_NEAR(static_cast<double>(played.sound.size()) / decoder->GetSampleRate(), 1.0, 0.1);
    }
}

// Only MPEG audio is played: a movie with sound of another codec shows its
// pictures silently and says so.
TEST_F(MovieDecoderTest, SoundThatIsNotMpegAudioLeavesTheMovieSilentWithALine)
{
    struct Case {
        char const* name;
        std::uint8_t objectType;
    };
    for (Case const c : {Case{"aac.mp4", 0x40}, Case{"vorbis.mp4", 0xdd}}) {
        SCOPED_TRACE(c.name);
        std::string const path = m_Dir.File(c.name);
        std::ofstream(path, std::ios::binary) << Builder::MovieDamage::SoundMarkedAs(ReadAll(m_Path), c.objectType);
        auto const decoder = App::OpenMovieDecoder(path);
        EXPECT_FALSE(decoder->HasSound());
        EXPECT_THAT(decoder->TakeNotices(),
                    testing::ElementsAre(path +
                                         ": its decoder says it plays without sound: its sound is not MPEG audio"));
        decoder->AdvanceTo(0.51);
        EXPECT_TRUE(Shows(decoder->GetPicture(), MovieTest::Blue));
        PlayedOut const played = PlayOut(*decoder);
        EXPECT_GE(played.endedAt, 0.9);
        EXPECT_LT(played.endedAt, 1.1);
        EXPECT_TRUE(played.sound.empty());
        EXPECT_THAT(played.notices, testing::IsEmpty());
    }
}

// A picture header in the stream may give the pictures from there on another
// size: they come out at that size, as far as the movie goes.
TEST_F(MovieDecoderTest, PicturesThatChangeSizeMidStreamComeOutAtTheirNewSize)
{
    // Two seconds: the picture one second in starts a group, so it stands alone.
    std::string const path = m_Dir.File("resized.mp4");
    std::string const larger = m_Dir.File("larger.mp4");
    MovieTest::WriteSolidMovie(path, {MovieTest::Red}, 20, 10, 2.0);
    MovieTest::WriteSolidMovie(larger, {MovieTest::Green}, 1, 10, 0.0, 64, 48);
    std::string const resized = Builder::MovieDamage::PicturesResizedFrom(ReadAll(path), 10, ReadAll(larger));
    std::ofstream(path, std::ios::binary | std::ios::trunc) << resized;
    auto const decoder = App::OpenMovieDecoder(path);
    decoder->AdvanceTo(0.5);
    EXPECT_EQ(decoder->GetPicture().width, 32);
    EXPECT_EQ(decoder->GetPicture().rgba.size(), 32u * 16u * 4u);
    decoder->AdvanceTo(1.5);
    EXPECT_EQ(decoder->GetPicture().width, 64);
    EXPECT_EQ(decoder->GetPicture().height, 48);
    EXPECT_EQ(decoder->GetPicture().rgba.size(), 64u * 48u * 4u);
    PlayedOut const played = PlayOut(*decoder);
    EXPECT_GE(played.endedAt, 2.0);
    EXPECT_LT(played.endedAt, 2.1);
}

TEST_F(MovieDecoderTest, DamagedPicturesStillLetTheMovieEnd)
{
    std::string bytes = ReadAll(m_Path);
    // The index at the end stays whole; the packets in the middle are noise.
    std::srand(7);
    for (std::size_t i = bytes.size() / 5; i < bytes.size() / 2; ++i) {
        bytes[i] = static_cast<char>(std::rand());
    }
    std::ofstream(m_Path, std::ios::binary | std::ios::trunc) << bytes;
    auto const decoder = App::OpenMovieDecoder(m_Path);
    double seconds = 0.0;
    for (; seconds < 10.0 && !decoder->HasEnded(seconds); seconds += 1.0 / 60.0) {
        decoder->AdvanceTo(seconds);
        decoder->TakeSound(100000);
    }
    EXPECT_LT(seconds, 2.0);
}

using MovieScreenTest = TestSupport::GLTest;

TEST_F(MovieScreenTest, APictureIsScaledToFitWithBlackBarsAndTheGlStateIsLeftAsItWas)
{
    // 4 x 2: red on the left, blue on the right, top row first.
    std::vector<std::uint8_t> pixels;
    for (int row = 0; row < 2; ++row) {
        for (int x = 0; x < 4; ++x) {
            Builder::Rgba const c = x < 2 ? MovieTest::Red : MovieTest::Blue;
            pixels.insert(pixels.end(), {c.r, c.g, c.b, 255});
        }
    }
    App::MoviePicture const picture{4, 2, pixels};
    GLuint theirs = 0;
    glGenTextures(1, &theirs);
    glBindTexture(GL_TEXTURE_2D, theirs);
    glEnable(GL_BLEND);
    glEnableClientState(GL_COLOR_ARRAY);
    glViewport(0, 0, 16, 16);
    {
        App::MovieScreen screen;
        screen.Upload(picture);
        screen.Draw(Width, Height);
        // 64 x 64 shows the 2:1 picture 64 x 32, centred.
        EXPECT_EQ(PixelAt(32, 4), TestSupport::Pixel(0, 0, 0, 255));
        EXPECT_EQ(PixelAt(32, 60), TestSupport::Pixel(0, 0, 0, 255));
        EXPECT_EQ(PixelAt(6, 32), TestSupport::Pixel(255, 0, 0, 255));
        EXPECT_EQ(PixelAt(58, 32), TestSupport::Pixel(0, 0, 255, 255));

        GLint bound = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        EXPECT_EQ(static_cast<GLuint>(bound), theirs);
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        EXPECT_TRUE(glIsEnabled(GL_COLOR_ARRAY));
        EXPECT_FALSE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_FALSE(glIsEnabled(GL_VERTEX_ARRAY));
        GLint viewport[4] = {};
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], 16);
    }
    glDeleteTextures(1, &theirs);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

} // namespace
