/*
 * Checks how an animation set is read from the bundle and what keeps its textures alive. A test
 * writes a set record with the asset writer into a temporary bundle folder, then reads it back by
 * a path relative to that folder, either through AnimationSet itself or by id through the cache.
 * The fixture puts up the engine and the folder for this, so both exist before a set is opened.
 * Texture lifetime is checked by asking GL whether a texture name still exists.
 */
#include "assetwriter/AnimationSetWriter.h"
#include "engine/core/Engine.h"
#include "engine/renderer/OpenGLESTexture2D.h"
#include "game/level/AnimationSet.h"
#include "game/level/AnimationSetCache.h"
#include "support/GLTest.h"
#include "support/GameEntryStubs.h"
#include "support/TempDir.h"
#include "util/Exceptions.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

using App::AnimationSet;
using AssetWriter::AnimationClipRecord;
using AssetWriter::AnimationSetRecord;
using AssetWriter::FullFrame;

namespace {

AssetWriter::TextureRecord SolidTexture(std::uint32_t size, unsigned char red)
{
    AssetWriter::TextureRecord texture;
    texture.width = size;
    texture.height = size;
    texture.levels.push_back(AssetWriter::SolidLevel(0x1908, 0x1401, size, size, {red, 0, 0, 255}));
    return texture;
}

// Two textures; "walk" shows texture 0 for 0.1 s then texture 1, "idle" has no texture.
AnimationSetRecord Hero()
{
    // The sizes differ so that a test can tell the textures apart by width. Durations are ticks at
    // 10 per second: walk lasts 1 + 1 ticks, or 0.2 s.
    AnimationSetRecord set;
    set.textures = {SolidTexture(4, 200), SolidTexture(8, 100)};
    set.clips = {AnimationClipRecord{10, "walk", 10, {FullFrame(0, 1), FullFrame(1, 1)}, {}},
                 AnimationClipRecord{11, "idle", 10, {FullFrame(-1, 3)}, {}}};
    return set;
}

// A GL context and an engine whose bundle is a temporary folder.
class AnimationSetTest : public TestSupport::GLTest {
protected:
    AnimationSetTest()
    {
        TestSupport::ResetGameEntries();
        ZEngine::Engine::SetInstance(&engine);
        // The bundle member is built before the engine, so its folder exists when Init gets the
        // path. The sets' own folder is made next because the tests save straight into it.
        engine.Init(false, "", bundle.Path().string(), "", 64.0f, 64.0f);
        std::filesystem::create_directories(bundle.Path() / "Media/Anims");
    }
    ~AnimationSetTest() override
    {
        // Shut down while the engine is still the current instance. After this body the engine
        // member is destroyed ahead of the bundle folder, and the GL base class goes last.
        engine.Shutdown();
        ZEngine::Engine::SetInstance(nullptr);
    }

    void Save(std::uint64_t id, AnimationSetRecord const& set)
    {
        AssetWriter::SaveAnimationSet(bundle.Path().string(), id, set);
    }
    std::string PathOf(std::uint64_t id) const { return AssetWriter::AnimationSetPath(bundle.Path().string(), id); }

