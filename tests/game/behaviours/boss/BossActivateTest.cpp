/*
 * Tests a trigger box that, when the player touches it, sends one alternation and releases a
 * paused boss after a delay. The fixture builds a block that shows the alternation, a plain actor
 * in the boss's place and the trigger that names it. Each test then moves bodies into the box,
 * runs frames and reads the block, the boss's pause and the trigger's clock.
 */
#include "game/behaviours/boss/BossActivateBehaviour.h"
#include "game/behaviours/switches/AlternatorBlockBehaviour.h"

#include "game/level/LevelLayer.h"

#include "support/SwitchScene.h"

namespace {

using namespace SwitchTests;
using App::BossActivateBehaviour;

class BossActivateTest : public SwitchScene {
protected:
    // A block on channel 1, a paused boss stand-in and the trigger box at (200, 100).
    BossActivateTest()
    {
        m_Block = Place<App::ActletMatrix>(Object(App::ObjectType::ActletMatrix, Around({600, 100}, 32, 32),
                                                  {{"AlternatorBlockBehaviour", {{"AlternationMask", "1"}}}}));
        ObjectRecord boss = Object(App::ObjectType::Actor, Around({800, 100}, 32, 32), {});
        boss.startPaused = 1;
        // Spawned before the trigger, whose ActivateInstance property needs this actor's id.
        m_Boss = Spawn<App::Actor>(boss);
        ObjectRecord trigger = Object(App::ObjectType::Box, Around({200, 100}, 40, 40),
                                      {{"BossActivateBehaviour", {{"Alternate", "1"}, {"AlternateMask", "1"},
                                                                  {"ActivateInstance", std::to_string(m_Boss->GetId())},
                                                                  {"ActivateInstanceTimeout", "0.1"}}}});
        m_Trigger = Place<App::Box>(trigger);
        m_Activate = BehaviourOf<BossActivateBehaviour>(m_Trigger);
    }

    // The block starts off and each alternation on its channel flips it, so on means an odd number
    // arrived; a second one would turn it off again.
    bool BlockIsOn() const { return BehaviourOf<App::AlternatorBlockBehaviour>(m_Block)->IsOn(); }

    std::shared_ptr<App::ActletMatrix> m_Block;
    std::shared_ptr<App::Actor> m_Boss;
    std::shared_ptr<App::Box> m_Trigger;
    std::shared_ptr<BossActivateBehaviour> m_Activate;
};

TEST_F(BossActivateTest, PlayersTouchSendsOneAlternationAndReleasesTheBossAfterItsTime)
{
    auto player = PlacePlayer(Around({500, 100}, 16, 16));
    // A second fixture: two contacts begin in the same sub-step.
    b2PolygonShape extra;
    extra.SetAsBox(0.1f, 0.1f);
    // Without the guard against repeats, two contacts would flip the block on and straight back
    // off.
    BodyOf(player)->CreateFixture(&extra, 1.0f);
    Run(2);
    ASSERT_TRUE(m_Boss->IsPaused());
    player->SetPosition({200, 100});
    Run();
    EXPECT_TRUE(m_Activate->IsActivated());
    EXPECT_TRUE(BlockIsOn()) << "sent exactly once";
    // The time-out of 0.1 is six frames at 60 a second: after 1 + 5 frames the boss still waits,
    // after two more it must be free.
    Run(5);
    EXPECT_TRUE(m_Boss->IsPaused());
    Run(2);
    EXPECT_FALSE(m_Boss->IsPaused());

    player->SetPosition({500, 100});
    Run(2);
    player->SetPosition({200, 100});
    Run(2);
    EXPECT_TRUE(BlockIsOn()) << "touching again after the activation sends nothing";
}

TEST_F(BossActivateTest, OtherBodiesDoNotTriggerAndPausedFramesDoNotRunTheClock)
{
    // Without gravity the ball stays inside the trigger box for all ten frames.
    auto ball = PlaceActor(Around({200, 100}, 10, 10), {{"BoxPhysicsBehaviour", {{"isGravitated", "0"}}}});
    Run(10);
    EXPECT_FALSE(m_Activate->IsActivated());
    EXPECT_FALSE(BlockIsOn());

    auto player = PlacePlayer(Around({200, 100}, 16, 16));
    Run();
    ASSERT_TRUE(m_Activate->IsActivated());
    // Half a second of paused frames, five times the time-out: the clock stands.
    float const time = m_Activate->GetTime();
    m_Trigger->GetLayer()->PushPaused(true);
    Run(30);
    EXPECT_FLOAT_EQ(m_Activate->GetTime(), time);
    EXPECT_TRUE(m_Boss->IsPaused());
    m_Trigger->GetLayer()->PopPaused();
    // With the one frame before the pause, enough to pass the six-frame time-out.
    Run(8);
    EXPECT_FALSE(m_Boss->IsPaused());
    (void)ball;
    (void)player;
}

TEST_F(BossActivateTest, RestoringASnapshotTakenBeforeTheTouchRearmsTheTrigger)
{
    auto player = PlacePlayer(Around({500, 100}, 16, 16));
    Run();
    Level().TakeSnapshot();
    player->SetPosition({200, 100});
    // Three frames stop short of the time-out, so the clock is part way when the snapshot is
    // restored.
    Run(3);
    ASSERT_TRUE(m_Activate->IsActivated());
    Level().RestoreSnapshot();
    EXPECT_FALSE(m_Activate->IsActivated());
    EXPECT_FLOAT_EQ(m_Activate->GetTime(), 0.0f);
    Run();
    // The snapshot also put the player back at x 500, so the running frame finds no touch and the
    // trigger waits for the next one.
    EXPECT_FALSE(m_Activate->IsActivated());
    player->SetPosition({200, 100});
    Run();
    EXPECT_TRUE(m_Activate->IsActivated());
}

} // namespace
