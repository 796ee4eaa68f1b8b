// The pictures the movie decoder hands on: whole and tightly packed at any
// size, and none larger than the game shows.
#include "shell/MovieFiles.h"

#include "builder/MovieDamage.h"
#include "shell/movie/library/MovieDecoding.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <functional>
#include <string>

namespace {

using MovieTest::Near;
using MovieTest::ReadAll;

// The most this process has held in memory so far, in kB.
long PeakResidentKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// How much the process's peak memory grows while `work` runs, in kB.
long PeakGrowthKb(std::function<void()> const& work)
{
    long const before = PeakResidentKb();
    work();
    return PeakResidentKb() - before;
}

// A silent movie of `frames` pictures at 10 a second, each red on its left
// half and blue on its right.
void WriteHalvedMovie(std::string const& path, int width, int height, int frames)
{
    Builder::MovieContent content;
    content.width = width;
    content.height = height;
    content.fps = 10;
    content.frameCount = frames;
    content.draw = [width, height](int, Builder::Canvas& canvas) {
        float const half = static_cast<float>(width / 2);
        canvas.FillRect(0.0f, 0.0f, half, static_cast<float>(height), MovieTest::Red);
        canvas.FillRect(half, 0.0f, static_cast<float>(width), static_cast<float>(height), MovieTest::Blue);
    };
    Builder::WriteMovie(path, content);
}

bool Is(App::MoviePicture const& picture, int x, int y, Builder::Rgba const& colour)
{
    std::size_t const at =
        (static_cast<std::size_t>(y) * static_cast<std::size_t>(picture.width) + static_cast<std::size_t>(x)) * 4;
    return Near(picture.rgba[at], colour.r) && Near(picture.rgba[at + 1], colour.g) &&
           Near(picture.rgba[at + 2], colour.b);
}

class MoviePicturesTest : public testing::Test {
protected:
    MoviePicturesTest()
    {
        // Two seconds of red: the picture a second in starts a group.
        MovieTest::WriteSolidMovie(m_Path, {MovieTest::Red}, 20, 10, 2.0);
    }

