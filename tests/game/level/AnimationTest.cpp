/*
 * Checks how one animation clip is read and which frame it shows at a given time. Records are
 * written with the asset writer, passed through a gzip file and read by the Animation constructor.
 * The clips get an empty texture list, so frames are told apart by a marker in the quad and not by
 * texture. Damaged records go the same way, and their failures are compared as text.
 */
#include "assetwriter/AnimationSetWriter.h"
#include "game/level/Animation.h"
#include "support/AssetFiles.h"
#include "util/BinaryReader.h"
#include "util/Exceptions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

using App::Animation;
using AssetWriter::AnimationClipRecord;

namespace {

// Written straight after a record. A reader that took a byte too few or too many would not find
// this value next.
constexpr std::uint32_t Sentinel = 0xC0FFEE11;

// A frame whose quad's first value tells the frames apart.
App::AnimationFrame MarkedFrame(float marker, std::uint32_t duration, std::int32_t textureIndex = -1)
{
    // Apart from quad[0] the frame stays as FullFrame makes it, so its texture coordinates can
    // still be checked.
    App::AnimationFrame frame = AssetWriter::FullFrame(textureIndex, duration);
    frame.quad[0] = marker;
    return frame;
}

class AnimationClipTest : public ::testing::Test {
protected:
    // Reads the clip through a gzip file and checks that the reader stops
    // right after the record.
    std::unique_ptr<Animation> Read(AnimationClipRecord const& clip)
    {
        AssetWriter::StreamWriter out;
        AssetWriter::WriteAnimationClip(out, clip);
        out.WriteUInt32(Sentinel);
        auto reader = files.Open(out);
        auto animation = std::make_unique<Animation>(Animation::TextureList{}, *reader);
        EXPECT_EQ(reader->ReadUInt32(), Sentinel);
        return animation;
    }

    // How reading a damaged record fails.
    static std::string ReadFailure(ZUtil::BinaryReader& reader)
    {
        // Turns the outcome into text so that a table of cases can name the one it expects. Other
        // exception types are not caught and fail the test.
        try {
            Animation animation(Animation::TextureList{}, reader);
        } catch (ZUtil::UnexpectedEndOfFileException const&) {
            return "short read";
        } catch (ZUtil::InvalidDataException const& e) {
            return std::string("refused: ") + e.what();
        }
        return "read";
    }

    TestSupport::AssetFiles files;
};

TEST_F(AnimationClipTest, FramesStartAtTheirTickSumsAndTheLastOfSimultaneousFramesIsShown)
{
    // 2, 0 and 3 ticks at 10 per second: frame 1 starts with frame 2 and is never shown.
    AnimationClipRecord clip{42, "walk", 10, {MarkedFrame(10, 2), MarkedFrame(11, 0), MarkedFrame(12, 3)}, {}};
    // The frames start at 0, 2 and 2 ticks, which is 0.0, 0.2 and 0.2 s, and the total of 5 ticks
    // gives 0.5 s.
    auto const animation = Read(clip);
    EXPECT_EQ(animation->GetId(), 42u);
    EXPECT_EQ(animation->GetName(), "walk");
    EXPECT_FLOAT_EQ(animation->GetLength(), 0.5f);

    struct Lookup {
        float time;
        float marker;
    };
    // Times are held to the clip's ends and do not loop: -1 s shows the first frame and 9 s still
    // the last.
    Lookup const lookups[] = {{-1.0f, 10}, {0.0f, 10}, {0.19f, 10}, {0.2f, 12}, {0.49f, 12}, {0.5f, 12}, {9.0f, 12}};
    for (Lookup const& lookup : lookups) {
        App::AnimationFrameRef const frame = animation->GetFrame(lookup.time);
        EXPECT_EQ(frame.quad[0], lookup.marker) << "at " << lookup.time;
        EXPECT_EQ(frame.texture, 0u);
        EXPECT_EQ(frame.texCoords[6], 1.0f);
    }
}

TEST_F(AnimationClipTest, AClipWithoutFramesIsOneUntexturedEmptyFrameOfLengthZero)
{
    auto const animation = Read(AnimationClipRecord{1, "empty", 10, {}, {}});
    EXPECT_EQ(animation->GetLength(), 0.0f);
    for (float time : {-1.0f, 0.0f, 3.0f}) {
        App::AnimationFrameRef const frame = animation->GetFrame(time);
        EXPECT_EQ(frame.texture, 0u);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(frame.quad[i], 0.0f);
        }
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(frame.texCoords[i], 0.0f);
        }
    }
}

TEST_F(AnimationClipTest, ATickRateBelowOneGivesLengthZeroAndAlwaysTheFirstFrame)
{
    // At a rate of 10 the second frame would start at 0.4 s and be shown at 5 s. Without a usable
    // rate no time may move the clip on.
    for (std::int32_t rate : {0, -5}) {
        auto const animation = Read(AnimationClipRecord{1, "still", rate, {MarkedFrame(10, 4), MarkedFrame(11, 4)}, {}});
        EXPECT_EQ(animation->GetLength(), 0.0f) << rate;
        EXPECT_EQ(animation->GetFrame(0.0f).quad[0], 10.0f) << rate;
        EXPECT_EQ(animation->GetFrame(5.0f).quad[0], 10.0f) << rate;
    }
}

TEST_F(AnimationClipTest, ATextureIndexOutsideTheSetsTexturesDrawsUntextured)
{
    // Index 3 with an empty texture list. Reading accepts it, and the frame falls back to texture
    // 0.
    auto const animation = Read(AnimationClipRecord{1, "odd", 10, {MarkedFrame(10, 1, 3)}, {}});
    EXPECT_EQ(animation->GetFrame(0.0f).texture, 0u);
}

TEST_F(AnimationClipTest, FrameCountsAboveTheCapAreRefusedBeforeReadingAndShortRecordsHitTheEnd)
{
    struct Case {
        char const* name;
        std::uint32_t frameCount;
        std::size_t framesWritten;
        bool refusedByCap;
    };
    // The cap of 0x100000 is itself allowed, so that case gets as far as the frames and runs out
    // of bytes. The count has to be compared as unsigned: taken as signed, 0x80000000 would be
    // negative and pass under the cap.
    Case const cases[] = {
        {"at the cap, frames missing", 0x100000, 0, false},
        {"one above the cap", 0x100001, 0, true},
        {"top bit set", 0x80000000u, 0, true},
        {"last frame missing", 2, 1, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // The last field is the count to write, which here may differ from the number of frames
        // that follow.
        AnimationClipRecord clip{1, "damaged", 10, {}, c.frameCount};
        clip.frames.assign(c.framesWritten, MarkedFrame(1, 1));
        AssetWriter::StreamWriter out;
        AssetWriter::WriteAnimationClip(out, clip);
        out.WriteUInt32(0); // a few bytes more, never a whole frame
        auto reader = files.Open(out);
        // The refused cases have no frames behind them either, so a cap checked only after reading
        // would show up as a short read.
        EXPECT_EQ(ReadFailure(*reader), c.refusedByCap ? "refused: InvalidDataException" : "short read");
    }
}

TEST_F(AnimationClipTest, ARecordEndingInsideItsNameFailsAtTheEndOfTheStream)
{
    AssetWriter::StreamWriter out;
    // Written field by field to stop in the middle: id, tick rate, then three letters of the name.
    // The length 3 leaves out the literal's closing zero.
    out.WriteUInt64(1);
    out.WriteUInt32(10);
    out.WriteBytes("wal", 3);
    auto reader = files.Open(out);
    EXPECT_EQ(ReadFailure(*reader), "short read");
}

} // namespace
