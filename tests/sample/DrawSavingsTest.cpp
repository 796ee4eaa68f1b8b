// The renderer's savings must not change a pixel: sample levels with parallax
// hills, tiles, sprites, text and a menu are drawn with them off and on and
// the frames compared byte for byte.
#include "SampleGameFixture.h"

#include "engine/renderer/Renderer.h"
#include "game/level/LevelTask.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int CompareEvery = 40; // as PlayLevel keeps them

class DrawSavingsTest : public SampleTests::SampleGameFixture {
protected:
    // The savings switch is read when the level loads.
    SampleTests::Playthrough Play(std::string const& file, bool savings)
    {
        ZRenderer::Renderer& renderer = *engine.GetRenderer();
        renderer.SetSavingsEnabled(savings);
        SampleTests::Playthrough run = PlayLevel(file);
        renderer.SetSavingsEnabled(true);
        App::LevelTask::ClearFixedRandomSeed();
        return run;
    }
};

TEST_F(DrawSavingsTest, SampleLevelsAndMenusDrawTheSameFramesWithLessCovered)
{
    // The share of the pixels covered without savings that they still cover
    // at most. The ending's stars are faded out for its first seconds.
    constexpr double CoveredShare = 0.8;
    for (char const* file :
         {"w1-1.plevel", "w2-1.plevel", "w2-4.plevel", "ending.plevel", "title.plevel", "w1-select.plevel"}) {
        SCOPED_TRACE(file);
        SampleTests::Playthrough const plain = Play(file, false);
        SampleTests::Playthrough const saving = Play(file, true);
        ASSERT_EQ(plain.frames.size(), saving.frames.size());
        for (std::size_t i = 0; i < plain.frames.size(); ++i) {
            EXPECT_TRUE(plain.frames[i] == saving.frames[i]) << "frame " << i * CompareEvery << " differs";
        }
        // Otherwise the comparison proves nothing.
        EXPECT_LT(saving.pixels, CoveredShare * plain.pixels) << "the savings covered as many pixels";
    }
}

} // namespace