    TestSupport::TempDir bundle;
    ZEngine::Engine engine;
};

TEST_F(AnimationSetTest, ClipsOfABundledSetShowTheSetsTexturesByFrame)
{
    Save(3, Hero());
    auto set = std::make_shared<AnimationSet>("Media/Anims/3.panims");
    auto const& first = set->GetTexture(0);
    auto const& second = set->GetTexture(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->GetName(), second->GetName());
    EXPECT_EQ(second->GetWidth(), 8u);
    EXPECT_EQ(set->GetTexture(2), nullptr);
    EXPECT_EQ(set->GetTexture(-1), nullptr);

    auto walk = set->FindAnimation("walk");
    ASSERT_NE(walk, nullptr);
    // The explicit type picks the overload that looks up by id; the call above looks up by name.
    EXPECT_EQ(set->FindAnimation(std::uint64_t{10}), walk);
    EXPECT_FLOAT_EQ(walk->GetLength(), 0.2f);
    // Walk changes frame at 0.1 s, so 0.05 s falls in the frame of texture 0 and 0.15 s in that of
    // texture 1.
    EXPECT_EQ(walk->GetFrame(0.05f).texture, first->GetName());
    EXPECT_EQ(walk->GetFrame(0.15f).texture, second->GetName());
    EXPECT_EQ(set->FindAnimation("idle")->GetFrame(0.0f).texture, 0u);
    EXPECT_EQ(set->FindAnimation("Walk"), nullptr);
    EXPECT_EQ(set->FindAnimation(std::uint64_t{12}), nullptr);

    // A clip keeps its textures after the set is gone.
    GLuint const secondName = second->GetName();
    // The name is taken first because second refers into the set, which is destroyed here. An
    // owning copy of the pointer in this test would keep the texture alive past walk.reset() and
    // the last check would fail.
    set.reset();
    EXPECT_EQ(glIsTexture(secondName), GL_TRUE);
    EXPECT_EQ(walk->GetFrame(0.15f).texture, secondName);
    walk.reset();
    EXPECT_EQ(glIsTexture(secondName), GL_FALSE);
}

TEST_F(AnimationSetTest, ALaterClipOfTheSameNameReplacesTheEarlierAndIdsAreFoundInNameOrder)
{
    AnimationSetRecord set;
    // Clip 1 is dropped as a whole, so its id is not found either, and run has the 5 ticks of clip
    // 2. Id 7 is used twice: zeta is written first, but alpha comes first by name and is the one
    // found.
    set.clips = {AnimationClipRecord{1, "run", 10, {FullFrame(-1, 1)}, {}},
                 AnimationClipRecord{2, "run", 10, {FullFrame(-1, 5)}, {}},
                 AnimationClipRecord{7, "zeta", 10, {}, {}}, AnimationClipRecord{7, "alpha", 10, {}, {}}};
    Save(4, set);
    AnimationSet const loaded("Media/Anims/4.panims");
    EXPECT_FLOAT_EQ(loaded.FindAnimation("run")->GetLength(), 0.5f);
    EXPECT_EQ(loaded.FindAnimation(std::uint64_t{1}), nullptr);
    EXPECT_EQ(loaded.FindAnimation(std::uint64_t{2}), loaded.FindAnimation("run"));
    EXPECT_EQ(loaded.FindAnimation(std::uint64_t{7})->GetName(), "alpha");
}

TEST_F(AnimationSetTest, CountsBelowOneMeanAnEmptySet)
{
    for (std::int32_t count : {0, -1}) {
        AnimationSetRecord set;
        // Set by hand so that -1 can be written as well. A negative count must read as nothing to
        // load, not as a huge unsigned number or an error.
        set.textureCount = count;
        set.clipCount = count;
        Save(5, set);
        AnimationSet const loaded("Media/Anims/5.panims");
        EXPECT_EQ(loaded.FindAnimation(""), nullptr);
        EXPECT_EQ(loaded.FindAnimation(std::uint64_t{0}), nullptr);
        EXPECT_EQ(loaded.GetTexture(0), nullptr);
    }
}

TEST_F(AnimationSetTest, DamagedFilesFailWithTheReadersExceptionsAndLeaveNoTextureBehind)
{
    AssetWriter::StreamWriter whole;
    AssetWriter::WriteAnimationSet(whole, Hero());
    auto const& bytes = whole.GetBytes();

    AssetWriter::StreamWriter wrongType(whole);
    // Byte 15 is the last of the 16 bytes ahead of the texture count. One changed bit there is
    // enough for the file to be refused.
    wrongType.GetBytes()[15] ^= 0x01;
    wrongType.SaveGzip(PathOf(1));
    try {
        AnimationSet set("Media/Anims/1.panims");
        ADD_FAILURE() << "read a file of another type";
    } catch (ZUtil::InvalidDataException const& e) {
        EXPECT_STREQ(e.what(), "Supplied file is not an animation set for this platform.");
    }

    // The textures take 16 + 4 + 120 + 312 bytes. Cut inside the second
    // texture, inside the clip count and inside the last frame.
    for (std::size_t length : {std::size_t{200}, std::size_t{454}, bytes.size() - 3}) {
        SCOPED_TRACE(length);
        AssetWriter::StreamWriter cut;
        cut.WriteBytes(bytes.data(), length);
        cut.SaveGzip(PathOf(2));
        EXPECT_THROW(AnimationSet("Media/Anims/2.panims"), ZUtil::UnexpectedEndOfFileException);
        // With the cut at 200 bytes the first texture is complete when the second one fails, so
        // the constructor's exception has to release what was already loaded.
        for (GLuint name = 1; name < 32; ++name) {
            EXPECT_EQ(glIsTexture(name), GL_FALSE) << name;
        }
    }

    EXPECT_ANY_THROW(AnimationSet("Media/Anims/404.panims"));
}

TEST_F(AnimationSetTest, TheCacheSharesALiveSetAndReadsTheFileAgainOnceNobodyHoldsIt)
{
    App::AnimationSetCache cache;
    Save(9, Hero());
    auto held = cache.Get(9);
    ASSERT_NE(held->FindAnimation("walk"), nullptr);

    // While the set is held the file is not read again.
    AnimationSetRecord changed;
    changed.clips = {AnimationClipRecord{20, "jump", 10, {FullFrame(-1, 1)}, {}}};
    Save(9, changed);
    EXPECT_EQ(cache.Get(9), held);

    // The cache may hold no owning reference itself: once the test lets go, the set must be gone,
    // and the next Get reads the changed file.
    std::weak_ptr<AnimationSet> const released = held;
    held.reset();
    EXPECT_TRUE(released.expired());
    auto reread = cache.Get(9);
    EXPECT_NE(reread->FindAnimation("jump"), nullptr);
    EXPECT_EQ(reread->FindAnimation("walk"), nullptr);
}

TEST_F(AnimationSetTest, TheCacheTriesAFailedFileAgainAndNamesSetsByUnsignedId)
{
    App::AnimationSetCache cache;
    // The largest 64-bit value, 2^64 - 1. Formatted as a signed number it would become -1 and name
    // another file.
    std::uint64_t const largest = 18446744073709551615u;
    EXPECT_EQ(PathOf(largest), bundle.Path().string() + "/Media/Anims/18446744073709551615.panims");

    AssetWriter::StreamWriter notASet;
    // Longer than the 16 leading bytes, so the read fails on the content and not on the end of the
    // file. The cache must not remember the failure, as the same id is loaded next.
    notASet.WriteBytes(std::vector<unsigned char>(40, 0));
    notASet.SaveGzip(PathOf(largest));
    EXPECT_THROW(cache.Get(largest), ZUtil::InvalidDataException);

    Save(largest, Hero());
    auto const set = cache.Get(largest);
    EXPECT_NE(set->FindAnimation("walk"), nullptr);
    EXPECT_EQ(cache.Get(largest), set);
}

} // namespace
