// The rux program on the sample game, whose intro is decoded by the program
// rux-movie: what the game keeps out of its own process, and how it goes on
// when its decoder crashes, is killed, hangs or swells.
#include "shell/IntroRun.h"
#include "shell/MovieFiles.h"

#include "builder/MovieDamage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <string>

namespace {

namespace fs = std::filesystem;
using ShellTest::Child;
using ShellTest::IntroRun;
using ShellTest::NoDecoderLeft;
using ShellTest::PlayingDecoder;
using ShellTest::SampleBundle;

using ShellTest::SampleIntro;

class MovieProcessRunTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (!fs::exists(SampleBundle / "Media/Video/intro.mp4")) {
            GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
        }
    }
};

// FFmpeg is loaded in the decoder's process and never in the game's.
TEST_F(MovieProcessRunTest, WhileTheIntroPlaysTheGameMapsNoFfmpegAndItsDecoderDoes)
{
    bool decoderMaps = false;
    bool gameMaps = true;
    IntroRun const run(SampleBundle, SampleIntro(), 120, [&](Child& game, fs::path const&) {
        pid_t const decoder = PlayingDecoder(game);
        ASSERT_GT(decoder, 0);
        ::kill(decoder, SIGSTOP); // the movie stays on while the maps are read
        decoderMaps = ShellTest::Maps(decoder, "/libavcodec.so");
        gameMaps = ShellTest::Maps(game.Pid(), "/libavcodec.so") || ShellTest::Maps(game.Pid(), "/libavformat.so") ||
                   ShellTest::Maps(game.Pid(), "/libswscale.so");
        ::kill(decoder, SIGCONT);
    });
    EXPECT_EQ(run.Status(), 0) << run.Printed();
    EXPECT_TRUE(decoderMaps);
    EXPECT_FALSE(gameMaps);
}

// Whatever becomes of the decoder, the game says in one line that the intro
// ended and why, goes on to the title, has held no more memory by the
// intro's end than with the plain intro, and leaves no decoder behind. (The
// game's peak is read as the movie ends: a movie cut short leaves the game
// more frames of its title, whose memory is not the movie's; a sanitizer
// build's game keeps much of what it freed.)
TEST_F(MovieProcessRunTest, ADecoderThatCrashesIsKilledHangsOrSwellsEndsTheIntroWithOneLineAndTheGameGoesOn)
{
    long plainPeakKb = 0;
    IntroRun const plain(SampleBundle, SampleIntro(), 240, [&](Child& game, fs::path const&) {
        pid_t const decoder = PlayingDecoder(game);
        ASSERT_GT(decoder, 0);
        ASSERT_TRUE(ShellTest::WaitFor([&] { return NoDecoderLeft(game, decoder); }, std::chrono::seconds(60)));
        plainPeakKb = ShellTest::PeakResidentKb(game.Pid());
    });
    ASSERT_EQ(plain.Status(), 0) << plain.Printed();
    struct Case {
        char const* name;
        int signal; // 0: the movie itself makes the decoder swell
        char const* why;
    };
    for (Case const c : {Case{"crashes", SIGSEGV, ShellTest::CrashedDecoder},
                         Case{"is killed", SIGKILL, "its decoder died (Killed)"},
                         Case{"hangs", SIGSTOP, "its decoder waited 10 s without working"},
                         Case{"swells", 0, ""}}) {
        SCOPED_TRACE(c.name);
        // An index that inflates to 512 MB: twice what the decoder may take.
        std::string const intro =
            c.signal != 0 ? SampleIntro() : Builder::MovieDamage::IndexCompressed(SampleIntro(), 512u << 20);
        pid_t decoder = -1;
        bool left = true;
        long peakKb = 0;
        IntroRun const run(SampleBundle, intro, 240, [&](Child& game, fs::path const& printed) {
            if (c.signal != 0) {
                decoder = PlayingDecoder(game);
                ASSERT_GT(decoder, 0);
                ::kill(decoder, c.signal);
            }
            ASSERT_TRUE(ShellTest::WaitFor(
                [&] { return ShellTest::FileBytes(printed).find("Movie ") != std::string::npos; },
                std::chrono::seconds(60)));
            left = !ShellTest::WaitFor([&] { return NoDecoderLeft(game, decoder); }, std::chrono::seconds(10));
            peakKb = ShellTest::PeakResidentKb(game.Pid());
        });
        ASSERT_EQ(run.Status(), 0) << run.Printed();
        std::string const path = run.Intro().string();
        if (c.signal != 0) {
            EXPECT_THAT(run.Printed(), testing::HasSubstr("Movie " + path + " stopped: " + c.why + "\n"));
        } else {
            // Refused by the limit (an allocation the system denies), or, in
            // a sanitizer build, ended by the game as it passed it.
            EXPECT_THAT(run.Printed(), testing::ContainsRegex("Movie not played: " + path + ".*memory\n"));
        }
        EXPECT_EQ(run.Printed().find(path), run.Printed().rfind(path)) << "one line: " << run.Printed();
        EXPECT_FALSE(left) << "a decoder is left";
        EXPECT_TRUE(ShellTest::ShowsTheTitle(run));
        EXPECT_GT(peakKb, 0);
        EXPECT_LT(peakKb, plainPeakKb + 20 * 1024) << "kB at the most; with the plain intro " << plainPeakKb;
    }
}

// A decoder that does not read the end of its requests (stopped here) dies
// with the game all the same, however the game ends.
TEST_F(MovieProcessRunTest, AGameKilledWhileItsIntroPlaysTakesItsDecoderWithIt)
{
    pid_t decoder = -1;
    bool ended = false;
    IntroRun const run(SampleBundle, SampleIntro(), 240, [&](Child& game, fs::path const&) {
        decoder = PlayingDecoder(game);
        ASSERT_GT(decoder, 0);
        ::kill(decoder, SIGSTOP);
        game.Signal(SIGKILL);
        ended = ShellTest::WaitFor([&] { return ShellTest::HasEnded(decoder); }, std::chrono::seconds(30));
    });
    EXPECT_EQ(run.Status(), 128 + SIGKILL);
    EXPECT_TRUE(ended);
    if (decoder > 0 && !ended) {
        ::kill(decoder, SIGKILL);
    }
}

} // namespace
