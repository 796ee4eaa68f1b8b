// The sample's intro damaged so that a reader of MP4 files builds far more
// than the file holds, each in place of the intro: an edit list of 20,000
// edits and a frame table of 600,000 frames where a scan of the usual boxes
// would not look, fragments claiming millions of pictures, an index that
// inflates to 1.88 GB, one sound packet of 15,000 frames, a picture at the
// size cap. Whatever the decoder makes of each, the game plays it or ends it
// in one line, goes on to the title holding no more memory than with the
// plain intro, and leaves no decoder; in a window no call of the game's to
// its decoder takes the game thread 100 ms.
#include "shell/IntroRun.h"

#include "builder/MovieDamage.h"
#include "shell/movie/library/MovieDecoding.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace Builder::MovieDamage;
using ShellTest::Child;
using ShellTest::IntroRun;
using ShellTest::SampleBundle;

using ShellTest::SampleIntro;

struct Dodge {
    std::string name;
    std::string movie;
};

// The lines of what the game printed that name the file.
int LinesNaming(std::string const& printed, std::string const& path)
{
    int lines = 0;
    for (std::size_t at = 0; (at = printed.find(path, at)) != std::string::npos; at = printed.find('\n', at)) {
        ++lines;
    }
    return lines;
}

double ThreadSeconds()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

class MovieDodgesRunTest : public testing::Test {
protected:
    // The game's peak memory at the end of the plain intro, once a program.
    static void SetUpTestSuite()
    {
        if (!fs::exists(SampleBundle / "Media/Video/intro.mp4")) {
            return;
        }
        IntroRun const plain(SampleBundle, SampleIntro(), 240, [](Child& game, fs::path const& printed) {
            if (ShellTest::WaitForTheIntrosEnd(game, printed, std::chrono::seconds(120))) {
                s_PlainPeakKb = ShellTest::PeakResidentKb(game.Pid());
            }
        });
        if (plain.Status() != 0 || !ShellTest::ShowsTheTitle(plain)) {
            s_PlainPeakKb = 0;
        }
    }

    void SetUp() override
    {
        if (!fs::exists(SampleBundle / "Media/Video/intro.mp4")) {
            GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
        }
        ASSERT_GT(s_PlainPeakKb, 0) << "the plain intro played and the title came after it";
    }

    // Each dodge in place of the intro, headless and then in a window.
    void PlayEach(std::vector<Dodge> const& dodges)
    {
        for (Dodge const& dodge : dodges) {
            SCOPED_TRACE(dodge.name);
            PlaysOrEndsInOneLineAndTheGameGoesOn(dodge);
            NoCallInAWindowTakesTheGameThreadOver100Ms(dodge);
        }
    }

private:
    // Headless: the game reaches the title after the intro, has held no more
    // than 20 MB over the plain intro's peak by the intro's end, says at most
    // one line of the movie and runs no decoder after it.
    void PlaysOrEndsInOneLineAndTheGameGoesOn(Dodge const& dodge)
    {
        bool ended = false;
        long peakKb = 0;
        IntroRun const run(SampleBundle, dodge.movie, 240, [&](Child& game, fs::path const& printed) {
            ended = ShellTest::WaitForTheIntrosEnd(game, printed, std::chrono::seconds(240));
            peakKb = ShellTest::PeakResidentKb(game.Pid());
        });
        ASSERT_EQ(run.Status(), 0) << run.Printed();
        EXPECT_TRUE(ended) << "the intro ended and no decoder is left";
        EXPECT_LE(LinesNaming(run.Printed(), run.Intro().string()), 1) << run.Printed();
        EXPECT_TRUE(ShellTest::ShowsTheTitle(run));
        EXPECT_GT(peakKb, 0);
        EXPECT_LT(peakKb, s_PlainPeakKb + 20 * 1024) << "kB at the most; with the plain intro " << s_PlainPeakKb;
        RecordProperty(dodge.name + "-printed", run.Printed());
        RecordProperty(dodge.name + "-peak-kb", std::to_string(peakKb) + " (plain " + std::to_string(s_PlainPeakKb) +
                                                    ", " + std::to_string(dodge.movie.size()) + " bytes)");
    }