    std::string Write(char const* name, std::string const& bytes) const
    {
        std::string const path = m_Dir.File(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    TestSupport::TempDir m_Dir;
    std::string const m_Path = m_Dir.File("red.mp4");
};

// libswscale writes RGBA in blocks of pixels, so at most widths it writes
// past a row's end; converted into a buffer of the picture's own size, the
// pictures of these widths overran it. Each comes out whole, row by row at
// its own size, its edges where they belong.
TEST_F(MoviePicturesTest, PicturesOfAnyWidthComeOutWholeAndTightlyPacked)
{
    struct Size {
        int width;
        int height;
    };
    for (Size const size : {Size{24, 16}, Size{120, 90}, Size{200, 128}, Size{360, 200}, Size{198, 34}}) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        std::string const path = m_Dir.File("halved.mp4");
        WriteHalvedMovie(path, size.width, size.height, 3);
        auto const decoder = App::OpenMovieDecoder(path);
        for (double const seconds : {0.0, 0.15}) {
            ASSERT_TRUE(decoder->AdvanceTo(seconds));
            App::MoviePicture const& picture = decoder->GetPicture();
            ASSERT_EQ(picture.width, size.width);
            ASSERT_EQ(picture.height, size.height);
            ASSERT_EQ(picture.rgba.size(), static_cast<std::size_t>(size.width * size.height * 4));
            for (int const y : {0, size.height / 2, size.height - 1}) {
                EXPECT_TRUE(Is(picture, 0, y, MovieTest::Red)) << "row " << y;
                EXPECT_TRUE(Is(picture, size.width - 1, y, MovieTest::Blue)) << "row " << y;
            }
        }
    }
}

// A picture header of another size mid-way: the pictures from there come
// out at that size, whole, as far as the movie goes.
TEST_F(MoviePicturesTest, PicturesResizedMidStreamToAnyWidthComeOutAtTheirNewSize)
{
    std::string const movie = ReadAll(m_Path);
    for (int const width : {24, 120, 200, 360}) {
        SCOPED_TRACE(width);
        std::string const resized = Builder::MovieDamage::PicturesResizedFrom(
            movie, 10, Builder::MovieDamage::PicturesSized(movie, width, 128));
        auto const decoder = App::OpenMovieDecoder(Write("resized.mp4", resized));
        decoder->AdvanceTo(0.5);
        EXPECT_EQ(decoder->GetPicture().width, 32);
        decoder->AdvanceTo(1.5);
        EXPECT_EQ(decoder->GetPicture().width, width);
        EXPECT_EQ(decoder->GetPicture().height, 128);
        EXPECT_EQ(decoder->GetPicture().rgba.size(), static_cast<std::size_t>(width * 128 * 4));
        MovieTest::PlayedOut const played = MovieTest::PlayOut(*decoder);
        EXPECT_GE(played.endedAt, 2.0);
        EXPECT_LT(played.endedAt, 2.1);
    }
}

// Pictures that keep their width and grow only in height mid-stream (32 x 16,
// then 32 x 128, truly encoded): each comes out at its own size, every row of
// the taller ones holding the picture.
TEST_F(MoviePicturesTest, PicturesThatGrowOnlyInHeightMidStreamComeOutWholeAtTheirNewSize)
{
    std::string const taller = m_Dir.File("taller.mp4");
    MovieTest::WriteSolidMovie(taller, {MovieTest::Green}, 20, 10, 2.0, 32, 128);
    auto const decoder = App::OpenMovieDecoder(
        Write("grows.mp4", Builder::MovieDamage::PicturesReplacedFrom(ReadAll(m_Path), 10, ReadAll(taller))));
    decoder->AdvanceTo(0.5);
    EXPECT_EQ(decoder->GetPicture().height, 16);
    EXPECT_TRUE(Is(decoder->GetPicture(), 16, 8, MovieTest::Red));
    for (double const seconds : {1.0, 1.5, 1.9}) {
        SCOPED_TRACE(seconds);
        ASSERT_TRUE(decoder->AdvanceTo(seconds));
        App::MoviePicture const& picture = decoder->GetPicture();
        ASSERT_EQ(picture.width, 32);
        ASSERT_EQ(picture.height, 128);
        ASSERT_EQ(picture.rgba.size(), 32u * 128u * 4u);
        for (int const y : {0, 15, 16, 17, 64, 112, 127}) {
            for (int const x : {0, 16, 31}) {
                EXPECT_TRUE(Is(picture, x, y, MovieTest::Green)) << x << ", " << y;
            }
        }
    }
}

// Pictures exactly as wide as the game shows (4096 pixels, truly encoded)
// play, edge to edge; a pixel wider is refused when the movie opens.
TEST_F(MoviePicturesTest, PicturesAsWideAsTheGameShowsPlayAndAPixelWiderAreRefused)
{
    std::string const widest = m_Dir.File("4096.mp4");
    WriteHalvedMovie(widest, 4096, 16, 3);
    auto const decoder = App::OpenMovieDecoder(widest);
    ASSERT_TRUE(decoder->AdvanceTo(0.0));
    App::MoviePicture const& picture = decoder->GetPicture();
    ASSERT_EQ(picture.width, 4096);
    ASSERT_EQ(picture.height, 16);
    EXPECT_TRUE(Is(picture, 0, 8, MovieTest::Red));
    EXPECT_TRUE(Is(picture, 4095, 8, MovieTest::Blue));
    MovieTest::PlayedOut const played = MovieTest::PlayOut(*decoder);
    EXPECT_GE(played.endedAt, 0.3);
    EXPECT_LT(played.endedAt, 0.35);
    EXPECT_THAT(played.notices, testing::IsEmpty());

    std::string const wider = m_Dir.File("4097.mp4");
    WriteHalvedMovie(wider, 4097, 16, 3);
    try {
        App::OpenMovieDecoder(wider);
        ADD_FAILURE() << "opened";
    } catch (App::MovieError const& error) {
        EXPECT_EQ(std::string(error.what()),
                  wider + ": its decoder says it has pictures of 4097 x 16, larger than the game shows (at most 4096 "
                          "pixels on a side)");
    }
}

// A header stating pictures larger than the game shows, on either side, is
// refused when the movie opens, before a picture is decoded: the movie is
// not played, and why is said.
TEST_F(MoviePicturesTest, AMovieWhosePicturesAreLargerThanTheGameShowsIsRefusedAtOpen)
{
    // In this process, FFmpeg first, so what follows counts only the refused movie.
    MovieTest::OpenInThisProcess(m_Path)->AdvanceTo(0.0);
    struct Size {
        int width;
        int height;
    };
    for (Size const size : {Size{8191, 8191}, Size{4097, 64}, Size{64, 4097}}) {
        std::string const stated = std::to_string(size.width) + " x " + std::to_string(size.height);
        SCOPED_TRACE(stated);
        std::string const path =
            Write("large.mp4", Builder::MovieDamage::PicturesSized(ReadAll(m_Path), size.width, size.height));
        long const growth = PeakGrowthKb([&] {
            try {
                MovieTest::OpenInThisProcess(path);
                ADD_FAILURE() << "opened";
            } catch (App::MovieError const& error) {
                EXPECT_EQ(std::string(error.what()),
                          path + " has pictures of " + stated +
                              ", larger than the game shows (at most 4096 pixels on a side)");
            }
        });
        EXPECT_LT(growth, 16 * 1024) << "kB taken while refusing it";
    }
}

// A header of a size larger than the game shows before a later picture: the
// pictures end there with a line, the last one shown staying, and the movie
// ends by its length. FFmpeg refuses to decode a picture of the largest
// area; one merely too wide is decoded, small as it is, and refused then.
TEST_F(MoviePicturesTest, ALaterPictureLargerThanTheGameShowsEndsThePicturesThereWithALine)
{
    MovieTest::OpenInThisProcess(m_Path)->AdvanceTo(0.0);
    std::string const movie = ReadAll(m_Path);
    struct Size {
        int width;
        int height;
    };
    for (Size const size : {Size{8191, 8191}, Size{4097, 64}}) {
        SCOPED_TRACE(testing::Message() << size.width << " x " << size.height);
        std::string const path = Write("grows.mp4", Builder::MovieDamage::PicturesResizedFrom(
                                                        movie, 10, Builder::MovieDamage::PicturesSized(
                                                                       movie, size.width, size.height)));
        MovieTest::PlayedOut played;
        long const growth = PeakGrowthKb([&] {
            auto const decoder = MovieTest::OpenInThisProcess(path);
            played = MovieTest::PlayOut(*decoder);
            EXPECT_EQ(decoder->GetPicture().width, 32);
            EXPECT_EQ(decoder->GetPicture().height, 16);
        });
        EXPECT_THAT(played.notices, testing::ElementsAre(path + " shows no pictures past 1.00 s: the next is larger "
                                                                "than the game shows (at most 4096 pixels on a side)"));
        EXPECT_GE(played.endedAt, 2.0) << "the sound plays out";
        EXPECT_LT(played.endedAt, 2.1) << "the movie's stated length";
        EXPECT_LT(growth, 16 * 1024) << "kB taken while playing it";
    }
}

} // namespace
