// Damaged movies whose index takes forms that a scan of the usual boxes
// would miss: each is read by FFmpeg as what it claims to be, and the
// decoder opens it, or refuses it saying why, and plays it without fault.
// The counts are small here; the damage tool makes the large ones alike.
#include "shell/MovieFiles.h"

#include "builder/MovieDamage.h"
#include "shell/movie/library/MovieCodec.h"
#include "shell/movie/library/MovieDecoding.h"
#include "support/TempDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using MovieTest::ReadAll;
using namespace Builder::MovieDamage;

// The count of index entries FFmpeg's own reader makes for each stream of
// the movie; none when it refuses the file.
std::vector<int> IndexEntries(std::string const& path)
{
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, path.c_str(), av_find_input_format("mp4"), nullptr) < 0) {
        return {};
    }
    App::MovieCodec::InputPtr const owned(input);
    std::vector<int> entries;
    for (unsigned i = 0; i < input->nb_streams; ++i) {
        entries.push_back(avformat_index_get_entries_count(input->streams[i]));
    }
    return entries;
}

class MovieIndexFormsTest : public testing::Test {
protected:
    MovieIndexFormsTest()
    {
        // Ten pictures a second for a second, a second of sound.
        MovieTest::WriteSolidMovie(m_Path, {MovieTest::Red, MovieTest::Green}, 10, 10, 1.0);
        m_Bytes = ReadAll(m_Path);
    }

    std::string Write(std::string const& name, std::string const& bytes) const
    {
        std::string const path = m_Dir.File(name);
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    // The decoder opens the movie and plays its first second, as the game
    // would; the first picture shows. A MovieError at open fails the test
    // with its message.
    static void PlaysItsFirstSecond(std::string const& path)
    {
        auto const decoder = App::OpenMovieDecoder(path);
        for (int frame = 0; frame <= 60; ++frame) {
            decoder->AdvanceTo(frame / 60.0);
            decoder->TakeSound(100000);
            decoder->TakeNotices();
        }
        EXPECT_EQ(decoder->GetPicture().width, 32);
    }

    // The movie is not opened: the decoder says it is damaged.
    static void IsRefusedAsDamaged(std::string const& path)
    {
        try {
            App::OpenMovieDecoder(path);
            ADD_FAILURE() << "opened";
        } catch (App::MovieError const& error) {
            EXPECT_THAT(error.what(), testing::StartsWith(path + ": its decoder says it is damaged: "));
        }
    }

    TestSupport::TempDir m_Dir;
    std::string const m_Path = m_Dir.File("movie.mp4");
    std::string m_Bytes;
};

// An edit list of 20,000 edits hidden in each form: FFmpeg indexes the
// pictures by it as though it stood where it belongs. The decoder plays each
// with 500 (it plays one of 20,000 here in over a second).
TEST_F(MovieIndexFormsTest, AnEditListHiddenFromAScanIsReadByFfmpegAndTheMoviePlays)
{
    std::string const edited = MillisecondEdits(m_Bytes, Track::Pictures, 20000);
    std::string const fewer = MillisecondEdits(m_Bytes, Track::Pictures, 500);
    std::vector<int> const visible = IndexEntries(Write("visible.mp4", edited));
    ASSERT_EQ(visible.size(), 2u);
    ASSERT_GT(visible[0], 20000) << "pictures indexed for each edit";
    struct Case {
        char const* name;
        std::function<std::string(std::string const&)> hide;
    };
    for (Case const& c : {
             Case{"index-named-hoov", [](std::string const& m) { return IndexRenamed(m, "hoov"); }},
             Case{"index-in-free", [](std::string const& m) { return IndexRenamed(m, "free"); }},
             Case{"index-to-file-end", [](std::string const& m) { return IndexSizedToFileEnd(m); }},
             Case{"index-compressed", [](std::string const& m) { return IndexCompressed(m); }},
             Case{"edits-in-moof", [](std::string const& m) { return EditListIn(m, Track::Pictures, "moof"); }},
             Case{"edits-in-mvex", [](std::string const& m) { return EditListIn(m, Track::Pictures, "mvex"); }},
             Case{"edits-in-traf", [](std::string const& m) { return EditListIn(m, Track::Pictures, "traf"); }},
             Case{"edits-in-tref", [](std::string const& m) { return EditListIn(m, Track::Pictures, "tref"); }},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IndexEntries(Write(std::string(c.name) + ".mp4", c.hide(edited))), visible);
        PlaysItsFirstSecond(Write(std::string(c.name) + "-500.mp4", c.hide(fewer)));
    }
}

// A table of 3,000 sound frames whose count stands in a box a scan would not
// open, alone and under 64 edits each of the whole track: FFmpeg indexes the
// frames again for the edits (5.1 all 64 times; 7.1 fewer).
TEST_F(MovieIndexFormsTest, AFrameTableHiddenInTheTrackIsReadByFfmpegAndTheMoviePlays)
{
    std::string const repeated = SoundFrameRepeated(WithoutEditLists(m_Bytes), 3000);
    std::string const edited = WholeTrackEdits(SoundFrameRepeated(m_Bytes, 3000), Track::Sound, 64);
    std::vector<int> const visible = IndexEntries(Write("visible.mp4", edited));
    ASSERT_EQ(visible.size(), 2u);
    EXPECT_GT(visible[1], 3000) << "frames indexed again for the edits";
    EXPECT_LE(visible[1], 64 * 3000);
    for (char const* type : {"tref", "moof"}) {
        SCOPED_TRACE(type);
        std::string const alone = Write(std::string("alone-in-") + type, FrameSizesIn(repeated, Track::Sound, type));
        std::vector<int> const entries = IndexEntries(alone);
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[1], 3000);
        std::string const path = Write(std::string("edited-in-") + type, FrameSizesIn(edited, Track::Sound, type));
        EXPECT_EQ(IndexEntries(path), visible);
        PlaysItsFirstSecond(path);
    }
}

