#include "SampleGameFixture.h"

#include "game/behaviours/boss/FinalBossBehaviour.h"
#include "game/level/LevelTask.h"
#include "game/objects/Camera.h"

#include "util/TimeStep.h"

#include <gtest/gtest.h>

namespace {

constexpr float FrameTime = 1.0f / 60.0f;
constexpr std::uint64_t BossLevel = 161899780601;

class BossLevelTest : public SampleTests::SampleGameFixture {};

// The last level of the last world: holding right releases the boss at its
// trigger and walks the hero to the first arena area, where the fight begins.
TEST_F(BossLevelTest, TheBossLevelsFightBeginsAtItsFirstArea)
{
    std::shared_ptr<App::LevelTask> const level = Load(BossLevel);
    level->StartPendingObjects();
    std::shared_ptr<App::FinalBossBehaviour> const boss = level->FindBehaviour<App::FinalBossBehaviour>();
    ASSERT_NE(boss, nullptr);
    EXPECT_FALSE(boss->IsInert());
    EXPECT_EQ(boss->GetAreaCount(), 3);
    EXPECT_EQ(boss->GetBullets().size(), 6u);
    engine.PointerPressed(1, 900.0f, 320.0f, 0.0f);
    int frame = 0;
    for (; frame < 60 * 60 && boss->GetState() != App::FinalBossBehaviour::State::Fight; ++frame) {
        ZUtil::TimeStep const ts(1, FrameTime, FrameTime);
        level->OnUpdate(ts);
        engine.Update(ts);
    }
    engine.PointerReleased(1, 900.0f, 320.0f, FrameTime * static_cast<float>(frame));
    ASSERT_EQ(boss->GetState(), App::FinalBossBehaviour::State::Fight) << "after " << frame << " frames";
    EXPECT_FLOAT_EQ(level->GetActiveCamera()->GetPosition().x, 1200.0f);
}

} // namespace
