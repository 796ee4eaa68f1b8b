// The renderer's savings must not change a pixel: sample levels with parallax
// hills, tiles, sprites, text and a menu are drawn with them off and on and
// the frames compared byte for byte.
#include "SampleGameFixture.h"

#include "engine/renderer/Renderer.h"
#include "game/level/LevelTask.h"
#include "util/TimeStep.h"

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr float FrameTime = 1.0f / 60.0f;
constexpr int Frames = 240;
constexpr int CompareEvery = 40;

struct Playthrough {
    std::vector<std::vector<std::uint8_t>> frames;
    double pixels = 0.0;
};

class DrawSavingsTest : public SampleTests::SampleGameFixture {
protected:
    DrawSavingsTest() { Context().Resize(960, 640); }

    std::uint64_t LevelId(std::string const& file)
    {
        for (auto const& [id, name] : project->GetLevelTable()) {
            if (name == file) {
                return id;
            }
        }
        ADD_FAILURE() << "the sample has no level " << file;
        return 0;
    }

    // The level played from its start, steered right and back by a held
    // touch so that the camera and the parallax layers move; every few frames
    // drawn and kept. The switch is read when the level loads.
    Playthrough Play(std::string const& file, bool savings)
    {
        ZRenderer::Renderer& renderer = *engine.GetRenderer();
        renderer.SetSavingsEnabled(savings);
        // Both runs must play alike: particles draw from the level's engine,
        // coin looks from the C library's generator.
        App::LevelTask::FixRandomSeed(1);
        std::srand(1);
        auto level = Load(LevelId(file));
        Playthrough run;
        renderer.ResetStats();
        for (int i = 0; i < Frames; ++i) {
            float const time = FrameTime * static_cast<float>(i + 1);
            if (i == 20) {
                engine.PointerPressed(1, 900.0f, 320.0f, time);
            } else if (i == 150) {
                engine.PointerMoved(1, 60.0f, 320.0f, time);
            } else if (i == 200) {
                engine.PointerReleased(1, 60.0f, 320.0f, time);
            }
            ZUtil::TimeStep const ts(1, FrameTime, FrameTime);
            level->OnUpdate(ts);
            engine.Update(ts);
            if (i % CompareEvery == 0) {
                glViewport(0, 0, 960, 640);
                // What the last frame left: a clear wrongly left out shows it.
                glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT);
                renderer.SetStatsEnabled(true);
                renderer.BeginFrame();
                level->OnRender(renderer);
                renderer.EndFrame();
                renderer.SetStatsEnabled(false);
                run.frames.push_back(Context().ReadPixels());
            }
        }
        run.pixels = renderer.GetStats().pixels;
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
        Playthrough const plain = Play(file, false);
        Playthrough const saving = Play(file, true);
        ASSERT_EQ(plain.frames.size(), saving.frames.size());
        for (std::size_t i = 0; i < plain.frames.size(); ++i) {
            EXPECT_TRUE(plain.frames[i] == saving.frames[i]) << "frame " << i * CompareEvery << " differs";
        }
        // Otherwise the comparison proves nothing.
        EXPECT_LT(saving.pixels, CoveredShare * plain.pixels) << "the savings covered as many pixels";
    }
}

} // namespace
