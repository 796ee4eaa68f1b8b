/*
 * Builds the sample game's bundle into a temporary folder and reads it back through the game's own
 * loaders for animation sets, samples, music and fonts. The fixture repeats the build and the
 * engine start for each test, so no test sees another's files. Expected values come from the
 * loaded sample description and the builder's functions, while actual values come from the files
 * in the bundle.
 */
#include "builder/Art.h"
#include "builder/Bundle.h"
#include "builder/Sample.h"
#include "builder/Synth.h"

#include "audio/SoundFile.h"
#include "engine/core/Engine.h"
#include "engine/renderer/Font.h"
#include "game/level/AnimationSet.h"

#include "support/GLTest.h"
#include "support/GameEntryStubs.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string const MediaDir = std::string(RUX_SOURCE_DIR) + "/media";

// The sample built afresh into a temporary bundle, read back by an engine
// whose resource folder is that bundle.
class BundleRoundTripTest : public TestSupport::GLTest {
protected:
    BundleRoundTripTest()
    {
        TestSupport::ResetGameEntries();
        // The bundle is written before the engine is initialised with it as its resource folder.
        // The engine is made the current instance because the tests hand the loaders only a
        // relative "Media/..." path and no engine.
        Builder::BuildBundle(Builder::BundleOptions{MediaDir, bundle.Path().string()});
        game = Builder::LoadSampleGame(MediaDir);
        ZEngine::Engine::SetInstance(&engine);
        engine.Init(false, "", bundle.Path().string(), "", 64.0f, 64.0f);
    }
    ~BundleRoundTripTest() override
    {
        // Shutdown runs while this engine is still the current instance. The pointer is cleared
        // afterwards so that it does not outlive the engine member.
        engine.Shutdown();
        ZEngine::Engine::SetInstance(nullptr);
    }

    std::string MediaPath(std::string const& relative) const { return (bundle.Path() / "Media" / relative).string(); }

    // Members are destroyed in reverse order, so the engine goes before the folder it reads from
    // is removed.
    TestSupport::TempDir bundle;
    Builder::SampleGame game;
    ZEngine::Engine engine;
};

} // namespace

TEST_F(BundleRoundTripTest, EveryDrawnClassHasASetWhoseClipsAndTexturesTheGameReads)
{
    ASSERT_FALSE(game.AnimationSets().empty());
    for (auto const& [id, art] : game.AnimationSets()) {
        SCOPED_TRACE(art);
        // Declared outside the macro, whose statement runs in a block of its own, so that the
        // checks below can use it.
        std::shared_ptr<App::AnimationSet> set;
        ASSERT_NO_THROW(set = std::make_shared<App::AnimationSet>("Media/Anims/" + std::to_string(id) + ".panims"));
        ASSERT_NE(set->GetTexture(0), nullptr);
        EXPECT_EQ(set->GetTexture(1), nullptr) << "one sheet per set";
        std::vector<Builder::ArtClip> const clips = Builder::ArtClips(art);
        for (std::size_t i = 0; i < clips.size(); ++i) {
            std::shared_ptr<App::Animation> const byName = set->FindAnimation(clips[i].name);
            ASSERT_NE(byName, nullptr) << clips[i].name;
            // The cast selects the lookup by id: the clip at index 2 must be found as id 2 and be
            // the same object the name gives.
            EXPECT_EQ(set->FindAnimation(static_cast<std::uint64_t>(i)), byName) << "clip ids follow the clip order";
        }
        // An actor without "defaultAnimation" plays clip 0: it must exist.
        EXPECT_NE(set->FindAnimation(std::uint64_t{0}), nullptr);
    }
}

TEST_F(BundleRoundTripTest, TheHeroHasEveryClipThePlayerAsksFor)
{
    // The file is found through the hero template's class id, so the test follows the sample if
    // that id changes.
    auto const hero = game.templates.at("hero");
    App::AnimationSet const set("Media/Anims/" + std::to_string(hero.record.classId) + ".panims");
    for (char const* name : {"jump", "magnet", "kovethStanding", "kovethWalking", "deathjump"}) {
        EXPECT_NE(set.FindAnimation(name), nullptr) << name;
    }
}

TEST_F(BundleRoundTripTest, EverySampleDecodesAsTheSoundManagerLoadsIt)
{
    ASSERT_FALSE(game.samples.empty());
    for (Builder::SampleSource const& sample : game.samples) {
        SCOPED_TRACE(sample.name);
        ZAudio::DecodedSound const sound = ZAudio::DecodeSoundSample(MediaPath("Samples/" + sample.file));
        EXPECT_EQ(sound.channels, 1);
        EXPECT_EQ(sound.sampleRate, Builder::SynthRate);
        // This must stop the test on an empty sample: max_element would return the end iterator,
        // which is dereferenced below.
        ASSERT_GT(sound.GetFrameCount(), 0u);
        // Comparing magnitudes lets a negative peak count as the loudest. The values are promoted
        // to int first, so even -32768 has a valid absolute value.
        auto const loudest = std::max_element(sound.samples.begin(), sound.samples.end(),
                                              [](std::int16_t a, std::int16_t b) { return std::abs(a) < std::abs(b); });
        EXPECT_GT(std::abs(*loudest), 1000) << "audible";
    }
}

TEST_F(BundleRoundTripTest, EveryMusicLoopStreamsAsOggVorbisOfItsWholeLength)
{
    ASSERT_FALSE(game.music.empty());
    for (Builder::MusicSource const& music : game.music) {
        SCOPED_TRACE(music.file);
        ZAudio::SoundFile file(MediaPath("Music/" + music.file));
        EXPECT_EQ(file.GetChannels(), 1);
        std::vector<std::int16_t> frames(4096);
        std::int64_t total = 0;
        // Each pass adds the frames actually read, so a short last block counts correctly, and a
        // read of 0 ends the loop.
        while (std::int64_t const read = file.ReadFrames(frames.data(), 4096)) {
            total += read;
        }
        // The loop ends on 0 alone, so the error flag is checked separately, and the total is
        // compared with a fresh rendering to show a truncated file.
        EXPECT_FALSE(file.HasError());
        EXPECT_EQ(total, static_cast<std::int64_t>(Builder::RenderMusic(music).size()));
    }
}

TEST_F(BundleRoundTripTest, TheFontsTextObjectsNameAreInTheBundle)
{
    for (char const* face : {"Vera", "VeraBd", "VeraMono", "VeraMoBd"}) {
        EXPECT_NE(ZEngine::Font::Get(std::string("Media/Font/") + face + ".ttf", 16, ZEngine::Font::DefaultCharacterSet),
                  nullptr)
            << face;
    }
}
