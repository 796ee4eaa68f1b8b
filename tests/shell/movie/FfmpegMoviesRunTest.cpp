// Movies as a player makes them with Debian's ffmpeg, in the codecs the game
// plays (MPEG-4 video, MPEG audio layer II or III), carrying what a player's
// movie may carry: chapters and tags, more tracks, edit lists, fragments,
// the index first or last, a rotation, B-frames, odd sizes and rates. Each
// is made in a folder of the test's as it runs and played as the sample's
// intro by the real game, headless, its decoder under its real confinement:
// the movie shows, no line is said of it (no death at a system call, no
// early end), and the game goes on to the title.
#include "shell/IntroRun.h"
#include "shell/MovieFiles.h"

#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using ShellTest::IntroRun;
using ShellTest::SampleBundle;
using Arguments = std::vector<std::string>;

Arguments operator+(Arguments first, Arguments const& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Two seconds of red pictures, which the test looks for on the screen.
Arguments Pictures(std::string const& size = "320x240", std::string const& rate = "25", std::string const& late = "")
{
    Arguments const input = {"-f", "lavfi", "-i", "color=c=red:size=" + size + ":rate=" + rate + ":duration=2"};
    return late.empty() ? input : Arguments{"-itsoffset", late} + input;
}

// A tone as long as the pictures.
Arguments Tone(int rate = 44100, std::string const& seconds = "2")
{
    return {"-f", "lavfi", "-i", "sine=frequency=440:duration=" + seconds + ":sample_rate=" + std::to_string(rate)};
}

Arguments const Mpeg4 = {"-c:v", "mpeg4"};
Arguments const Mp2 = {"-c:a", "mp2"};
Arguments const Mp3 = {"-c:a", "libmp3lame"};

// A file the arguments name, which the test writes first.
struct Written {
    std::string name;
    std::string text;
};

// FFmpeg's metadata file with `count` chapters over the two seconds.
Written Chapters(int count)
{
    std::string text = ";FFMETADATA1\n";
    for (int i = 0; i < count; ++i) {
        text += "[CHAPTER]\nTIMEBASE=1/1000000\nSTART=" + std::to_string(2000000LL * i / count) +
                "\nEND=" + std::to_string(2000000LL * (i + 1) / count) + "\ntitle=Chapter " + std::to_string(i) + "\n";
    }
    return {"metadata.txt", text};
}

Written Tags(int count)
{
    std::string text = ";FFMETADATA1\n";
    for (int i = 0; i < count; ++i) {
        text += "tag" + std::to_string(i) + "=value " + std::to_string(i) + "\n";
    }
    return {"metadata.txt", text};
}

Written const Subtitles = {"subtitles.srt", "1\n00:00:00,000 --> 00:00:01,000\nHello\n\n"
                                            "2\n00:00:01,000 --> 00:00:02,000\nWorld\n"};

// A movie made by ffmpeg before the case's own, which the case's arguments
// name by this.
std::string const Source = "source.mp4";

struct Made {
    char const* name; // the test's
    Arguments ffmpeg; // its inputs and output options; a written file's name stands for its path
    std::vector<Written> files = {};
    // The game's line about the movie after "Movie not played: PATH: ";
    // empty: it plays, and nothing is said of it.
    std::string refused = {};
    Arguments source = {}; // how the source is made, if the case needs one
};

void PrintTo(Made const& made, std::ostream* out) { *out << made.name; }

class FfmpegMoviesRunTest : public testing::TestWithParam<Made> {
protected:
    void SetUp() override
    {
        if (!fs::exists(SampleBundle / "Media/Video/intro.mp4")) {
            GTEST_SKIP() << "the sample game is not built into " << SampleBundle << ": nothing to run";
        }
        m_Ffmpeg = ShellTest::FindProgram("ffmpeg");
        if (m_Ffmpeg.empty()) {
            GTEST_SKIP() << "Debian's ffmpeg is not installed (tools/install-deps.sh installs it): no movie to make";
        }
    }

    // The movie ffmpeg makes of the case, or empty, with ffmpeg's words added
    // as the test's failure.
    std::string Make(Made const& made)
    {
        for (Written const& file : made.files) {
            std::ofstream(m_Dir.File(file.name)) << file.text;
        }
        if (!made.source.empty() && !RunFfmpeg(made, made.source, Source)) {
            return {};
        }
        return RunFfmpeg(made, made.ffmpeg, "movie.mp4") ? ShellTest::FileBytes(m_Dir.File("movie.mp4")) : "";
    }

    bool RunFfmpeg(Made const& made, Arguments const& arguments, std::string const& output)
    {
        Arguments command = {m_Ffmpeg, "-nostdin", "-v", "error", "-y"};
        for (std::string const& argument : arguments + Arguments{output}) {
            bool const inFolder = argument == Source || argument == output ||
                                  std::any_of(made.files.begin(), made.files.end(),
                                              [&](Written const& file) { return file.name == argument; });
            command.push_back(inFolder ? m_Dir.File(argument) : argument);
        }
        std::string const said = m_Dir.File("ffmpeg.txt");
        ShellTest::OutputTo const toFile(said, ShellTest::WithErrors{});
        ShellTest::Child ffmpeg(command, {}, toFile.Get());
        int const status = ffmpeg.Started() ? ffmpeg.Wait(std::chrono::seconds(300)) : -1;
        if (status != 0) {
            ADD_FAILURE() << "ffmpeg making " << output << " ended with " << status << ": "
                          << ShellTest::FileBytes(said);
        }
        return status == 0;
    }

    TestSupport::TempDir m_Dir;
    std::string m_Ffmpeg;
};

// The colour at the middle of the frame's screenshot.
std::array<int, 3> MiddleOf(fs::path const& shots, int frame)
{
    int width = 0;
    int height = 0;
    ShellTest::ReadPng(ShellTest::FramePath(shots, frame), width, height);
    return ShellTest::ColourAt(shots, frame, width / 2, height / 2);
}

TEST_P(FfmpegMoviesRunTest, PlaysAsTheIntroWithNoLineAndTheGameGoesOn)
{
    Made const& made = GetParam();
    std::string const movie = Make(made);
    ASSERT_FALSE(movie.empty());
    IntroRun const run(SampleBundle, movie, 240);
    EXPECT_EQ(run.Status(), 0) << run.Printed();
    if (made.refused.empty()) {
        EXPECT_EQ(run.Printed().find("Movie "), std::string::npos) << run.Printed();
        // A second in, the movie's red fills the middle of the screen.
        auto const middle = MiddleOf(run.Shots(), 60);
        EXPECT_TRUE(MovieTest::Near(middle[0], 255) && MovieTest::Near(middle[1], 0) && MovieTest::Near(middle[2], 0))
            << middle[0] << "," << middle[1] << "," << middle[2];
    } else {
        EXPECT_THAT(run.Printed(), testing::HasSubstr("Movie not played: " + run.Intro().string() + ": " +
                                                      made.refused + "\n"));
    }
    EXPECT_TRUE(ShellTest::ShowsTheTitle(run)) << run.Printed();
}

// The pictures and the tone, with the chapters and tags of metadata.txt.
Arguments WithMetadata(Arguments const& sound)
{
    return Pictures() + Tone() +
           Arguments{"-i", "metadata.txt", "-map", "0", "-map", "1", "-map_metadata", "2", "-map_chapters", "2"} +
           Mpeg4 + sound;
}

INSTANTIATE_TEST_SUITE_P(
    Made, FfmpegMoviesRunTest,
    testing::Values(
        Made{"Mp2Sound", Pictures() + Tone() + Mpeg4 + Mp2},
        // An MP3 encoder pads its sound's last frame past the pictures' end.
        Made{"Mp3Sound", Pictures() + Tone() + Mpeg4 + Mp3},
        Made{"Mp3SoundOfVariableRate", Pictures() + Tone() + Mpeg4 + Mp3 + Arguments{"-q:a", "4"}},
        Made{"Mp3MonoSoundAt22050Hz", Pictures() + Tone(22050) + Mpeg4 + Mp3 + Arguments{"-ac", "1"}},
        Made{"Mp3StereoSoundAt48000Hz", Pictures() + Tone(48000) + Mpeg4 + Mp3 + Arguments{"-ac", "2"}},
        Made{"Mp3SoundWithoutEditLists", Pictures() + Tone() + Mpeg4 + Mp3 + Arguments{"-use_editlist", "0"}},
        Made{"Mp2StereoSoundAt48000Hz", Pictures() + Tone(48000) + Mpeg4 + Mp2 + Arguments{"-ac", "2"}},
        Made{"Mp2SoundAt24000Hz", Pictures() + Tone(24000) + Mpeg4 + Mp2},
        // glibc's sort asks the system's memory size (sysinfo) once it sorts
        // 1024 bytes or more: FFmpeg's sort of 128 chapters and more.
        Made{"NoChapters", WithMetadata(Mp2), {Chapters(0)}},
        Made{"127Chapters", WithMetadata(Mp2), {Chapters(127)}},
        Made{"128Chapters", WithMetadata(Mp2), {Chapters(128)}},
        Made{"1000Chapters", WithMetadata(Mp2), {Chapters(1000)}},
        Made{"1000ChaptersMp3Sound", WithMetadata(Mp3), {Chapters(1000)}},
        Made{"10000Chapters", WithMetadata(Mp2), {Chapters(10000)}},
        Made{"1000Tags", WithMetadata(Mp2), {Tags(1000)}},
        Made{"LongTagsOnEveryTrack",
             Pictures() + Tone() + Mpeg4 + Mp2 +
                 Arguments{"-metadata", "title=Intro", "-metadata", "comment=" + std::string(5000, 'x'),
                           "-metadata:s:a", "language=eng", "-metadata:s:v", "handler_name=Pictures", "-movflags",
                           "+use_metadata_tags"}},
        Made{"ThreeSoundTracks", Pictures() + Tone() + Tone(22050) + Tone(48000) +
                                     Arguments{"-map", "0", "-map", "1", "-map", "2", "-map", "3", "-c:v", "mpeg4",
                                               "-c:a:0", "mp2", "-c:a:1", "libmp3lame", "-c:a:2", "mp2"}},
        Made{"Subtitles", Pictures() + Tone() + Arguments{"-i", "subtitles.srt", "-map", "0", "-map", "1", "-map", "2"} +
                              Mpeg4 + Mp2 + Arguments{"-c:s", "mov_text"},
             {Subtitles}},
        Made{"CreationTimeAndPlace",
             Pictures() + Tone() + Mpeg4 + Mp2 +
                 Arguments{"-metadata", "creation_time=2024-05-01T12:00:00Z", "-metadata:s:v",
                           "creation_time=2024-05-01T12:00:00Z", "-metadata", "location=+48.8577+002.2950/"}},
        Made{"ColoursDescribedAndPixelsNotSquare",
             Pictures() + Tone() + Mpeg4 + Mp2 +
                 Arguments{"-color_primaries", "bt709", "-color_trc", "bt709", "-colorspace", "bt709", "-aspect",
                           "16:9"}},
        Made{"TimecodeTrack", Pictures() + Tone() + Mpeg4 + Mp2 + Arguments{"-timecode", "01:00:00:00"}},
        // The cover (blue) comes first: the movie's own pictures are shown.
        Made{"AttachedPictureFirst",
             Pictures() + Tone() +
                 Arguments{"-f", "lavfi", "-i", "color=c=blue:size=64x64:duration=0.04", "-map", "2", "-map", "0",
                           "-map", "1", "-c:v:0", "png", "-disposition:v:0", "attached_pic", "-c:v:1", "mpeg4"} +
                 Mp2},
        Made{"AttachedJpegPicture",
             Pictures() + Tone() +
                 Arguments{"-f", "lavfi", "-i", "color=c=blue:size=64x64:duration=0.04", "-map", "0", "-map", "1",
                           "-map", "2", "-c:v:0", "mpeg4", "-c:v:1", "mjpeg", "-disposition:v:1", "attached_pic"} +
                 Mp2},
        // Edit lists: an empty edit before the later track.
        Made{"SoundStartingLate",
             Pictures() + Arguments{"-itsoffset", "0.5"} + Tone(44100, "1.5") + Mpeg4 + Mp2},
        Made{"PicturesStartingLate", Pictures("320x240", "25", "0.4") + Tone() + Mpeg4 + Mp3},
        // Copied from 0.7 s on: the edits start the tracks within their
        // packets, past the key picture before.
        Made{"CutWithoutReencoding", {"-ss", "0.7", "-i", Source, "-c", "copy"}, {}, {},
             Pictures() + Tone() + Mpeg4 + Mp3},
        Made{"Fragmented",
             Pictures() + Tone() + Mpeg4 + Mp2 + Arguments{"-movflags", "frag_keyframe+empty_moov+default_base_moof"}},
        Made{"FragmentedMp3Sound", Pictures() + Tone() + Mpeg4 + Mp3 +
                                       Arguments{"-g", "10", "-movflags", "frag_keyframe+empty_moov"}},
        Made{"FragmentedInHalfSeconds",
             Pictures() + Tone() + Mpeg4 + Mp2 +
                 Arguments{"-g", "10", "-frag_duration", "500000", "-movflags",
                           "+frag_keyframe+empty_moov+default_base_moof+separate_moof+omit_tfhd_offset"}},
        Made{"IndexFirst", Pictures() + Tone() + Mpeg4 + Mp2 + Arguments{"-movflags", "+faststart"}},
        Made{"IndexFirstMp3Sound", Pictures() + Tone() + Mpeg4 + Mp3 + Arguments{"-movflags", "+faststart"}},
        Made{"RotatedAQuarterTurn", Pictures() + Tone() + Mpeg4 + Mp2 + Arguments{"-metadata:s:v:0", "rotate=90"}},
        Made{"RotatedThreeQuartersMp3Sound",
             Pictures() + Tone() + Mpeg4 + Mp3 + Arguments{"-metadata:s:v:0", "rotate=270"}},
        Made{"BFrames", Pictures() + Tone() + Mpeg4 + Arguments{"-bf", "2"} + Mp2},
        Made{"BFramesMp3Sound", Pictures() + Tone() + Mpeg4 + Arguments{"-bf", "3", "-g", "12"} + Mp3},
        Made{"QuarterPixelsFourVectorsAndTrellis",
             Pictures() + Tone() + Mpeg4 +
                 Arguments{"-bf", "2", "-flags", "+qpel+mv4+aic", "-trellis", "2", "-mbd", "rd", "-mpeg_quant", "1"} +
                 Mp2},
        Made{"Interlaced", Pictures() + Tone() + Mpeg4 + Arguments{"-flags", "+ildct+ilme"} + Mp2},
        Made{"DataPartitioned", Pictures() + Tone() + Mpeg4 + Arguments{"-data_partitioning", "1"} + Mp2},
        Made{"2x2", Pictures("2x2") + Tone() + Mpeg4 + Mp2},
        Made{"17x9", Pictures("17x9") + Tone() + Mpeg4 + Mp2},
        Made{"333x187", Pictures("333x187") + Tone() + Mpeg4 + Mp2},
        Made{"1921x1081", Pictures("1921x1081") + Tone() + Mpeg4 + Mp3},
        Made{"4096x16", Pictures("4096x16") + Tone() + Mpeg4 + Mp2},
        Made{"60PicturesASecond", Pictures("320x240", "60") + Tone() + Mpeg4 + Mp2},
        Made{"APictureASecond", Pictures("320x240", "1") + Tone() + Mpeg4 + Mp2},
        Made{"NtscRateMp3Sound", Pictures("320x240", "30000/1001") + Tone() + Mpeg4 + Mp3},
        Made{"VariableRate",
             Arguments{"-f", "lavfi", "-i", "color=c=red:size=320x240:rate=25:duration=2,select='not(between(n,10,20))'"} +
                 Tone() + Mpeg4 + Arguments{"-fps_mode", "vfr"} + Mp2},
        Made{"Silent", Pictures() + Mpeg4},
        Made{"QuickTimeFile", Pictures() + Tone() + Mpeg4 + Mp2 + Arguments{"-f", "mov"}},
        Made{"1280x720At4Mbits", Pictures("1280x720", "30") + Tone() + Mpeg4 + Arguments{"-b:v", "4M"} + Mp3},
        // MPEG-4 video of 10 bits is made by no encoder of Debian's ffmpeg:
        // such pictures come in other codecs, which are refused in words.
        Made{"TenBitPictures", Pictures() + Tone() + Arguments{"-c:v", "libx264", "-pix_fmt", "yuv420p10le"} + Mp2, {},
             "its decoder says it is not a movie this game plays: its pictures are not MPEG-4 video"}),
    [](testing::TestParamInfo<Made> const& info) { return std::string("Of") + info.param.name; });

} // namespace