// A fragment claiming 100,000 more pictures, with no byte for each: FFmpeg
// 5.1 indexes them all and the movie plays; 7.1 refuses the fragment, and
// the decoder says the movie is damaged. Claimed with a duration each, in a
// file that ends after the fourth, it is refused as damaged.
TEST_F(MovieIndexFormsTest, AFragmentClaimingManyPicturesIsReadByFfmpegAndATruncatedOneIsRefused)
{
    std::string const path = Write("fragment.mp4", FragmentClaiming(m_Bytes, Track::Pictures, 100000, false));
    EXPECT_LT(ReadAll(path).size(), 16u * 1024u);
    if (std::vector<int> const entries = IndexEntries(path); !entries.empty()) {
        EXPECT_THAT(entries, testing::ElementsAre(10 + 100000, 20));
        PlaysItsFirstSecond(path);
    } else {
        IsRefusedAsDamaged(path);
    }

    std::string const cut = Write("fragment-cut.mp4", FragmentClaiming(m_Bytes, Track::Pictures, 100000, true));
    EXPECT_THAT(IndexEntries(cut), testing::IsEmpty());
    IsRefusedAsDamaged(cut);
}

// A compressed index padded to 16 MB inflated, from a file of some 25 kB:
// FFmpeg reads the index inside, and the movie plays.
TEST_F(MovieIndexFormsTest, ACompressedIndexThatInflatesFarIsReadByFfmpegAndTheMoviePlays)
{
    std::uint32_t const padding = 16u << 20;
    std::string const compressed = IndexCompressed(m_Bytes, padding);
    EXPECT_LT(compressed.size(), m_Bytes.size() + padding / 500);
    std::string const path = Write("inflates.mp4", compressed);
    EXPECT_EQ(IndexEntries(path), IndexEntries(m_Path));
    PlaysItsFirstSecond(path);
}

// The damage tool's other large forms make what they claim: one sound packet
// of 15,000 MPEG audio frames, and a picture header at the largest size the
// game shows before picture 24, which then shows at that size.
TEST_F(MovieIndexFormsTest, ASoundPacketOfManyFramesAndAPictureAtTheSizeCapAreWhatTheyClaim)
{
    Builder::MovieContent content = MovieTest::SolidMovie({MovieTest::Red}, 30, 10, 3.0, 32, 16, 16000);
    content.soundBitRate = 8000;
    Builder::WriteMovie(m_Path, content);
    std::string const movie = ReadAll(m_Path);
    std::string const onePacket = Write("one-packet.mp4", SoundInOnePacket(movie, 15000));
    EXPECT_THAT(IndexEntries(onePacket), testing::ElementsAre(30, 1));
    EXPECT_GT(ReadAll(onePacket).size(), 15000u * 72u);
    PlaysItsFirstSecond(onePacket);

    std::string const atCap =
        Write("at-cap.mp4", PicturesResizedFrom(movie, 24, PicturesSized(movie, 4096, 4096)));
    // The decoder in this process: what the file is, not how long a busy
    // machine's decoder program takes over so large a picture.
    auto const decoder = MovieTest::OpenInThisProcess(atCap);
    decoder->AdvanceTo(2.35);
    EXPECT_EQ(decoder->GetPicture().width, 32);
    decoder->AdvanceTo(2.45);
    EXPECT_EQ(decoder->GetPicture().width, 4096);
    EXPECT_EQ(decoder->GetPicture().height, 4096);
    EXPECT_THAT(decoder->TakeNotices(), testing::IsEmpty());
}

} // namespace