    // In a window, as the game drives a movie's decoder: the game thread's
    // own processor time in each call (the open, each frame's advance and
    // takings, the letting go), never the machine's clock. The sound is all
    // taken each frame, as when the game has no sound output.
    void NoCallInAWindowTakesTheGameThreadOver100Ms(Dodge const& dodge)
    {
        std::string const path = m_Dir.File("window.mp4");
        std::ofstream(path, std::ios::binary | std::ios::trunc) << dodge.movie;
        double longest = 0.0;
        auto const timed = [&longest](auto const& work) {
            double const before = ThreadSeconds();
            work();
            longest = std::max(longest, ThreadSeconds() - before);
        };
        std::unique_ptr<App::IMovieDecoder> decoder;
        timed([&] { decoder = App::OpenMovieDecoder(path, {false, 960, 640}); });
        // Frames enough for the bounds to end a movie even where they count
        // a starved decoder's own time: only one that never ends uses them all.
        int const mostFrames = 20000;
        int frames = 0;
        for (bool playing = true; playing && frames < mostFrames; ++frames) {
            double const seconds = frames / 60.0;
            timed([&] {
                try {
                    decoder->AdvanceTo(seconds);
                    decoder->TakeSound(static_cast<std::size_t>(-1));
                    decoder->TakeNotices();
                    playing = !decoder->HasEnded(seconds);
                } catch (App::MovieError const&) {
                    playing = false; // not played: the game goes on
                }
            });
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        timed([&] { decoder.reset(); });
        EXPECT_LT(longest, 0.1) << "seconds of the game thread's time in one call";
        EXPECT_LT(frames, mostFrames) << "the movie ended";
        RecordProperty(dodge.name + "-window-longest-ms", std::to_string(longest * 1000.0));
    }

    TestSupport::TempDir m_Dir;
    static inline long s_PlainPeakKb = 0;
};

// An edit list of 20,000 edits of a millisecond each, hidden from a scan of
// the usual boxes: in an index renamed "hoov", in a "free" box whose first
// child is the movie's header, in an index whose 64-bit size of 8 makes it
// run to the file's end, in a compressed index, and in a "moof", "mvex",
// "traf" or "tref" box in the picture track.
TEST_F(MovieDodgesRunTest, AHiddenEditListOf20000EditsPlaysOrEndsInOneLineAndTheGameGoesOn)
{
    std::string const edited = MillisecondEdits(SampleIntro(), Track::Pictures, 20000);
    std::vector<Dodge> dodges = {
        {"index-named-hoov", IndexRenamed(edited, "hoov")},
        {"index-in-free", IndexRenamed(edited, "free")},
        {"index-to-file-end", IndexSizedToFileEnd(edited)},
        {"index-compressed", IndexCompressed(edited)},
    };
    for (char const* type : {"moof", "mvex", "traf", "tref"}) {
        dodges.push_back({std::string("edits-in-") + type, EditListIn(edited, Track::Pictures, type)});
    }
    PlayEach(dodges);
}

// A table of 600,000 sound frames whose count stands in a "tref" or "moof"
// box in the sound track, times 64 edits of the whole track; and a fragment
// claiming 10, 30 or 80 million more pictures in a file of some 70 kB, or
// 30 million with a duration each in a file that ends after the fourth.
TEST_F(MovieDodgesRunTest, AHiddenFrameTableOrAFragmentClaimingMillionsPlaysOrEndsInOneLineAndTheGameGoesOn)
{
    std::string const intro = SampleIntro();
    std::string const frames = WholeTrackEdits(SoundFrameRepeated(intro, 600000), Track::Sound, 64);
    std::vector<Dodge> dodges = {
        {"frame-table-in-tref", FrameSizesIn(frames, Track::Sound, "tref")},
        {"frame-table-in-moof", FrameSizesIn(frames, Track::Sound, "moof")},
    };
    for (std::uint32_t const millions : {10u, 30u, 80u}) {
        dodges.push_back({"fragment-of-" + std::to_string(millions) + "-million",
                          FragmentClaiming(intro, Track::Pictures, millions * 1000000u, false)});
    }
    dodges.push_back({"fragment-cut-short", FragmentClaiming(intro, Track::Pictures, 30000000u, true)});
    PlayEach(dodges);
}

// An index compressed to some 2 MB that inflates to 1.88 GB; the sound as
// one packet of 15,000 frames; a picture exactly at the 4096 x 4096 cap from
// picture 24 on.
TEST_F(MovieDodgesRunTest, AFarInflatingIndexAHugeSoundPacketOrAPictureAtTheCapPlaysOrEndsInOneLine)
{
    std::string const intro = SampleIntro();
    PlayEach({
        {"index-inflating-to-1.88-GB", IndexCompressed(intro, 1880000000u)},
        {"sound-in-one-packet", SoundInOnePacket(intro, 15000)},
        {"picture-at-the-cap", PicturesResizedFrom(intro, 24, PicturesSized(intro, 4096, 4096))},
    });
}

} // namespace
